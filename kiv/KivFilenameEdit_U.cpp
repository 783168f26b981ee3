#include "KivFilenameEdit_U.h"

#include "KivErrors.h"
#include "KivGeneral.h"
#include "Kivi18n.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFileDialog>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QPointer>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QShowEvent>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace {

// Puts the process's current directory back when a browse ends, however it
// ends.
class TWorkingDirKeeper
{
public:
    TWorkingDirKeeper() : FSaved(GetCurrentWorkingDir()) {}
    ~TWorkingDirKeeper()
    {
        try {
            SetCurrentWorkingDir(FSaved);
        } catch (...) {
            // Not being able to go back is no reason to fail the browse.
        }
    }
    TWorkingDirKeeper(const TWorkingDirKeeper&) = delete;
    TWorkingDirKeeper& operator=(const TWorkingDirKeeper&) = delete;

private:
    QString FSaved;
};

// Qt's own file dialog closes on Enter in its name box even while the box's
// completion list is up, and leaves the list open; the list keeps the
// keyboard, and the window that opened the dialog would get no keys until it
// was activated again. This dialog closes its lists before it closes.
class TKivFileDialog : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;

    void done(int result) override
    {
        for (QCompleter* completer : findChildren<QCompleter*>())
            if (QAbstractItemView* popup = completer->popup(); popup && popup->isVisible())
                popup->hide();
        QFileDialog::done(result);
    }
};

// What every dialog of a field starts with, whether or not a holder has
// adjusted its settings.
void setDefaults(QFileDialog& dialog, QFileDialog::AcceptMode mode)
{
    dialog.setObjectName(mode == QFileDialog::AcceptSave ? QStringLiteral("SaveDialog1")
                                                         : QStringLiteral("OpenDialog1"));
    dialog.setAcceptMode(mode);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The descriptions in Filter already name their patterns, so the dialog
    // shows the descriptions alone.
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
}

} // namespace

// The settings a holder may give a field's dialog; no dialog of them is ever
// shown. Each costs as much as a dialog, so a field makes it when first
// asked for it.
//
// Like every QFileDialog, it reads Qt's saved file-dialog state (folder
// history, sidebar, view, column widths) when made and writes its own over
// it when destroyed. The browse dialogs update that state, so this object
// follows them: after each browse it takes the state of the dialog that ran,
// and when destroyed it first takes the state saved by then. What the holder
// itself set since (history, sidebar, view) goes to the browse dialogs and
// is kept on destruction; the rest a browse dialog takes from the saved
// state as Qt made it, which another field's browse may have changed.
class TKivDialogSettings : public QFileDialog
{
public:
    explicit TKivDialogSettings(AcceptMode mode)
    {
        setDefaults(*this, mode);
        Synced();
    }

    ~TKivDialogSettings() override
    {
        try {
            if (!QApplication::instance())
                return;
            const std::optional<QStringList> history = HolderHistory();
            const std::optional<QList<QUrl>> sidebar = HolderSidebar();
            const std::optional<ViewMode> view = HolderView();
            {
                QFileDialog saved;
                restoreState(saved.saveState());
            }
            if (history)
                setHistory(*history);
            if (sidebar)
                setSidebarUrls(*sidebar);
            if (view)
                setViewMode(*view);
        } catch (...) {
            // Qt's destructor then writes what this object holds.
        }
    }

    TKivDialogSettings(const TKivDialogSettings&) = delete;
    TKivDialogSettings& operator=(const TKivDialogSettings&) = delete;

    // Gives a browse dialog, made after this object and so with the newer
    // saved state, what the holder has set since the last browse.
    void PassOn(QFileDialog& dialog) const
    {
        if (const std::optional<QStringList> history = HolderHistory())
            dialog.setHistory(*history);
        if (const std::optional<QList<QUrl>> sidebar = HolderSidebar())
            dialog.setSidebarUrls(*sidebar);
        if (const std::optional<ViewMode> view = HolderView())
            dialog.setViewMode(*view);
    }

    // Takes the state of a browse dialog when it closes: the folders the user
    // went through, the last folder, the sidebar, the view.
    void Adopt(const QFileDialog& ran)
    {
        restoreState(ran.saveState());
        Synced();
    }

private:
    void Synced()
    {
        FHistory = history();
        FSidebar = sidebarUrls();
        FView = viewMode();
    }
    // What the holder has set since the last sync, or nothing.
    std::optional<QStringList> HolderHistory() const
    {
        QStringList now = history();
        return now == FHistory ? std::nullopt : std::optional(std::move(now));
    }
    std::optional<QList<QUrl>> HolderSidebar() const
    {
        QList<QUrl> now = sidebarUrls();
        return now == FSidebar ? std::nullopt : std::optional(std::move(now));
    }
    std::optional<ViewMode> HolderView() const
    {
        const ViewMode now = viewMode();
        return now == FView ? std::nullopt : std::optional<ViewMode>(now);
    }

    QStringList FHistory;
    QList<QUrl> FSidebar;
    ViewMode FView = Detail;
};

namespace {

// A dialog to run once, with the holder's settings where the holder has
// asked for them, else the defaults. The platform's own dialog unless the
// tests have asked for Qt's.
QFileDialog* makeDialog(QWidget* parent, const TKivDialogSettings* settings, QFileDialog::AcceptMode mode)
{
    auto* dialog = new TKivFileDialog(parent);
    if (!settings) {
        setDefaults(*dialog, mode);
        if (KivQtFileDialogs())
            dialog->setOption(QFileDialog::DontUseNativeDialog, true);
        return dialog;
    }
    dialog->setObjectName(settings->objectName());
    dialog->setWindowTitle(settings->windowTitle());
    dialog->setAcceptMode(settings->acceptMode());
    dialog->setFileMode(settings->fileMode());
    dialog->setOptions(settings->options());
    if (KivQtFileDialogs())
        dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    for (auto label :
         {QFileDialog::LookIn, QFileDialog::FileName, QFileDialog::FileType, QFileDialog::Accept, QFileDialog::Reject})
        dialog->setLabelText(label, settings->labelText(label));
    dialog->setSupportedSchemes(settings->supportedSchemes());
    settings->PassOn(*dialog);
    return dialog;
}

bool qtFileDialogs = false;

// A label's caption as a name for assistive tools: without its accelerator
// mark and a closing colon.
QString nameOfCaption(const QString& caption)
{
    QString name;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == u'&' && i + 1 < caption.size())
            ++i; // "&x" is x with its mark, "&&" one ampersand
        name += caption.at(i);
    }
    name = name.trimmed();
    if (name.endsWith(u':'))
        name.chop(1);
    return name.trimmed();
}

} // namespace

void KivSetQtFileDialogs(bool value)
{
    qtFileDialogs = value;
}

bool KivQtFileDialogs()
{
    return qtFileDialogs;
}

TKivFilenameEdit::TKivFilenameEdit(QWidget* parent) : TKivFrame(parent)
{
    // The components at their design sizes.
    resize(307, 122);
    FedFilename = new QLineEdit(QStringLiteral("edFilename"), this);
    FedFilename->setObjectName(QStringLiteral("edFilename"));
    FedFilename->setGeometry(8, 8, 121, 21);
    FpbBrowse = new QPushButton(QStringLiteral("..."), this);
    FpbBrowse->setObjectName(QStringLiteral("pbBrowse"));
    const QString browse = QString::fromStdWString(TranslateUIText(L"Browse…"));
    FpbBrowse->setToolTip(browse);
    FpbBrowse->setAccessibleName(browse);
    FpbBrowse->setGeometry(136, 8, 75, 25);

    connect(FedFilename, &QLineEdit::textChanged, this, [this] {
        if (FChangeError) {
            try {
                edFilenameChange(FedFilename);
            } catch (...) {
                *FChangeError = std::current_exception();
            }
        } else {
            KivGuard([this] { edFilenameChange(FedFilename); });
        }
    });
    connect(FpbBrowse, &QPushButton::clicked, this, [this] { KivGuard([this] { pbBrowseClick(FpbBrowse); }); });

    // The layout steps.
    FedFilename->setText(QString());
    FDesignHeight = FedFilename->height();
    LayOut(FDesignHeight);

    // Focus: the field hands it on to its edit box (FrameEnter); Tab goes on
    // to the button. No focus proxy: with one, Qt's Tab chain skips the edit
    // box and goes straight to the button.
    setTabOrder(FedFilename, FpbBrowse);
    SetTabStop(false);

    // Files dropped anywhere on the field, the edit box included, are the
    // field's to take.
    FedFilename->setAcceptDrops(false);
    setAcceptDrops(true);
}

TKivFilenameEdit::~TKivFilenameEdit() = default;

QString TKivFilenameEdit::Filename() const
{
    return FedFilename->text();
}

void TKivFilenameEdit::SetFilename(const QString& value)
{
    std::exception_ptr error;
    FChangeError = &error;
    FedFilename->setText(value);
    FChangeError = nullptr;
    if (error)
        std::rethrow_exception(error);
}

void TKivFilenameEdit::SetTabStop(bool value)
{
    FTabStop = value;
    // Never NoFocus: a label whose buddy is the field must still be able to
    // give it the focus.
    setFocusPolicy(value ? Qt::StrongFocus : Qt::ClickFocus);
}

void TKivFilenameEdit::SetEnabled(bool value)
{
    setEnabled(value);
}

void TKivFilenameEdit::Browse()
{
    BrowseWith(FFilenameEditType == fetSave ? FSaveDialog1.get() : FOpenDialog1.get(), FFilenameEditType);
}

QFileDialog* TKivFilenameEdit::OpenDialog() const
{
    if (!FOpenDialog1)
        FOpenDialog1 = std::make_unique<TKivDialogSettings>(QFileDialog::AcceptOpen);
    return FOpenDialog1.get();
}

QFileDialog* TKivFilenameEdit::SaveDialog() const
{
    if (!FSaveDialog1)
        FSaveDialog1 = std::make_unique<TKivDialogSettings>(QFileDialog::AcceptSave);
    return FSaveDialog1.get();
}

void TKivFilenameEdit::BrowseWith(TKivDialogSettings* settings, TKivFilenamEditType type)
{
    const TWorkingDirKeeper keeper;

    // A dialog of the field's window, made for this browse and gone with it:
    // it starts with no name left from an earlier browse, and nothing of it
    // (a completion list, say) outlives the browse. The settings take what
    // the user did in it, however the browse ends.
    const auto mode = type == fetSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen;
    QPointer<QFileDialog> dialog = makeDialog(window(), settings, mode);
    const auto release = qScopeGuard([&dialog, settings] {
        if (dialog && settings) {
            try {
                settings->Adopt(*dialog);
            } catch (...) {
                // The settings keep their older state; the browse stands.
            }
        }
        delete dialog.data();
    });

    const QStringList filters = KivNameFilters(FFilter);
    dialog->setNameFilters(filters);
    if (FFilterIndex >= 1 && FFilterIndex <= filters.size())
        dialog->selectNameFilter(filters.at(FFilterIndex - 1));
    dialog->setDefaultSuffix(FDefaultExt.startsWith(u'.') ? FDefaultExt.mid(1) : FDefaultExt);

    // Where the text names no folder, the dialog starts in InitialDir or,
    // without one, in the current directory, against which a bare name is
    // taken.
    const QString startDir = FInitialDir.isEmpty() ? GetCurrentWorkingDir() : FInitialDir;
    dialog->setDirectory(QDir::current().absoluteFilePath(startDir));
    SetupFileDialog(*dialog, Filename());

    if (!ExecuteDialog(*dialog) || !dialog)
        return;
    const QStringList chosen = dialog->selectedFiles();
    if (!chosen.isEmpty())
        SetFilename(QDir::toNativeSeparators(chosen.first()));
}

bool TKivFilenameEdit::ExecuteDialog(QFileDialog& dialog)
{
    const bool confirmed = dialog.exec() == QDialog::Accepted;
    // The window that opened the dialog takes the keyboard back, also where
    // the window system left it with a popup of the closed dialog.
    if (QWidget* owner = window(); owner->isVisible() && !owner->isActiveWindow())
        owner->activateWindow();
    return confirmed;
}

void TKivFilenameEdit::edFilenameChange(QObject* /*sender*/)
{
    if (OnChange)
        OnChange(this);
}

void TKivFilenameEdit::pbBrowseClick(QObject* /*sender*/)
{
    Browse();
}

void TKivFilenameEdit::FrameEnter(QObject* /*sender*/)
{
    // The edit box gets the focus for the reason the field got it, so that
    // a label's accelerator selects its text as Tab does.
    if (!FpbBrowse->hasFocus())
        FedFilename->setFocus(FEnterReason);
}

void TKivFilenameEdit::LayOut(int height)
{
    // The height lies between the minimum and the maximum of the last
    // layout; free them first.
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    FedFilename->resize(FedFilename->width(), height);
    resize(width(), FedFilename->height());
    FpbBrowse->resize(FpbBrowse->width(), FedFilename->height());
    FpbBrowse->resize(FpbBrowse->height(), FpbBrowse->height());
    FedFilename->setGeometry(0, 0, std::max(0, width() - (FpbBrowse->width() + 5)), FedFilename->height());
    FpbBrowse->move(FedFilename->width() + 5, 0);
    ApplyAnchors();
    setMinimumHeight(FedFilename->height());
    setMaximumHeight(FedFilename->height());
}

void TKivFilenameEdit::FitToFont()
{
    // The design's height, or what the edit box needs to show its text
    // whole in a larger font.
    const int height = std::max(FDesignHeight, FedFilename->minimumSizeHint().height());
    if (height != FedFilename->height())
        LayOut(height);
}

void TKivFilenameEdit::ApplyAnchors()
{
    // The edit box keeps its left, top and right distances, the button its top
    // and right ones.
    FEditRightGap = width() - (FedFilename->x() + FedFilename->width());
    FButtonRightGap = width() - FpbBrowse->x();
    FAnchored = true;
}

void TKivFilenameEdit::resizeEvent(QResizeEvent* event)
{
    TKivFrame::resizeEvent(event);
    if (!FAnchored)
        return;
    KivGuardLater([this] {
        const int editWidth = std::max(0, width() - FEditRightGap - FedFilename->x());
        FedFilename->resize(editWidth, FedFilename->height());
        FpbBrowse->move(width() - FButtonRightGap, FpbBrowse->y());
    });
}

void TKivFilenameEdit::changeEvent(QEvent* event)
{
    TKivFrame::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // After the labels have taken their new texts.
        QMetaObject::invokeMethod(
            this, [this] { KivGuardLater([this] { UpdateAccessibleNames(); }); }, Qt::QueuedConnection);
        return;
    }
    if (event->type() == QEvent::FontChange) {
        KivGuardLater([this] { FitToFont(); });
        return;
    }
    if (event->type() != QEvent::EnabledChange)
        return;
    KivGuardLater([this] {
        const bool enable = isEnabled();
        EnableControlCascade(FedFilename, enable, true);
        EnableControlCascade(FpbBrowse, enable, true);
    });
}

void TKivFilenameEdit::showEvent(QShowEvent* event)
{
    TKivFrame::showEvent(event);
    KivGuardLater([this] { UpdateAccessibleNames(); });
}

void TKivFilenameEdit::UpdateAccessibleNames()
{
    const QWidget* holder = parentWidget();
    if (!holder)
        return;
    for (const QLabel* label : holder->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (label->buddy() == this) {
            const QString name = nameOfCaption(label->text());
            FedFilename->setAccessibleName(name);
            FpbBrowse->setAccessibleName(QString::fromStdWString(TranslateUIText(L"Browse: %1")).arg(name));
            FpbBrowse->setAccessibleDescription(name);
            return;
        }
    }
}

void TKivFilenameEdit::focusInEvent(QFocusEvent* event)
{
    TKivFrame::focusInEvent(event);
    KivGuardLater([this, event] {
        // The field itself comes before its edit box in the Tab chain, so
        // Shift+Tab reaches it only from the edit box: pass on, or the edit
        // box would take the focus straight back.
        if (event->reason() == Qt::BacktabFocusReason) {
            focusNextPrevChild(false);
        } else {
            FEnterReason = event->reason();
            FrameEnter(this);
            FEnterReason = Qt::OtherFocusReason;
        }
    });
}

QString TKivFilenameEdit::DroppedFile(const QDropEvent& event)
{
    const QMimeData* data = event.mimeData();
    if (!data || !data->hasUrls())
        return {};
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile())
        return {};
    const QString path = urls.first().toLocalFile();
    if (path.isEmpty() || FolderExists(path))
        return {};
    return QDir::toNativeSeparators(path);
}

void TKivFilenameEdit::dragEnterEvent(QDragEnterEvent* event)
{
    if (DroppedFile(*event).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

void TKivFilenameEdit::dropEvent(QDropEvent* event)
{
    const QString path = DroppedFile(*event);
    if (path.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    KivGuard([this, &path] { SetFilename(path); });
}
