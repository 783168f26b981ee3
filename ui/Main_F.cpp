#include "Main_F.h"

#include "FileOpen.h"
#include "KivAccessible.h"
#include "KivAnchors.h"
#include "KivErrors.h"
#include "KivFilenameEdit_U.h"
#include "KivGeneral.h"
#include "KivTranslate.h"
#include "Messages.h"
#include "PlaceView.h"
#include "ReportText.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <utility>

#include <unistd.h>

namespace {

const QString ApplicationTitle = QStringLiteral("Polyvet");

// The file dialogs' filter: the descriptions in the user's language, the
// patterns as they are. A vertical bar in a translated description would end
// it early, so it becomes a blank.
QString catalogueFilter()
{
    const auto description = [](const std::wstring& text) { return QString::fromStdWString(text).replace(u'|', u' '); };
    return description(TranslateUIText(L"Translation files (*.po)")) + QStringLiteral("|*.po|")
        + description(TranslateUIText(L"All files")) + QStringLiteral("|*.*");
}

int rightOf(const QWidget* control)
{
    return control->x() + control->width();
}

int bottomOf(const QWidget* control)
{
    return control->y() + control->height();
}

// Makes a control at least as large as the given size, keeping its place.
void growTo(QWidget* control, QSize least)
{
    control->resize(control->size().expandedTo(least));
}

// The size a push button needs to show its caption whole: the caption and
// the style's margins, without the style's preferred least width.
QSize captionSize(const QPushButton* button)
{
    const QStyle* style = button->style();
    const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button)
        + 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
    const QSize text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
    return text + QSize(margin, margin);
}

// Shows the wait cursor while a check runs.
class TWaitCursor
{
public:
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

} // namespace

// --- TReportPane ---

TReportPane::TReportPane(const QString& text, QWidget* parent) : QPlainTextEdit(text, parent)
{
    setFrameShape(QFrame::NoFrame);
    setViewportMargins(1, 1, 1, 1);
}

bool TReportPane::event(QEvent* event)
{
    const bool handled = QPlainTextEdit::event(event);
    if (event->type() == QEvent::Paint) {
        // A strip of one pixel along each edge, filled: whatever the scale,
        // it covers at least one whole pixel of the screen inside the pane.
        QPainter painter(this);
        const QColor line = palette().color(QPalette::Window).darker(140);
        const int w = width();
        const int h = height();
        painter.fillRect(QRect(0, 0, w, 1), line);
        painter.fillRect(QRect(0, h - 1, w, 1), line);
        painter.fillRect(QRect(0, 0, 1, h), line);
        painter.fillRect(QRect(w - 1, 0, 1, h), line);
    }
    return handled;
}

namespace {

bool carriesFiles(const QDropEvent& event)
{
    return event.mimeData() && event.mimeData()->hasUrls();
}

// Hands each of the collected lines (each followed by '\n') to show, as
// ReportLineText reads it in the character set.
template <class F>
void forEachLineText(std::string_view pending, const std::string& charset, F&& show)
{
    for (std::size_t start = 0; start < pending.size();) {
        const std::size_t end = pending.find('\n', start);
        show(ReportLineText(pending.substr(start, end - start), charset));
        start = end + 1;
    }
}

} // namespace

void TReportPane::dragEnterEvent(QDragEnterEvent* event)
{
    if (carriesFiles(*event))
        event->ignore();
    else
        QPlainTextEdit::dragEnterEvent(event);
}

void TReportPane::dragMoveEvent(QDragMoveEvent* event)
{
    if (carriesFiles(*event))
        event->ignore();
    else
        QPlainTextEdit::dragMoveEvent(event);
}

void TReportPane::dropEvent(QDropEvent* event)
{
    if (carriesFiles(*event))
        event->ignore();
    else
        QPlainTextEdit::dropEvent(event);
}

QMimeData* TReportPane::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    const int revision = document()->revision();
    if (FSelection.Revision != revision || FSelection.Start != start || FSelection.End != end) {
        FSelection = {};
        // Line by line, each written in UTF-8 straight into the text. A
        // cursor that moves over the document lays out the lines it passes,
        // which for a long report takes more memory than the text.
        QByteArray text;
        QStringEncoder utf8(QStringEncoder::Utf8);
        const auto put = [&](QStringView part) {
            const qsizetype at = text.size();
            const qsizetype room = utf8.requiredSpace(part.size());
            if (text.capacity() - at < room)
                text.reserve(std::max(text.capacity() + text.capacity() / 2, at + room));
            text.resize(at + room);
            char* const written = utf8.appendToBuffer(text.data() + at, part);
            text.resize(written - text.constData());
        };
        // Mostly ASCII: about one byte for each character; the room that
        // the last line's conversion asks for beyond that is never written.
        text.reserve(end - start + 3 * 4096);
        QTextBlock block = document()->findBlock(start);
        for (int position = block.position(); block.isValid() && position <= end;
             position += block.length(), block = block.next()) {
            if (position > start)
                put(u"\n");
            const int from = std::max(start, position) - position;
            const int to = std::min(end, position + block.length() - 1) - position;
            if (to <= from)
                continue;
            QString line = block.text();
            // As the pane's plain text has them: breaks within lines as line
            // feeds, no-break spaces as spaces.
            for (QChar& c : line) {
                if (c == QChar::LineSeparator)
                    c = u'\n';
                else if (c == QChar::Nbsp)
                    c = u' ';
            }
            put(QStringView(line).mid(from, to - from));
        }
        FSelection = {revision, start, end, std::move(text)};
    }
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("text/plain"), FSelection.Text);
    return mime;
}

void TReportPane::mouseDoubleClickEvent(QMouseEvent* event)
{
    QPlainTextEdit::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        ShowPlaceOf(cursorForPosition(event->position().toPoint()).block());
}

void TReportPane::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier
        && ShowPlaceOf(textCursor().block())) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TReportPane::contextMenuEvent(QContextMenuEvent* event)
{
    const QTextBlock block = event->reason() == QContextMenuEvent::Mouse ? cursorForPosition(event->pos()).block()
                                                                         : textCursor().block();
    const std::unique_ptr<QMenu> menu(createStandardContextMenu(event->pos()));
    auto* show = new QAction(QString::fromStdWString(TranslateUIText(L"Show in catalogue")), menu.get());
    show->setObjectName(QStringLiteral("actShowPlace"));
    show->setEnabled(block.userState() >= 0);
    connect(show, &QAction::triggered, this, [this, block] { KivGuard([this, block] { ShowPlaceOf(block); }); });
    menu->insertAction(menu->actions().value(0), show);
    menu->insertSeparator(menu->actions().value(1));
    menu->exec(event->globalPos());
}

bool TReportPane::ShowPlaceOf(const QTextBlock& block)
{
    if (!block.isValid() || block.userState() < 0)
        return false;
    FPlaceIndex = block.userState();
    if (OnShowPlace)
        KivGuard([this] { OnShowPlace(this); });
    return true;
}

// --- TPaneReport ---

TPaneReport::TPaneReport(QPlainTextEdit& pane) : FPane(pane)
{
}

TPaneReport::~TPaneReport()
{
    try {
        Flush();
        return;
    } catch (...) {
        // Out of memory while showing the last lines at once: as many as
        // fit go one by one. The error that ended the run is the one to
        // report.
    }
    try {
        QTextCursor cursor(FPane.document());
        cursor.movePosition(QTextCursor::End);
        forEachLineText(FPending, FCharset, [&cursor](const QString& line) { cursor.insertText(line + u'\n'); });
    } catch (...) {
    }
}

void TPaneReport::Clear()
{
    FPending.clear();
    FPane.clear();
}

void TPaneReport::Append(std::string_view line)
{
    // One line of the report is one line of the pane: a line break inside
    // it shows as a break within the line (U+2028).
    if (line.find_first_of("\r\n") == std::string_view::npos) {
        FPending.append(line);
    } else {
        for (const char c : line) {
            if (c == '\r' || c == '\n')
                FPending += "\xE2\x80\xA8";
            else
                FPending += c;
        }
    }
    FPending += '\n';
    if (FPending.size() >= FlushFrom)
        Flush();
}

void TPaneReport::Flush()
{
    if (FPending.empty())
        return;
    const QString text = PendingText();
    if (FPane.document()->isEmpty()) {
        FPane.setPlainText(text);
    } else {
        QTextCursor cursor(FPane.document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(text);
    }
    FPending.clear();
}

QString TPaneReport::PendingText()
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(QByteArrayView(FPending.data(), static_cast<qsizetype>(FPending.size())));
    if (utf8.hasError()) {
        text.clear();
        forEachLineText(FPending, FCharset, [&text](const QString& line) {
            text += line;
            text += u'\n';
        });
    }
    // The other characters that would end a line of the pane stand as breaks
    // within the line, so that the pane's line n is the report's line n.
    const auto endsBlock = [](QChar c) {
        return c == u'\r' || c == QChar::ParagraphSeparator || c == QChar(0xFDD0) || c == QChar(0xFDD1);
    };
    if (std::any_of(text.cbegin(), text.cend(), endsBlock))
        std::replace_if(text.begin(), text.end(), endsBlock, QChar::LineSeparator);
    return text;
}

// --- TMain ---

TMain::TMain(QWidget* parent) : TKivForm(parent)
{
    setObjectName(QStringLiteral("Main"));
    setWindowTitle(QStringLiteral("APPLICATION TITLE SET AUTOMATICALLY"));
    SetClientSize(598, 485);

    CreateFields();
    CreateModeGroup();
    CreateCheckAndReport();
    OrderTabStops();

    FitLayout();

    feOriginal->Loaded();
    feTranslated->Loaded();

    ConnectHandlers();

    feOriginal->edFilename()->setFocus(Qt::OtherFocusReason);
}

void TMain::CreateFields()
{
    Label3 = new QLabel(KivUIText("Please specify the locations of the original, untranslated, "
                                  "\"default.po\" file, and the translated version, and click \"Check\""),
                        this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(12, 12, 561, 13);

    Label1 = new QLabel(KivUIText("&English original:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(12, 36, 73, 13);

    feOriginal = new TKivFilenameEdit(this);
    feOriginal->setObjectName(QStringLiteral("feOriginal"));
    feOriginal->setGeometry(108, 32, 465, 21);
    feOriginal->SetTabStop(false);
    feOriginal->SetFilterIndex(1);
    Label1->setBuddy(feOriginal);

    Label2 = new QLabel(KivUIText("&Translation:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(12, 60, 55, 13);

    feTranslated = new TKivFilenameEdit(this);
    feTranslated->setObjectName(QStringLiteral("feTranslated"));
    feTranslated->setGeometry(108, 60, 465, 21);
    feTranslated->SetTabStop(false);
    feTranslated->SetFilterIndex(1);
    Label2->setBuddy(feTranslated);
}

void TMain::CreateModeGroup()
{
    rgParamCheck = new QGroupBox(KivUIText("Parameters check"), this);
    rgParamCheck->setObjectName(QStringLiteral("rgParamCheck"));
    rgParamCheck->setGeometry(108, 92, 185, 73);
    auto* items = new QVBoxLayout(rgParamCheck);
    items->setContentsMargins(8, 2, 8, 4);
    items->setSpacing(0);
    FParamCheckItems = new QButtonGroup(this);
    int index = 0;
    for (const QString& caption : {KivUIText("No parameter checking"), KivUIText("Check %1, %2 style parameters"),
                                   KivUIText("Check %s, %d style parameters")}) {
        auto* item = new QRadioButton(caption, rgParamCheck);
        item->setObjectName(QStringLiteral("rgParamCheckItem%1").arg(index));
        items->addWidget(item);
        FParamCheckItems->addButton(item, index);
        ++index;
    }
    FParamCheckItems->button(1)->setChecked(true);
    // The group is one stop in the Tab order, at its selected item; the arrow
    // keys move between the items.
    const auto oneTabStop = [this] {
        for (QAbstractButton* item : FParamCheckItems->buttons())
            item->setFocusPolicy(item->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    };
    oneTabStop();
    connect(FParamCheckItems, &QButtonGroup::idToggled, this, [oneTabStop] { KivGuard(oneTabStop); });
}

void TMain::CreateCheckAndReport()
{
    // Right of the mode, in the room the design leaves there; its caption
    // goes on over as many lines as that room needs (FitLayout).
    cbEntryCheck = new QCheckBox(KivUIText("Check as &gettext entries: contexts, plural forms, fuzzy and "
                                           "untranslated entries, formats by flag"),
                                 this);
    cbEntryCheck->setObjectName(QStringLiteral("cbEntryCheck"));
    cbEntryCheck->setGeometry(305, 100, 268, 57);
    cbEntryCheck->setChecked(false);

    pbCheck = new QPushButton(KivUIText("&Check"), this);
    pbCheck->setObjectName(QStringLiteral("pbCheck"));
    pbCheck->setGeometry(11, 176, 75, 25);

    reReport = new TReportPane(QStringLiteral("reReport"), this);
    reReport->setObjectName(QStringLiteral("reReport"));
    reReport->setAccessibleName(KivUIText("Report"));
    reReport->setGeometry(12, 212, 573, 229);
    reReport->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    reReport->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    reReport->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    reReport->setReadOnly(false);
    // Tab moves on to the next control, as in every other pane.
    reReport->setTabChangesFocus(true);

    pbClose = new QPushButton(KivUIText("Close"), this);
    pbClose->setObjectName(QStringLiteral("pbClose"));
    pbClose->setGeometry(512, 450, 75, 25);

    FRunEnd = new TKivAnnouncer(this);

    SetDefaultButton(pbCheck);
    SetCancelButton(pbClose);
}

void TMain::OrderTabStops()
{
    // Each field's edit box and browse button, the mode, Check,
    // the report and Close.
    const std::initializer_list<QWidget*> tabOrder = {feOriginal->edFilename(),
                                                      feOriginal->pbBrowse(),
                                                      feTranslated->edFilename(),
                                                      feTranslated->pbBrowse(),
                                                      FParamCheckItems->button(0),
                                                      FParamCheckItems->button(1),
                                                      FParamCheckItems->button(2),
                                                      cbEntryCheck,
                                                      pbCheck,
                                                      reReport,
                                                      pbClose};
    for (auto it = tabOrder.begin(); std::next(it) != tabOrder.end(); ++it)
        setTabOrder(*it, *std::next(it));
}

void TMain::ConnectHandlers()
{
    OnShow = [this](QObject* sender) { FormShow(sender); };
    OnResize = [this](QObject* sender) { FormResize(sender); };
    connect(pbCheck, &QPushButton::clicked, this, [this] { KivGuard([this] { pbCheckClick(pbCheck); }); });
    connect(pbClose, &QPushButton::clicked, this, [this] { KivGuard([this] { pbCloseClick(pbClose); }); });
    reReport->OnShowPlace = [this](QObject* sender) { reReportShowPlace(sender); };
    feOriginal->OnChange = [this](QObject* sender) { feOriginalChange(sender); };
    feTranslated->OnChange = [this](QObject* sender) { feTranslatedChange(sender); };
}

TMain::~TMain() = default;

void TMain::DoCreate()
{
    // The caption is translated whole, as the catalogue has it.
    cbEntryCheck->setText(FEntryCheckCaption.isEmpty() ? cbEntryCheck->text() : FEntryCheckCaption);
    FEntryCheckCaption.clear();
    TKivForm::DoCreate();
    // The translated captions may need more room than the English ones.
    FitLayout();
}

void TMain::FitLayout()
{
    FitCaptions();
    Anchors().SetAnchors(feOriginal, akLeft | akTop | akRight);
    Anchors().SetAnchors(feTranslated, akLeft | akTop | akRight);
    Anchors().SetAnchors(reReport, akAll);
    Anchors().SetAnchors(pbClose, akRight | akBottom);
    // What the captions need beyond the design's width, the anchored
    // controls take up.
    const int rightMargin = 598 - 573;
    const int captionsWidth = std::max({rightOf(Label3), rightOf(Label1), rightOf(Label2), rightOf(rgParamCheck)})
        + rightMargin;
    SetClientSize(std::max(width(), captionsWidth), height());
}

void TMain::WrapEntryCheckCaption()
{
    if (FEntryCheckCaption.isEmpty()) {
        FEntryCheckCaption = cbEntryCheck->text();
        // Its name for assistive tools is the caption on one line.
        QString name = FEntryCheckCaption;
        name.remove(name.indexOf(u'&'), name.contains(u'&') ? 1 : 0);
        cbEntryCheck->setAccessibleName(name);
    }
    const int left = rightOf(rgParamCheck) + 12;
    const int right = 598 - 25;
    const QStyle* style = cbEntryCheck->style();
    const int indicator = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, cbEntryCheck)
        + style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, cbEntryCheck) + 4;
    const int room = std::max(right - left, width() - 25 - left) - indicator;
    const QFontMetrics metrics = cbEntryCheck->fontMetrics();
    // Greedy: as many words on each line as fit.
    QString wrapped;
    QString line;
    for (const QString& word : FEntryCheckCaption.split(u' ', Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + u' ' + word;
        if (!line.isEmpty() && metrics.horizontalAdvance(QString(longer).remove(u'&')) > room) {
            wrapped += line + u'\n';
            line = word;
        } else {
            line = longer;
        }
    }
    wrapped += line;
    cbEntryCheck->setText(wrapped);
    const QSize hint = cbEntryCheck->sizeHint();
    cbEntryCheck->setGeometry(left, rgParamCheck->y() + std::max(0, (rgParamCheck->height() - hint.height()) / 2),
                              std::max(hint.width(), room + indicator), hint.height());
}

void TMain::FitCaptions()
{
    // The places and sizes above suit a narrow 8-point font. Where a caption
    // does not fit in its control in the font at hand, the control grows to
    // what the caption needs, keeping its place; what stands right of or
    // below it moves out of its way.
    for (QLabel* label : {Label3, Label1, Label2})
        growTo(label, label->sizeHint());
    growTo(pbCheck, captionSize(pbCheck));
    // Close keeps its distance to the right edge.
    const int closeRight = rightOf(pbClose);
    growTo(pbClose, captionSize(pbClose));
    pbClose->move(closeRight - pbClose->width(), pbClose->y());

    // The fields and the mode stand in one column right of the labels.
    const int labelGap = 8;
    const int shift = std::max(rightOf(Label1), rightOf(Label2)) + labelGap - feOriginal->x();
    if (shift > 0) {
        for (TKivFilenameEdit* field : {feOriginal, feTranslated})
            field->setGeometry(field->x() + shift, field->y(), field->width() - shift, field->height());
        rgParamCheck->move(rgParamCheck->x() + shift, rgParamCheck->y());
    }

    growTo(rgParamCheck, rgParamCheck->sizeHint());
    WrapEntryCheckCaption();
    StackRows();
}

void TMain::StackRows()
{
    // Down the window, each row keeps at least the gap of the design below
    // the row above it; a row grown taller (a larger font, a caption on two
    // lines) pushes the rows below it down, and the window grows by as much,
    // so the report keeps its height. The window is hidden here: it grows
    // without laying out its anchored controls, which FitLayout anchors anew.
    struct TRow {
        std::initializer_list<QWidget*> Controls;
        int Gap; // to the row above, in the design
    };
    const TRow rows[] = {
        {{Label1, feOriginal}, 7},
        {{Label2, feTranslated}, 7},
        {{rgParamCheck, cbEntryCheck}, 11},
        {{pbCheck}, 11},
        {{reReport}, 11},
        {{pbClose}, 9},
    };
    int above = bottomOf(Label3);
    int pushed = 0; // how far the rows above have moved down
    for (const TRow& row : rows) {
        int top = QWIDGETSIZE_MAX;
        for (const QWidget* control : row.Controls)
            top = std::min(top, control->y() + pushed);
        const int down = pushed + std::max(0, above + row.Gap - top);
        for (QWidget* control : row.Controls)
            control->move(control->x(), control->y() + down);
        pushed = down;
        above = 0;
        for (const QWidget* control : row.Controls)
            above = std::max(above, bottomOf(control));
    }
    if (pushed > 0)
        resize(width(), height() + pushed);
    const int bottomMargin = 485 - 475;
    if (const int down = above + bottomMargin - height(); down > 0)
        resize(width(), height() + down);
}

int TMain::ParamCheckMode() const
{
    return FParamCheckItems->checkedId();
}

void TMain::FormShow(QObject* /*sender*/)
{
    setWindowTitle(QGuiApplication::applicationDisplayName());
    reReport->clear();
    for (TKivFilenameEdit* field : {feOriginal, feTranslated}) {
        field->SetFilter(catalogueFilter());
        field->SetDefaultExt(QStringLiteral(".po"));
    }
}

void TMain::FormResize(QObject* /*sender*/)
{
    CenterControlInParent(pbCheck, 2);
}

void TMain::pbCheckClick(QObject* /*sender*/)
{
    const TWaitCursor waiting;
    // File names go to the engine in the file system's own encoding.
    FRunOriginal = QFile::encodeName(feOriginal->Filename()).toStdString();
    FRunTranslated = QFile::encodeName(feTranslated->Filename()).toStdString();
    FPlaces.clear();
    FRunEnd->Clear();
    // However the run ends, the pane shows its last lines: the summary, or
    // the lines before the error.
    const auto showEnd = qScopeGuard([this] {
        reReport->moveCursor(QTextCursor::End);
        reReport->ensureCursorVisible();
        reReport->verticalScrollBar()->setValue(reReport->verticalScrollBar()->maximum());
    });
    TReportPlaces places;
    {
        TPaneReport report(*reReport);
        places = RunWindowCheck(FRunOriginal, FRunTranslated, ParamCheckMode(),
                                cbEntryCheck->isChecked() ? TWindowCheckKind::Entries : TWindowCheckKind::Lines, report,
                                FCheckSeams);
        report.Flush();
    }
    // Each finding's line knows its place by number.
    QTextBlock block = reReport->document()->findBlockByNumber(static_cast<int>(places.FirstLine));
    for (std::size_t i = 0; i < places.Places.size() && block.isValid(); ++i, block = block.next())
        block.setUserState(static_cast<int>(i));
    FPlaces = std::move(places.Places);
    // The run's last line (the summary, or why it stopped) reaches assistive
    // technology; the focus stays where it is.
    QTextBlock last = reReport->document()->lastBlock();
    while (last.isValid() && last.text().isEmpty())
        last = last.previous();
    if (last.isValid())
        FRunEnd->Announce(last.text());
}

namespace {

// The folder that a field's text names (the folder itself, or the one its
// file is in) as an absolute path; empty where it names none.
QString namedFolder(const QString& filename)
{
    const QString folder = KivDialogStartFor(filename).Folder;
    return folder.isEmpty() ? QString() : QDir::current().absoluteFilePath(folder);
}

} // namespace

void TMain::feOriginalChange(QObject* /*sender*/)
{
    feTranslated->SetInitialDir(namedFolder(feOriginal->Filename()));
}

void TMain::feTranslatedChange(QObject* /*sender*/)
{
    feOriginal->SetInitialDir(namedFolder(feTranslated->Filename()));
}

void TMain::reReportShowPlace(QObject* /*sender*/)
{
    const int index = reReport->PlaceIndex();
    if (index < 0 || static_cast<std::size_t>(index) >= FPlaces.size())
        return;
    const TFindingPlace& place = FPlaces[static_cast<std::size_t>(index)];
    if (!FPlaceView) {
        FPlaceView = new TPlaceView(this);
        // Right of the main window, or as far right as the screen allows,
        // so that as much of the report as can be stays in sight.
        const QRect room = screen()->availableGeometry();
        const QRect main = frameGeometry();
        const int left = std::max(room.left(), std::min(main.right() + 1, room.right() + 1 - FPlaceView->width()));
        const int top = std::max(room.top(), std::min(main.top(), room.bottom() + 1 - FPlaceView->height()));
        FPlaceView->SetPosition(TKivFormPosition::Designed);
        FPlaceView->move(left, top);
    }
    FPlaceView->ShowPlace(place.InOriginal ? FRunOriginal : FRunTranslated, place.Line,
                          place.InOriginal ? FRunTranslated : FRunOriginal);
    FPlaceView->show();
    FPlaceView->raise();
    FPlaceView->activateWindow();
    FPlaceView->edPlace->setFocus(Qt::OtherFocusReason);
}

void TMain::pbCloseClick(QObject* /*sender*/)
{
    close();
}

// --- Start-up ---

namespace {

// Qt's own settings, in a folder of their own for the application's life.
class TSettingsHolder : public QObject
{
public:
    explicit TSettingsHolder(QObject* parent) : QObject(parent) {}
    TKivPrivateSettings Settings;
};

} // namespace

void SetupApplication()
{
    if (!qApp->findChild<QObject*>(QStringLiteral("PolyvetPrivateSettings"), Qt::FindDirectChildrenOnly))
        (new TSettingsHolder(qApp))->setObjectName(QStringLiteral("PolyvetPrivateSettings"));
    QApplication::setApplicationName(ApplicationTitle);
    QApplication::setApplicationDisplayName(ApplicationTitle);
    QApplication::setApplicationVersion(QStringLiteral(POLYVET_VERSION));
    QApplication::setDesktopFileName(QStringLiteral(POLYVET_APP_ID));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/polyvet/polyvet.png")));
    KivUseErrorBox();
}

namespace {

QtMessageHandler qtMessageHandler = nullptr;

// Qt ends the process with abort() when no window system plugin starts (no
// display, say), before there is an application to show an error box: the
// program ends as when its window cannot be built, with status 1 and a
// message on standard error. Qt's own warnings before it say what failed.
void startMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg) {
        qtMessageHandler(type, context, message);
        return;
    }
    const std::string text = "polyvet: "
        + FormatUIText(L"cannot open the window: no window system could be reached (see DISPLAY, WAYLAND_DISPLAY "
                       "and QT_QPA_PLATFORM)")
        + "\n";
    for (std::size_t at = 0; at < text.size();) {
        const ssize_t n = ::write(STDERR_FILENO, text.data() + at, text.size() - at);
        if (n <= 0)
            break;
        at += static_cast<std::size_t>(n);
    }
    std::_Exit(1);
}

} // namespace

int RunApplication(int argc, char* argv[])
{
    // The messages of a failed start in the user's language, too.
    KivSetupTranslation();
    qtMessageHandler = qInstallMessageHandler(startMessageHandler);
    QApplication application(argc, argv);
    qInstallMessageHandler(qtMessageHandler);
    KivSetupUITranslation();
    SetupApplication();
    GuardMappedFiles();
    try {
        // The window is left to the end of the process, which takes back its
        // memory at once: freeing a long report line by line kept the process
        // going for a second after the window had closed.
        static TMain* main = nullptr;
        main = new TMain;
        main->show();
        return QApplication::exec();
    } catch (...) {
        // The window could not be built: say why, then end.
        KivHandleException(std::current_exception());
        return 1;
    }
}
