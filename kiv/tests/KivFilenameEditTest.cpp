/*
 * Tests a form field that pairs an edit box with a browse button, from its pixel layout to change
 * reports, file dialogs, focus and drops. Some browse tests replace the dialog run with a script,
 * which checks what the dialog was given and decides the outcome. Others open Qt's real dialog and
 * drive it from a timer that must be armed before the blocking call. The tests share one temporary
 * folder tree, the process's current directory and an error handler that collects messages; the
 * directory and handler are set before a test and put back after it. Dialog settings go to a
 * second temporary folder, which has to be in place before the first dialog is made.
 */
#include "KivErrors.h"
#include "KivFilenameEdit_U.h"
#include "KivGeneral.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A field whose dialog is run by a script instead of a user.
class TScriptedField : public TKivFilenameEdit
{
public:
    using TKivFilenameEdit::TKivFilenameEdit;

    // What each browse's dialog was, when it ran.
    struct TShown {
        // Parent is kept for comparing addresses; the dialog it was read from is gone by the time
        // a test looks at the list.
        QFileDialog::AcceptMode Mode;
        QWidget* Parent;
        bool QtDialog;
        QString Title;
    };

    // Stands in for the user: the return value is what running the dialog would return, so true
    // confirms and false cancels. Left empty, a browse counts as cancelled.
    std::function<bool(QFileDialog&)> Script;
    std::vector<TShown> Shown;

protected:
    // The entry is added before the script runs, so a browse whose script throws is counted too,
    // as browseOutcomes expects.
    bool ExecuteDialog(QFileDialog& dialog) override
    {
        Shown.push_back({dialog.acceptMode(), dialog.parentWidget(),
                         dialog.testOption(QFileDialog::DontUseNativeDialog), dialog.windowTitle()});
        return Script ? Script(dialog) : false;
    }
};

// Counts OnChange and keeps the text seen by each.
struct TChangeLog {
    // Takes over the field's OnChange, replacing a handler set earlier. The handler holds the
    // address of this log, so the log must stay in place until the field's last change. Writes
    // made before the log exists are not counted, which is why tests fill the field first.
    explicit TChangeLog(TKivFilenameEdit& field)
    {
        field.OnChange = [this, &field](QObject* sender) {
            Senders.push_back(sender);
            Texts.push_back(field.Filename());
        };
    }
    std::vector<QObject*> Senders;
    QStringList Texts;
};

// The watchers of the running test; they end with it, so that none can act
// on a later test's dialog or write to a finished test's variables.
QObject& watchers()
{
    // Parent of the timers from whenModal. Keeping them under one object lets cleanup find those
    // left over when a test fails halfway.
    static QObject parent;
    return parent;
}

// Runs an action on the next modal widget of type T once it is open, as a
// user would act on it. Gives up after a minute (the machine may be slow,
// with sanitizers and other tests running), closing what is open instead.
template <class T>
void whenModal(std::function<void(T*)> action, bool* done)
{
    // Call this before the code that opens the dialog: that call blocks, and it is the dialog's
    // own event loop that fires the timer.
    auto* timer = new QTimer(&watchers());
    // The handler is a lambda that cannot change its captured values, so the counter sits behind a
    // shared pointer.
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, action, done] {
        // The cast gives null both when no modal widget is up and when one of another type is, so
        // the timer goes on polling in either case.
        if (auto* widget = qobject_cast<T*>(QApplication::activeModalWidget()); widget && widget->isVisible()) {
            // Stopped before the action, because the action may open a message box with an event
            // loop of its own, in which a running timer would fire again and act twice. The timer
            // is deleted later since its own signal is still being delivered.
            timer->stop();
            timer->deleteLater();
            action(widget);
            *done = true;
        } else if (++*tries > 6000) {
            // Six thousand tries at 10 ms make the minute. Closing the modal widget lets the
            // blocked call return, and since done stays false the test fails rather than hangs.
            timer->stop();
            timer->deleteLater();
            if (auto* other = QApplication::activeModalWidget())
                other->close();
        }
    });
    timer->start(10);
}

// Finds the edit box by the object name it has in Qt's own dialog. A platform dialog has no such
// child and gives null, so these tests need KivSetQtFileDialogs(true).
QLineEdit* nameBox(QFileDialog* dialog)
{
    return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

// Delivers a drag and its drop directly, without a mouse. The drop is sent whatever the answer to
// the enter event was, and both answers are reported. The data stays the caller's and must live
// until this returns.
void sendDrop(QWidget* target, QMimeData* data, bool* entered, bool* dropped)
{
    const QPoint at(5, 5);
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    *entered = enter.isAccepted();
    QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    *dropped = drop.isAccepted();
}

// How a scripted dialog ends. outConfirmSame confirms without touching the selection, so the
// dialog hands back the file the field preselected.
enum TOutcome
{
    outConfirm,
    outConfirmSame,
    outCancel,
    outThrow
};

} // namespace

// Lets the enum be a test data column, which QTest stores by meta type. It has to stand at global
// scope and before the first use in addColumn or QFETCH.
Q_DECLARE_METATYPE(TOutcome)

class TKivFilenameEditTest : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs initTestCase once, and init and cleanup around each test, or around each row
    // where a test has a _data slot.
    void initTestCase();
    void init();
    void cleanup();

    void layoutAtConstruction();
    void anchorsOnResize_data();
    void anchorsOnResize();
    void heightIsFixed();

    void onChangeOnDifferentText();
    void onChangeErrors();

    void browseRunsADialogOfTheWindow();
    void browseTakesHolderSettingsAndUserChoices();
    void browseOutcomes_data();
    void browseOutcomes();
    void browseErrorFromClickGoesToErrorHandler();
    void browseSurvivesLostWorkingDir();
    void browsePrimesTheDialog();
    void browseForgetsPickedFileType();
    void browseStartFolder();

    void realDialogOpenConfirmed();
    void realDialogOpenRefusesMissingFile();
    void realDialogSaveAcceptsNewFile();
    void realDialogsKeepTheFolderHistory();

    void enablingCascades();
    void focusAndTabOrder();
    void dragAndDrop_data();
    void dragAndDrop();

private:
    // Builds an absolute path below the test folder without checking that it exists; a trailing
    // slash in the name is kept, which some tests rely on. Usable once initTestCase has made FDir,
    // so also in the _data slots.
    QString path(const QString& name) const { return FDir->filePath(name); }

    // Owns the folder tree and removes it from disk when destroyed.
    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<QTemporaryDir> FConfig;
    QString FSavedDir;
    // Messages that reached the error handler during the running test; init empties it.
    std::vector<std::string> FErrors;
};

void TKivFilenameEditTest::initTestCase()
{
    // Scripts and timers look for Qt's own child widgets, so Qt's dialog is the default for the
    // whole run. A test that switches it off must switch it on again.
    KivSetQtFileDialogs(true);
    // Qt's file dialogs save their state (folder history, last folder) in
    // the user's settings: here in a folder of the test's own.
    FConfig = std::make_unique<QTemporaryDir>();
    QVERIFY(FConfig->isValid());
    // QSettings objects that already exist do not follow a changed path, so this comes before the
    // first file dialog.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FConfig->path());
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    // The folders come first, since opening a file for writing does not create the folder it is
    // in.
    for (const char* folder : {"start", "po", "elsewhere", "one", "two", "three"})
        QVERIFY(QDir(FDir->path()).mkpath(QLatin1String(folder)));
    for (const char* file : {"po/de.po", "po/fr.po", "po/notes.txt", "one/x.po", "two/x.po", "three/x.po"}) {
        // Opening for writing is enough to create an empty file; it is closed when f goes out of
        // scope. The tests need the names, not the contents.
        QFile f(path(QLatin1String(file)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    FSavedDir = QDir::currentPath();
}

void TKivFilenameEditTest::init()
{
    // Tests that compare the current directory or resolve a bare name count on starting in this
    // folder.
    QVERIFY(QDir::setCurrent(path(QStringLiteral("start"))));
    FErrors.clear();
    // The handler refers to this object and its error list, so cleanup takes it away again.
    KivSetErrorHandler([this](const std::string& message) { FErrors.push_back(message); });
}

void TKivFilenameEditTest::cleanup()
{
    // Timers still waiting hold references to variables of the test that has just ended. They are
    // deleted here, before another event loop can fire them.
    qDeleteAll(watchers().findChildren<QTimer*>(Qt::FindDirectChildrenOnly));
    KivSetErrorHandler({});
    // Leaves the temporary tree, so that the process does not sit in a folder that FDir is about
    // to remove.
    QDir::setCurrent(FSavedDir);
}

void TKivFilenameEditTest::layoutAtConstruction()
{
    // The sizes that the anchors keep and the main window widens, the empty
    // text the window starts with, and the names by which the window's tests
    // and the window's Tab order find the two controls.
    TKivFilenameEdit field;
    QCOMPARE(field.size(), QSize(307, 21));
    // The widths add up to the field's: 281 for the edit box, a gap of 5, and 21 for the button,
    // which makes 307.
    QCOMPARE(field.edFilename()->geometry(), QRect(0, 0, 281, 21));
    QCOMPARE(field.pbBrowse()->geometry(), QRect(286, 0, 21, 21));
    QCOMPARE(field.pbBrowse()->text(), QStringLiteral("..."));
    QCOMPARE(field.edFilename()->objectName(), QStringLiteral("edFilename"));
    QCOMPARE(field.pbBrowse()->objectName(), QStringLiteral("pbBrowse"));
    QCOMPARE(field.Filename(), QString());
}

void TKivFilenameEditTest::anchorsOnResize_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("beforeShow");

    // Worked out from the fixed 21 for the button and 5 for the gap: at 465 the edit box is 439
    // wide and the button starts at 444; at 200 they are 174 and 179.
    QTest::newRow("wider, shown") << 465 << false;
    QTest::newRow("wider, before showing") << 465 << true;
    QTest::newRow("narrower, shown") << 200 << false;
    // At 10 the edit box would be 10 - 26 = -16 wide, so 0 is expected, and the button starts at
    // 10 - 21 = -11, keeping its full size beyond the left edge.
    QTest::newRow("too narrow for the edit box") << 10 << false;
}

void TKivFilenameEditTest::anchorsOnResize()
{
    QFETCH(int, width);
    QFETCH(bool, beforeShow);

    QWidget window;
    window.resize(600, 100);
    auto* field = new TKivFilenameEdit(&window);
    field->move(10, 10);
    // Resizing before the window is shown is a case of its own: the children must follow even
    // though the field has not been on screen yet.
    if (beforeShow)
        field->resize(width, field->height());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (!beforeShow)
        field->resize(width, field->height());

    QCOMPARE(field->width(), width);
    QCOMPARE(field->edFilename()->geometry(), QRect(0, 0, std::max(0, width - 26), 21));
    QCOMPARE(field->pbBrowse()->geometry(), QRect(width - 21, 0, 21, 21));

    // And back: the distances to the right edge are kept, not scaled.
    field->resize(307, field->height());
    // After the width of 10 this also shows that squeezing the edit box to nothing loses no
    // distance: it comes back at 281.
    QCOMPARE(field->edFilename()->geometry(), QRect(0, 0, 281, 21));
    QCOMPARE(field->pbBrowse()->geometry(), QRect(286, 0, 21, 21));
}

void TKivFilenameEditTest::heightIsFixed()
{
    QWidget window;
    auto* field = new TKivFilenameEdit(&window);
    // Equal minimum and maximum heights are what hold the field at 21: Qt clamps a requested 100
    // down to it and a requested 3 up to it.
    QCOMPARE(field->minimumHeight(), 21);
    QCOMPARE(field->maximumHeight(), 21);
    field->resize(400, 100);
    QCOMPARE(field->height(), 21);
    field->setGeometry(0, 0, 400, 3);
    QCOMPARE(field->height(), 21);

    // A layout stretching the window does not stretch the field.
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(field);
    window.resize(500, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(field->height(), 21);
    QCOMPARE(field->edFilename()->height(), 21);
    QCOMPARE(field->pbBrowse()->size(), QSize(21, 21));
    // The button's right edge still meets the field's, whatever width the layout has given it.
    QCOMPARE(field->pbBrowse()->x() + 21, field->width());
}

void TKivFilenameEditTest::onChangeOnDifferentText()
{
    TKivFilenameEdit field;
    field.SetFilename(QStringLiteral("unheard")); // nobody listening yet
    TChangeLog log(field);

    // Of these four writes three are reported. The second repeats the text and is silent; a change
    // of case alone or of surrounding blanks counts as different, and the blanks are kept in the
    // field.
    field.SetFilename(QStringLiteral("de.po"));
    field.SetFilename(QStringLiteral("de.po"));
    field.SetFilename(QStringLiteral("DE.po"));
    field.SetFilename(QStringLiteral(" DE.po "));
    QCOMPARE(field.Filename(), QStringLiteral(" DE.po "));
    QCOMPARE(log.Texts, (QStringList{QStringLiteral("de.po"), QStringLiteral("DE.po"), QStringLiteral(" DE.po ")}));
    QCOMPARE(log.Senders, std::vector<QObject*>(3, &field));

    // Typing raises it for every keystroke; so does a write to a disabled
    // field.
    field.SetFilename(QString());
    // Emptying the field was itself a change, so the log is cleared after it and holds the two
    // keystrokes alone.
    log.Texts.clear();
    QTest::keyClicks(field.edFilename(), QStringLiteral("ab"));
    QCOMPARE(log.Texts, (QStringList{QStringLiteral("a"), QStringLiteral("ab")}));
    field.setEnabled(false);
    field.SetFilename(QStringLiteral("off"));
    QCOMPARE(log.Texts.last(), QStringLiteral("off"));
    QCOMPARE(field.Filename(), QStringLiteral("off"));
}

void TKivFilenameEditTest::onChangeErrors()
{
    TKivFilenameEdit field;
    field.OnChange = [](QObject*) { throw std::runtime_error("change failed"); };

    // From a write the error passes on to the writer, the text written.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, field.SetFilename(QStringLiteral("x")));
    // The text is in place before OnChange runs, so a throwing handler does not undo the write.
    QCOMPARE(field.Filename(), QStringLiteral("x"));
    // An error that reaches the caller must not be reported to the error handler as well.
    QVERIFY(FErrors.empty());

    // From typing it ends at the default error handler.
    QTest::keyClick(field.edFilename(), Qt::Key_Y);
    QCOMPARE(field.Filename(), QStringLiteral("xy"));
    QCOMPARE(FErrors, std::vector<std::string>{"change failed"});

    // Later writes are not affected by an earlier failure.
    field.OnChange = nullptr;
    field.SetFilename(QStringLiteral("z"));
    QCOMPARE(field.Filename(), QStringLiteral("z"));
}

void TKivFilenameEditTest::browseRunsADialogOfTheWindow()
{
    QWidget window;
    auto* field = new TScriptedField(&window);
    // Different titles on the two holders show which of them a dialog took its settings from. No
    // script is set, so the three browses below all end as cancelled.
    field->OpenDialog()->setWindowTitle(QStringLiteral("Pick the original"));
    field->SaveDialog()->setWindowTitle(QStringLiteral("Save as"));
    field->Browse();
    field->SetFilenameEditType(fetSave);
    field->Browse();
    // The switch holds for the whole process, so it is turned on again right after the one browse
    // that needs it off.
    KivSetQtFileDialogs(false);
    field->Browse();
    KivSetQtFileDialogs(true);

    // Each browse runs a dialog of its own, a child of the field's window
    // with the holder's settings, the platform's unless Qt's is asked for;
    // none stays behind.
    QCOMPARE(field->Shown.size(), std::size_t{3});
    QCOMPARE(field->Shown[0].Mode, QFileDialog::AcceptOpen);
    QCOMPARE(field->Shown[0].Title, QStringLiteral("Pick the original"));
    QCOMPARE(field->Shown[1].Mode, QFileDialog::AcceptSave);
    QCOMPARE(field->Shown[1].Title, QStringLiteral("Save as"));
    for (const auto& shown : field->Shown)
        QCOMPARE(shown.Parent, &window);
    QVERIFY(field->Shown[0].QtDialog);
    QVERIFY(!field->Shown[2].QtDialog);
    // The search goes through all levels below the window, so it would also find a dialog parented
    // to something inside the field.
    QVERIFY(window.findChildren<QFileDialog*>().isEmpty());
    QVERIFY(field->findChildren<QFileDialog*>().isEmpty());
}

void TKivFilenameEditTest::browseTakesHolderSettingsAndUserChoices()
{
    TScriptedField field;
    QStringList history;
    QList<QFileDialog::ViewMode> views;
    QFileDialog::ViewMode userView = QFileDialog::List;
    // Records what the dialog came up with before changing the view, so that each entry in views
    // shows the starting state and not the script's own choice.
    field.Script = [&](QFileDialog& dialog) {
        history = dialog.history();
        views << dialog.viewMode();
        dialog.setViewMode(userView); // as the user switches the view
        return false;
    };

    // What the holder sets reaches the dialog...
    const QString folder = path(QStringLiteral("elsewhere"));
    field.OpenDialog()->setHistory({folder});
    field.OpenDialog()->setViewMode(QFileDialog::Detail);
    field.Browse();
    QVERIFY(history.contains(folder));
    // ...but no longer overrides the view the user chose in the last
    // dialog...
    userView = QFileDialog::Detail;
    field.Browse();
    // ...until the holder sets it again.
    field.OpenDialog()->setViewMode(QFileDialog::List);
    field.Browse();
    // First browse: the holder's Detail, and the user leaves List. Second: that List is kept, and
    // the user leaves Detail. Third: the holder's new List wins over the user's Detail.
    QCOMPARE(views, (QList<QFileDialog::ViewMode>{QFileDialog::Detail, QFileDialog::List, QFileDialog::List}));
}

void TKivFilenameEditTest::browseOutcomes_data()
{
    QTest::addColumn<TOutcome>("outcome");
    // The edit type travels as an int, so that it needs no meta type declaration of its own; the
    // test casts it back.
    QTest::addColumn<int>("editType");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("changes");

    const QString before = path(QStringLiteral("po/de.po"));
    const QString chosen = path(QStringLiteral("po/fr.po"));
    QTest::newRow("open, confirmed") << outConfirm << int(fetOpen) << chosen << 1;
    QTest::newRow("save, confirmed") << outConfirm << int(fetSave) << chosen << 1;
    // Confirming the name already in the field writes the same text, so no change is reported.
    QTest::newRow("confirmed, same name") << outConfirmSame << int(fetOpen) << before << 0;
    QTest::newRow("cancelled") << outCancel << int(fetOpen) << before << 0;
    QTest::newRow("error") << outThrow << int(fetSave) << before << 0;
}

void TKivFilenameEditTest::browseOutcomes()
{
    QFETCH(TOutcome, outcome);
    QFETCH(int, editType);
    QFETCH(QString, expected);
    QFETCH(int, changes);

    TScriptedField field;
    field.SetFilenameEditType(static_cast<TKivFilenamEditType>(editType));
    field.SetFilename(path(QStringLiteral("po/de.po")));
    // Made after the starting name is written, so that the count covers the browse alone.
    TChangeLog log(field);
    const QString startDir = QDir::currentPath();
    field.Script = [&](QFileDialog& dialog) {
        // The dialog wanders off, taking the process's directory with it.
        QDir::setCurrent(path(QStringLiteral("elsewhere")));
        switch (outcome) {
        case outConfirm:
            dialog.selectFile(path(QStringLiteral("po/fr.po")));
            return true;
        case outConfirmSame:
            return true;
        case outCancel:
            // Another file is selected before cancelling, to show that a selection counts for
            // nothing unless the dialog is confirmed.
            dialog.selectFile(path(QStringLiteral("po/fr.po")));
            return false;
        case outThrow:
            // Leaves Browse as an exception, so the directory has to be restored on that way out
            // too.
            throw std::runtime_error("dialog failed");
        }
        return false;
    };

    if (outcome == outThrow)
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, field.Browse());
    else
        field.Browse();

    // Checked for all outcomes: the script moved the process to another folder in every one of
    // them, and Browse must have moved it back.
    QCOMPARE(QDir::currentPath(), startDir);
    QCOMPARE(field.Filename(), expected);
    QCOMPARE(int(log.Texts.size()), changes);
    QCOMPARE(field.Shown.size(), std::size_t{1});
    QCOMPARE(field.Shown.front().Mode, editType == fetSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
}

void TKivFilenameEditTest::browseErrorFromClickGoesToErrorHandler()
{
    TScriptedField field;
    const QString startDir = QDir::currentPath();
    // The return type is spelled out because the body has no return statement: it would be deduced
    // as void, which does not fit Script.
    field.Script = [&](QFileDialog&) -> bool {
        QDir::setCurrent(path(QStringLiteral("elsewhere")));
        throw std::runtime_error("dialog failed");
    };
    // Browse called directly passes the error on to its caller, as browseOutcomes shows. Started
    // by a click it has no such caller, and the error must end at the handler.
    QTest::mouseClick(field.pbBrowse(), Qt::LeftButton);
    QCOMPARE(FErrors, std::vector<std::string>{"dialog failed"});
    QCOMPARE(QDir::currentPath(), startDir);

    // The same for a failing OnChange after a confirmed choice: the name is
    // taken, the directory restored.
    field.OnChange = [](QObject*) { throw std::runtime_error("change failed"); };
    field.Script = [&](QFileDialog& dialog) {
        QDir::setCurrent(path(QStringLiteral("elsewhere")));
        dialog.selectFile(path(QStringLiteral("po/fr.po")));
        return true;
    };
    QTest::mouseClick(field.pbBrowse(), Qt::LeftButton);
    QCOMPARE(FErrors.back(), std::string("change failed"));
    // The name is written before OnChange is called, so it stays although the handler threw.
    QCOMPARE(field.Filename(), path(QStringLiteral("po/fr.po")));
    QCOMPARE(QDir::currentPath(), startDir);
}

void TKivFilenameEditTest::browseSurvivesLostWorkingDir()
{
    // The directory to go back to is removed while the dialog is open.
    const QString doomed = path(QStringLiteral("doomed"));
    QVERIFY(QDir().mkpath(doomed));
    QVERIFY(QDir::setCurrent(doomed));
    TScriptedField field;
    field.Script = [&](QFileDialog& dialog) {
        // Steps out of the doomed folder first, since a platform may refuse to remove the current
        // directory. The folder is empty, which rmdir requires.
        QDir::setCurrent(path(QStringLiteral("elsewhere")));
        QDir().rmdir(doomed);
        dialog.selectFile(path(QStringLiteral("po/de.po")));
        return true;
    };
    // Has to return normally and still take the chosen name. With nowhere to go back to, the
    // process stays where the dialog left it.
    field.Browse();
    QCOMPARE(field.Filename(), path(QStringLiteral("po/de.po")));
    QCOMPARE(QDir::currentPath(), path(QStringLiteral("elsewhere")));
}

void TKivFilenameEditTest::browsePrimesTheDialog()
{
    TScriptedField field;
    // Descriptions and patterns alternate between bars, and the index counts from 1, so 2 picks
    // "All files".
    field.SetFilter(QStringLiteral("Translation files (*.po)|*.po|All files|*.*"));
    field.SetFilterIndex(2);
    field.SetDefaultExt(QStringLiteral(".po"));
    // The blanks around the name must not reach the dialog: the folder and selected file below are
    // expected without them.
    field.SetFilename(QStringLiteral("  %1  ").arg(path(QStringLiteral("po/de.po"))));

    QStringList filters;
    QString selectedFilter;
    QString suffix;
    QString directory;
    QStringList selected;
    // Starts as a value that neither half of the test expects, so a script that did not run would
    // be noticed.
    QFileDialog::FileMode mode = QFileDialog::Directory;
    QStringList shownTypes;
    field.Script = [&](QFileDialog& dialog) {
        if (const auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
            for (int i = 0; i < types->count(); ++i)
                shownTypes << types->itemText(i);
        filters = dialog.nameFilters();
        selectedFilter = dialog.selectedNameFilter();
        suffix = dialog.defaultSuffix();
        directory = dialog.directory().absolutePath();
        selected = dialog.selectedFiles();
        mode = dialog.fileMode();
        return false;
    };

    field.Browse();
    // The pattern is appended to each description, even to one that already ends in the same
    // pattern, and *.* becomes *. Qt's dialog leaves the appended part out of what it shows, so
    // the description's own "(*.po)" survives.
    QCOMPARE(filters,
             (QStringList{QStringLiteral("Translation files (*.po) (*.po)"), QStringLiteral("All files (*)")}));
    // With the details hidden, Qt's dialog reports the selected filter as it is displayed, without
    // the pattern.
    QCOMPARE(selectedFilter, QStringLiteral("All files"));
    QCOMPARE(suffix, QStringLiteral("po"));
    QCOMPARE(directory, path(QStringLiteral("po")));
    QCOMPARE(selected, QStringList{path(QStringLiteral("po/de.po"))});
    QCOMPARE(mode, QFileDialog::ExistingFile);
    // Qt's dialog shows each description as written.
    QCOMPARE(shownTypes, (QStringList{QStringLiteral("Translation files (*.po)"), QStringLiteral("All files")}));

    // A save field: any name goes, and the settings are set anew.
    field.SetFilenameEditType(fetSave);
    field.SetFilter(QStringLiteral("Text|*.txt"));
    // An index of 0 names no entry; the first type is expected to be selected. The empty extension
    // likewise has to replace "po" from the browse before.
    field.SetFilterIndex(0);
    field.SetDefaultExt(QString());
    field.SetFilename(path(QStringLiteral("po/new.txt")));
    field.Browse();
    QCOMPARE(filters, QStringList{QStringLiteral("Text (*.txt)")});
    QCOMPARE(selectedFilter, QStringLiteral("Text"));
    QCOMPARE(suffix, QString());
    QCOMPARE(selected, QStringList{path(QStringLiteral("po/new.txt"))});
    // The file does not exist: a save dialog takes such a name, while the open dialog above was
    // limited to existing files.
    QCOMPARE(mode, QFileDialog::AnyFile);
}

void TKivFilenameEditTest::browseForgetsPickedFileType()
{
    TScriptedField field;
    field.SetFilter(QStringLiteral("Translation files (*.po)|*.po|All files|*.*"));
    field.SetFilterIndex(1);
    QStringList seen;
    field.Script = [&](QFileDialog& dialog) {
        seen << dialog.selectedNameFilter();
        // Plays a user who switches the type and then cancels. The next browse must start from
        // FilterIndex again, so seen holds the first type twice.
        dialog.selectNameFilter(QStringLiteral("All files (*)"));
        return false;
    };
    field.Browse();
    field.Browse();
    QCOMPARE(seen, QStringList(2, QStringLiteral("Translation files (*.po)")));
    QCOMPARE(field.FilterIndex(), 1);
}

void TKivFilenameEditTest::browseStartFolder()
{
    TScriptedField field;
    QString directory;
    QStringList selected;
    field.Script = [&](QFileDialog& dialog) {
        directory = dialog.directory().absolutePath();
        selected = dialog.selectedFiles();
        return false;
    };

    // Without a folder in the text: the current directory, against which a
    // bare name is taken...
    field.SetFilename(QStringLiteral("de.po"));
    field.Browse();
    QCOMPARE(directory, path(QStringLiteral("start")));
    // The file does not exist in that folder; the bare name is still offered there, resolved
    // against the directory set by init.
    QCOMPARE(selected, QStringList{path(QStringLiteral("start/de.po"))});

    // ...or InitialDir when there is one...
    field.SetInitialDir(path(QStringLiteral("elsewhere")));
    field.SetFilename(QString());
    field.Browse();
    QCOMPARE(directory, path(QStringLiteral("elsewhere")));
    // The name from the browse before must not come back once the text is empty.
    QVERIFY(!selected.contains(path(QStringLiteral("start/de.po"))));

    // ...which a folder in the text overrides.
    field.SetFilename(path(QStringLiteral("po")) + u'/');
    field.Browse();
    QCOMPARE(directory, path(QStringLiteral("po")));
}

void TKivFilenameEditTest::realDialogOpenConfirmed()
{
    TKivFilenameEdit field;
    field.SetFilter(QStringLiteral("Translation files (*.po)|*.po|All files|*.*"));
    field.SetFilterIndex(1);
    // Names the folder without a trailing slash; since it exists, the dialog is expected to open
    // in it rather than beside it.
    field.SetFilename(path(QStringLiteral("po")));
    TChangeLog log(field);

    bool done = false;
    QString typedInto;
    whenModal<QFileDialog>(
        [&](QFileDialog* dialog) {
            typedInto = dialog->directory().absolutePath();
            // Moves the process away while the dialog is open. The bare name typed next must be
            // resolved against the dialog's folder, not against this one.
            QDir::setCurrent(path(QStringLiteral("elsewhere")));
            QLineEdit* name = nameBox(dialog);
            QVERIFY(name);
            name->clear();
            QTest::keyClicks(name, QStringLiteral("de.po"));
            QTest::keyClick(name, Qt::Key_Return);
        },
        &done);
    // Blocks until the dialog is closed, so the lines after it see the finished result.
    QTest::mouseClick(field.pbBrowse(), Qt::LeftButton);

    QVERIFY(done);
    QCOMPARE(typedInto, path(QStringLiteral("po")));
    QCOMPARE(field.Filename(), QDir::toNativeSeparators(path(QStringLiteral("po/de.po"))));
    QCOMPARE(log.Texts.size(), 1);
    QCOMPARE(QDir::currentPath(), path(QStringLiteral("start")));
    QVERIFY(!qobject_cast<QFileDialog*>(QApplication::activeModalWidget()));
}

void TKivFilenameEditTest::realDialogOpenRefusesMissingFile()
{
    // The field names a folder, so the dialog preselects no file: a file
    // preselected once the dialog has read its folder would replace the
    // typed name.
    TKivFilenameEdit field;
    field.SetFilename(path(QStringLiteral("po/")));
    TChangeLog log(field);

    bool dialogSeen = false;
    bool refused = false;
    bool stillOpen = false;
    whenModal<QFileDialog>(
        [&](QFileDialog* dialog) {
            QLineEdit* name = nameBox(dialog);
            QVERIFY(name);
            name->setText(QStringLiteral("missing.po"));
            // The dialog answers with a message box of its own and stays.
            whenModal<QMessageBox>(
                [&, dialog](QMessageBox* box) {
                    box->close();
                    // Deferred so that the message box is finished first; only then does
                    // visibility tell whether the dialog stayed open. Rejecting it lets Browse
                    // return. With the dialog as context, the call is dropped should the dialog be
                    // gone.
                    QTimer::singleShot(0, dialog, [&, dialog] {
                        stillOpen = dialog->isVisible();
                        dialog->reject();
                    });
                },
                &refused);
            // accept is protected in QFileDialog but public in QDialog. The call is virtual, so
            // the file dialog's own checks still run.
            static_cast<QDialog*>(dialog)->accept();
        },
        &dialogSeen);
    field.Browse();

    QVERIFY(dialogSeen);
    QVERIFY(refused);
    QVERIFY(stillOpen);
    QCOMPARE(field.Filename(), path(QStringLiteral("po/")));
    QVERIFY(log.Texts.isEmpty());
    QCOMPARE(QDir::currentPath(), path(QStringLiteral("start")));
}

void TKivFilenameEditTest::realDialogSaveAcceptsNewFile()
{
    TKivFilenameEdit field;
    field.SetFilenameEditType(fetSave);
    field.SetFilter(QStringLiteral("Translation files (*.po)|*.po|All files|*.*"));
    field.SetFilterIndex(1);
    field.SetDefaultExt(QStringLiteral(".po"));
    field.SetFilename(path(QStringLiteral("po/"))); // no preselected file to replace the typed name

    bool done = false;
    whenModal<QFileDialog>(
        [&](QFileDialog* dialog) {
            QLineEdit* name = nameBox(dialog);
            QVERIFY(name);
            // Typed without an extension: the default one, given as ".po", makes it brand-new.po
            // with a single dot.
            name->setText(QStringLiteral("brand-new"));
            static_cast<QDialog*>(dialog)->accept();
        },
        &done);
    field.Browse();

    QVERIFY(done);
    QCOMPARE(field.Filename(), QDir::toNativeSeparators(path(QStringLiteral("po/brand-new.po"))));
    // Browsing to a new name only fills the field; it must not create the file.
    QVERIFY(!QFile::exists(path(QStringLiteral("po/brand-new.po"))));
}

void TKivFilenameEditTest::realDialogsKeepTheFolderHistory()
{
    // Two fields whose holder has asked for their dialogs' settings, as a
    // window that adjusts them would, before any browse.
    QWidget window;
    auto* first = new TKivFilenameEdit(&window);
    auto* second = new TKivFilenameEdit(&window);
    for (auto* field : {first, second})
        field->OpenDialog()->setWindowTitle(QStringLiteral("Pick"));

    // Picks x.po in the folder through Qt's dialog; the history the dialog
    // offered, or nothing if no dialog came up.
    const auto browse = [this](TKivFilenameEdit* field, const QString& folder) -> std::optional<QStringList> {
        // Writes the full name first, so that the dialog preselects x.po and can be accepted
        // without typing.
        field->SetFilename(path(folder + QStringLiteral("/x.po")));
        bool done = false;
        QStringList history;
        whenModal<QFileDialog>(
            [&](QFileDialog* dialog) {
                // Read before accepting, so that it holds the folders of earlier browses and not
                // what this one adds.
                history = dialog->history();
                static_cast<QDialog*>(dialog)->accept();
            },
            &done);
        field->Browse();
        return done ? std::optional(history) : std::nullopt;
    };
    const QString one = path(QStringLiteral("one"));
    const QString two = path(QStringLiteral("two"));
    const QString three = path(QStringLiteral("three"));

    QVERIFY(browse(first, QStringLiteral("one")));
    const std::optional<QStringList> again = browse(first, QStringLiteral("two"));
    QVERIFY(again);
    // The first browse picked a file in "one", so that folder must be on offer in the second,
    // although each browse has a dialog of its own.
    QVERIFY2(again->contains(one), "a field's next browse");
    const std::optional<QStringList> other = browse(second, QStringLiteral("three"));
    QVERIFY(other);
    // The second field was made before the first one browsed, and still sees both of its folders:
    // the history is shared, not fixed when a field is created.
    QVERIFY2(other->contains(one) && other->contains(two), "another field's browse");
    // Back to the first folder, so that the third is in the history alone
    // and not Qt's last folder too.
    QVERIFY(browse(second, QStringLiteral("one")));
    // Browses of the second field leave the first one's text alone.
    QCOMPARE(first->Filename(), QDir::toNativeSeparators(path(QStringLiteral("two/x.po"))));
    QCOMPARE(QDir::currentPath(), path(QStringLiteral("start")));

    // The first field, gone after the second one's browses, leaves Qt's
    // saved state as they left it.
    delete first;
    {
        // A fresh dialog reads the state saved in the settings. It lives in a block of its own
        // because a QFileDialog saves its state again when destroyed, and that should be over
        // before the second field goes.
        const QFileDialog later;
        const QStringList saved = later.history();
        QVERIFY2(saved.contains(one) && saved.contains(two) && saved.contains(three), qPrintable(saved.join(u' ')));
    }
    delete second;
    const QFileDialog later;
    QVERIFY(later.history().contains(three));
    // The last browse ended in "one", which Qt keeps as the folder a new dialog starts in.
    QCOMPARE(later.directory().absolutePath(), one);
}

void TKivFilenameEditTest::enablingCascades()
{
    const QColor window = QApplication::palette().color(QPalette::Base);
    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    // The colour checks below tell enabled from disabled only if the two colours differ in the
    // style in use.
    QVERIFY(window != buttonFace);

    QWidget form;
    auto* label = new QLabel(QStringLiteral("&Original"), &form);
    auto* field = new TScriptedField(&form);
    label->setBuddy(field);
    // A colour set from outside is not kept: after disabling and enabling, the edit box is
    // expected to have the application's base colour and not yellow.
    QPalette yellow = field->edFilename()->palette();
    yellow.setColor(QPalette::Base, Qt::yellow);
    field->edFilename()->setPalette(yellow);

    // The same checks for Qt's setEnabled and for the field's own SetEnabled, which must have the
    // same effect on both controls.
    for (int round = 0; round < 2; ++round) {
        if (round == 0)
            field->setEnabled(false);
        else
            field->SetEnabled(false);
        QVERIFY(!field->edFilename()->isEnabled());
        QCOMPARE(field->edFilename()->palette().color(QPalette::Base), buttonFace);
        QVERIFY(!field->pbBrowse()->isEnabled());
        QVERIFY(label->isEnabled());

        if (round == 0)
            field->setEnabled(true);
        else
            field->SetEnabled(true);
        QVERIFY(field->edFilename()->isEnabled());
        QCOMPARE(field->edFilename()->palette().color(QPalette::Base), window);
        QVERIFY(field->pbBrowse()->isEnabled());
    }

    // A browse on a disabled field still gets a dialog the user can work.
    field->setEnabled(false);
    bool dialogEnabled = false;
    field->Script = [&](QFileDialog& dialog) {
        dialogEnabled = dialog.isEnabled();
        return false;
    };
    field->Browse();
    QVERIFY(dialogEnabled);
    field->setEnabled(true);

    // Disabled with its window and back.
    form.setEnabled(false);
    QVERIFY(!field->edFilename()->isEnabled());
    form.setEnabled(true);
    QVERIFY(field->edFilename()->isEnabled());
    QVERIFY(field->pbBrowse()->isEnabled());
    QCOMPARE(field->edFilename()->palette().color(QPalette::Base), window);
}

void TKivFilenameEditTest::focusAndTabOrder()
{
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    // The widgets are created in the order Tab should visit them, since Qt's default tab order is
    // the order of creation. The label takes no focus and is passed over.
    auto* before = new QLineEdit(&form);
    auto* label = new QLabel(QStringLiteral("&Original"), &form);
    auto* field = new TScriptedField(&form);
    label->setBuddy(field);
    auto* after = new QLineEdit(&form);
    layout->addWidget(before);
    layout->addWidget(label);
    layout->addWidget(field);
    layout->addWidget(after);
    form.show();
    // Key focus needs an active window, which a window manager may not grant by itself.
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));

    // Sends Tab to whatever has the focus and returns where it went. Qt treats Tab with Shift as a
    // step backwards.
    const auto tab = [](Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
        return QApplication::focusWidget();
    };
    before->setFocus();
    QCOMPARE(tab(), field->edFilename());
    QCOMPARE(tab(), field->pbBrowse());
    QCOMPARE(tab(), after);
    QCOMPARE(tab(Qt::ShiftModifier), field->pbBrowse());
    QCOMPARE(tab(Qt::ShiftModifier), field->edFilename());
    QCOMPARE(tab(Qt::ShiftModifier), before);

    // Focus given to the field itself, directly or by its label's key,
    // lands in the edit box.
    before->setFocus();
    field->setFocus();
    QCOMPARE(QApplication::focusWidget(), field->edFilename());
    before->setFocus();
    // Alt+O is the key marked in the label's text. It sends the focus to the label's buddy, which
    // is the field and not its edit box.
    QTest::keyClick(&form, Qt::Key_O, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), field->edFilename());

    // A click on the button leaves the focus there.
    before->setFocus();
    // No script is set, so the browse is counted and ends at once without a window that could take
    // the focus.
    QTest::mouseClick(field->pbBrowse(), Qt::LeftButton);
    QCOMPARE(field->Shown.size(), std::size_t{1});
    QCOMPARE(QApplication::focusWidget(), field->pbBrowse());

    // As a tab stop of its own the field still hands the focus on.
    field->SetTabStop(true);
    QVERIFY(field->TabStop());
    before->setFocus();
    QCOMPARE(tab(), field->edFilename());
    QCOMPARE(tab(), field->pbBrowse());
    // Going backwards is the delicate case: if the field were a stop here, it would hand the focus
    // straight back to the edit box and Shift+Tab could not get past it.
    QCOMPARE(tab(Qt::ShiftModifier), field->edFilename());
    QCOMPARE(tab(Qt::ShiftModifier), before);
}

void TKivFilenameEditTest::dragAndDrop_data()
{
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("taken");

    const QUrl file = QUrl::fromLocalFile(path(QStringLiteral("po/de.po")));
    QTest::newRow("one local file") << QList<QUrl>{file} << QString() << true;
    QTest::newRow("two files") << QList<QUrl>{file, QUrl::fromLocalFile(path(QStringLiteral("po/fr.po")))} << QString()
                               << false;
    // The folder exists and is local, so it is turned down for being a folder and not for being
    // out of reach.
    QTest::newRow("a folder") << QList<QUrl>{QUrl::fromLocalFile(path(QStringLiteral("po")))} << QString() << false;
    QTest::newRow("remote file") << QList<QUrl>{QUrl(QStringLiteral("https://example.org/de.po"))} << QString()
                                 << false;
    // The text is the path of an existing file, but it comes as text without a URL, which is not
    // enough.
    QTest::newRow("plain text") << QList<QUrl>{} << path(QStringLiteral("po/de.po")) << false;
}

void TKivFilenameEditTest::dragAndDrop()
{
    QFETCH(QList<QUrl>, urls);
    QFETCH(QString, text);
    QFETCH(bool, taken);

    TKivFilenameEdit field;
    field.SetFilename(QStringLiteral("before.po"));
    TChangeLog log(field);
    QMimeData data;
    // Sets just the formats a row asks for, so that the plain text row carries no URL list.
    if (!urls.isEmpty())
        data.setUrls(urls);
    if (!text.isEmpty())
        data.setText(text);

    QVERIFY(field.acceptDrops());
    // An edit box takes drops by default and would insert the text itself. With that turned off,
    // Qt offers a drag over it to the field around it.
    QVERIFY(!field.edFilename()->acceptDrops());
    bool entered = false;
    bool dropped = false;
    sendDrop(&field, &data, &entered, &dropped);
    QCOMPARE(entered, taken);
    QCOMPARE(dropped, taken);
    if (taken) {
        // A taken drop is written in the platform's notation and reported once, like any other
        // change.
        QCOMPARE(field.Filename(), QDir::toNativeSeparators(urls.first().toLocalFile()));
        QCOMPARE(log.Texts.size(), 1);
        QCOMPARE(log.Senders.front(), &field);
    } else {
        QCOMPARE(field.Filename(), QStringLiteral("before.po"));
        QVERIFY(log.Texts.isEmpty());
    }
}

// Makes the application object the widgets need and runs the slots. The .moc file is included
// below it because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TKivFilenameEditTest)
#include "KivFilenameEditTest.moc"
