// The main window, driven as a user drives it: a fresh window per test,
// controls found by their names, keys typed into the focused control.

#include "Main_F.h"

#include "BoxWatcher.h"

#include "KivAccessible.h"
#include "KivErrors.h"
#include "KivFilenameEdit_U.h"
#include "WindowLayout.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFont>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QPointer>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// A small pair of catalogues: one identifier has no translation.
const QByteArray OriginalPo = "msgid \"\"\n"
                              "msgstr \"\"\n"
                              "\n"
                              "msgid \"Open\"\n"
                              "msgstr \"\"\n"
                              "\n"
                              "msgid \"Missing\"\n"
                              "msgstr \"\"\n";
// The translation has no entry for "Missing", which gives the one issue in PairReport. The literal
// breaks off after \x96 because a hex escape takes every hex digit that follows, and the two
// letters f of "ffnen" would be read into it. The bytes C3 96 are Ö in UTF-8.
const QByteArray TranslatedPo = "msgid \"\"\n"
                                "msgstr \"\"\n"
                                "\n"
                                "msgid \"Open\"\n"
                                "msgstr \"\xc3\x96"
                                "ffnen\"\n";

// The report of a check of that pair, as the pane shows it.
const QString PairReport = QStringLiteral("Loading original...\n"
                                          "Loading translation...\n"
                                          "Checking translation...\n"
                                          "\n"
                                          "No translation found for: msgid \"Missing\"\n"
                                          "\n"
                                          "Finished.\n"
                                          "Found 1 issue(s)\n");

// The inverse of TMainTest::Named: what this returns for a control can be passed there to find it
// again. A null widget gives "(none)", so a comparison made while nothing has the focus fails with
// a readable text instead of a crash.
QString controlName(const QWidget* widget)
{
    if (!widget)
        return QStringLiteral("(none)");
    // A field's inner controls are named after the field: feOriginal.edFilename.
    if (qobject_cast<const TKivFilenameEdit*>(widget->parentWidget()))
        return widget->parentWidget()->objectName() + '.' + widget->objectName();
    return widget->objectName();
}

} // namespace

// Qt Test finds the private slots by name. A slot ending in _data fills the table for the slot of
// the same name without it, which then runs once per row. init and cleanup run around each row
// too, so a row never sees a window that another row has used.
class TMainTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startState();
    void layoutFollowsResize_data();
    void layoutFollowsResize();
    void largeFont_data();
    void largeFont();
    void narrowWindowGivesCheckNegativeLeft_data();
    void narrowWindowGivesCheckNegativeLeft();
    void keyboard_data();
    void keyboard();
    void labelAcceleratorsFocusTheFields_data();
    void labelAcceleratorsFocusTheFields();
    void tabOrder();
    void accessibleNames();
    void runEndIsAnnounced_data();
    void runEndIsAnnounced();
    void keyboardWorksAfterTypedBrowse();
    void dialogStartsBesideTheOtherFile_data();
    void dialogStartsBesideTheOtherFile();
    void browsingWritesNoSettings();
    void arrowsPickTheMode();
    void checkUsesSelectedMode_data();
    void checkUsesSelectedMode();
    void runReplacesTypedText();
    void copyIsPlainText_data();
    void copyIsPlainText();
    void reportShowsLatin1Catalogue_data();
    void reportShowsLatin1Catalogue();
    void filesDroppedOnReportAreRefused_data();
    void filesDroppedOnReportAreRefused();
    void failedLoadsAreReported();
    void closingEndsProgram_data();
    void closingEndsProgram();
    void failedRunKeepsItsLines();
    void failedLongRunShowsItsLinesAsItGoes();

private:
    QString WriteCatalogue(const QString& name, const QByteArray& content);
    void NamePair();
    // Looks through the whole tree below the window and ends the program when nothing matches in
    // name and type, so callers use the result without a null check. The names inside a filename
    // field occur once per field; reach those through Edit or Named.
    template <class T>
    T* Control(const char* name)
    {
        auto* control = FMain->findChild<T*>(QLatin1String(name));
        if (!control)
            qFatal("no control %s", name);
        return control;
    }
    QLineEdit* Edit(const char* field) { return Control<TKivFilenameEdit>(field)->edFilename(); }
    QWidget* Named(const QString& name);
    // Resizes the window by dw and dh; the first control that the anchors
    // have not moved and stretched as the window's design says, or an empty
    // text.
    QString ResizeFault(int dw, int dh);

    // Declared before FMain, so even without cleanup the window would be destroyed first and the
    // folder, with the catalogues it names, after it.
    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TMain> FMain;
};

void TMainTest::initTestCase()
{
    // Qt's settings, were they written where Qt keeps them, would go to a
    // test folder rather than the user's.
    QStandardPaths::setTestModeEnabled(true);
    // Both calls come before any window exists, since init builds the first one only after this
    // slot.
    SetupApplication();
    // The browse tests look for a QFileDialog as the active modal widget, type into its inner name
    // box and read its folder. A dialog of the platform's own offers none of that.
    KivSetQtFileDialogs(true);
}

// Runs before every test and every data row. A check that fails here makes Qt Test skip the test
// itself.
void TMainTest::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    FMain = std::make_unique<TMain>();
    FMain->show();
    // Qt reports a focus widget only while one of its windows is active, so the tests that read
    // QApplication::focusWidget() or send keys to it depend on this wait.
    QVERIFY(QTest::qWaitForWindowActive(FMain.get()));
}

void TMainTest::cleanup()
{
    // The window goes before the folder that its fields may name. browsingWritesNoSettings has
    // already destroyed the window by this point, and resetting an empty pointer does nothing.
    FMain.reset();
    FDir.reset();
}

// The name is relative to the test's folder and may hold a subfolder, as in "en/default.po", but
// that subfolder must exist already. A file of the same name is overwritten. Failure ends the
// program, because the QVERIFY macros cannot be used in a function that returns a value.
QString TMainTest::WriteCatalogue(const QString& name, const QByteArray& content)
{
    const QString path = FDir->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    // The path is copied out first; then the QFile is destroyed, which closes it and writes out
    // what it still buffers. The caller can therefore read the whole file at once.
    return path;
}

// Names the small pair of catalogues in the two fields.
void TMainTest::NamePair()
{
    // This only fills the fields; no run starts until the test presses Check or Enter. The report
    // to expect afterwards is PairReport.
    Control<TKivFilenameEdit>("feOriginal")->SetFilename(WriteCatalogue("default.po", OriginalPo));
    Control<TKivFilenameEdit>("feTranslated")->SetFilename(WriteCatalogue("de.po", TranslatedPo));
}

// Takes a plain name or a field and its inner control joined by a dot. The second form is looked
// up in two steps because edFilename and pbBrowse exist in both fields, and a search from the
// window could return the wrong one.
QWidget* TMainTest::Named(const QString& name)
{
    const auto parts = name.split('.');
    QWidget* widget = FMain->findChild<QWidget*>(parts.first());
    if (widget && parts.size() == 2)
        widget = widget->findChild<QWidget*>(parts.last());
    if (!widget)
        qFatal("no control %s", qPrintable(name));
    return widget;
}

// The fault comes back as text, not as a failed check, because a QCOMPARE in a helper would leave
// only the helper. The caller compares the result with an empty string, so a failure prints the
// control and both rectangles.
QString TMainTest::ResizeFault(int dw, int dh)
{
    // Name -> how its left, top, width and height move with dw and dh.
    struct TMove {
        int Left, Top, Width, Height;
    };
    // Only movements are listed, not positions, so the same table serves any font size. Check
    // moves by half of dw, which is exact only for an even dw. From 598 wide to 599, (598 - 75) /
    // 2 = 261 becomes 262, a move of 1, while 1 / 2 gives 0.
    const std::map<QString, TMove> expected = {
        {"Label3", {0, 0, 0, 0}},       {"Label1", {0, 0, 0, 0}},      {"Label2", {0, 0, 0, 0}},
        {"rgParamCheck", {0, 0, 0, 0}}, {"feOriginal", {0, 0, dw, 0}}, {"feTranslated", {0, 0, dw, 0}},
        {"pbCheck", {dw / 2, 0, 0, 0}}, {"reReport", {0, 0, dw, dh}},  {"pbClose", {dw, dh, 0, 0}},
    };
    std::map<QString, QRect> before;
    // All the rectangles are taken before the resize, since one read afterwards would already
    // include the movement it is meant to measure.
    for (const auto& [name, move] : expected)
        before[name] = Named(name)->geometry();
    const QSize size(FMain->width() + dw, FMain->height() + dh);

    FMain->resize(size);
    // A resize is a request that the window system may grant later or not at all. Without this
    // wait the controls could be measured in their old places, and a refused size would look like
    // a fault of the anchors.
    if (!QTest::qWaitFor([&] { return FMain->size() == size; }))
        return QStringLiteral("the window stays %1x%2").arg(FMain->width()).arg(FMain->height());

    for (const auto& [name, move] : expected) {
        // Stretching right or down changes the width or height and leaves the corner in place.
        // With dw = 100, feOriginal keeps its x and gains 100 in width, while pbClose gains 100 in
        // x and keeps its width.
        const QRect was = before[name];
        const QRect want(was.x() + move.Left, was.y() + move.Top, was.width() + move.Width, was.height() + move.Height);
        if (Named(name)->geometry() != want)
            return QStringLiteral("%1 at %2,%3 %4x%5, expected %6,%7 %8x%9")
                .arg(name)
                .arg(Named(name)->x())
                .arg(Named(name)->y())
                .arg(Named(name)->width())
                .arg(Named(name)->height())
                .arg(want.x())
                .arg(want.y())
                .arg(want.width())
                .arg(want.height());
    }
    return {};
}

void TMainTest::startState()
{
    QCOMPARE(FMain->windowTitle(), QStringLiteral("Polyvet"));
    QVERIFY(!FMain->windowIcon().isNull());
    // The pane's placeholder text is gone before the window shows.
    QCOMPARE(Control<QPlainTextEdit>("reReport")->toPlainText(), QString());
    // The mode counts from zero, in step with the radio buttons: mode 1 is items[1], the second of
    // the three.
    QCOMPARE(FMain->ParamCheckMode(), 1);
    const auto items = Control<QGroupBox>("rgParamCheck")->findChildren<QRadioButton*>();
    QCOMPARE(items.size(), 3);
    QVERIFY(items[1]->isChecked());
    QCOMPARE(items[1]->text(), QStringLiteral("Check %1, %2 style parameters"));
    for (const char* field : {"feOriginal", "feTranslated"}) {
        auto* edit = Control<TKivFilenameEdit>(field);
        QCOMPARE(edit->Filename(), QString());
        QCOMPARE(edit->Filter(), QStringLiteral("Translation files (*.po)|*.po|All files|*.*"));
        QCOMPARE(edit->DefaultExt(), QStringLiteral(".po"));
        QCOMPARE(edit->FilterIndex(), 1);
    }
    // tabOrder starts from this focus without setting it, so a change here changes the sequence
    // expected there.
    QCOMPARE(QApplication::focusWidget(), Edit("feOriginal"));
    // Check sits in the middle of the client area.
    auto* check = Control<QPushButton>("pbCheck");
    // The division drops the half pixel when the difference is odd: at 598 wide with a 75 wide
    // button, 523 / 2 gives 261. narrowWindowGivesCheckNegativeLeft follows the same formula below
    // zero.
    QCOMPARE(check->x(), (FMain->width() - check->width()) / 2);
}

// Column names and types must match the QFETCH lines of the test exactly, since Qt Test looks them
// up by name while running. All the differences are even, as the halved movement of Check in
// ResizeFault needs.
void TMainTest::layoutFollowsResize_data()
{
    QTest::addColumn<int>("dw");
    QTest::addColumn<int>("dh");
    QTest::newRow("wider by 100") << 100 << 0;
    QTest::newRow("taller by 100") << 0 << 100;
    QTest::newRow("narrower and shorter by 40") << -40 << -40;
}

void TMainTest::layoutFollowsResize()
{
    QFETCH(int, dw);
    QFETCH(int, dh);
    QCOMPARE(ResizeFault(dw, dh), QString());
}

void TMainTest::largeFont_data()
{
    QTest::addColumn<int>("points");
    QTest::newRow("8 pt, the design's") << 8;
    QTest::newRow("16 pt") << 16;
}

void TMainTest::largeFont()
{
    // A window given a larger font before it is first shown: every control
    // shows its text whole, none overlaps another or leaves the window, and
    // the anchors move and stretch the controls as at 8 points.
    QFETCH(int, points);
    // Replaces the window that init has already shown, because the font has to be in place before
    // the first show. The new window is built before the old one is destroyed, so for a moment
    // both exist.
    FMain = std::make_unique<TMain>();
    QFont font = FMain->font();
    QCOMPARE(font.pointSize(), 8);
    font.setPointSize(points);
    FMain->setFont(font);
    FMain->show();
    // Being exposed is enough here: the test measures controls and sends no keys, so the window
    // need not be active.
    QVERIFY(QTest::qWaitForWindowExposed(FMain.get()));

    QCOMPARE(CaptionFault(*FMain), QString());
    for (const char* name : {"feOriginal", "feTranslated"}) {
        auto* field = Control<TKivFilenameEdit>(name);
        QVERIFY2(field->edFilename()->height() >= field->edFilename()->minimumSizeHint().height(), name);
        // The edit box fills the field's height and the button is a square of that height, flush
        // with the right edge. The button's width equals field->height(), so its x plus that
        // height must give the field's width.
        QCOMPARE(field->height(), field->edFilename()->height());
        QCOMPARE(field->pbBrowse()->size(), QSize(field->height(), field->height()));
        QCOMPARE(field->pbBrowse()->x() + field->height(), field->width());
    }
    if (points == 8)
        QCOMPARE(Control<TKivFilenameEdit>("feOriginal")->height(), 21);
    else
        QVERIFY(Control<TKivFilenameEdit>("feOriginal")->height() > 21);
    QCOMPARE(OverlapFault(*FMain), QString());
    // Close keeps the design's distances to the window's edges.
    auto* close = Control<QPushButton>("pbClose");
    // In the design the window is 598 by 485 and Close ends at 587 and 475, which leaves 11 pixels
    // to the right and 10 below. These gaps must stay the same at 16 points, although the window
    // and the button may be larger.
    QCOMPARE(FMain->width() - (close->x() + close->width()), 598 - 587);
    QCOMPARE(FMain->height() - (close->y() + close->height()), 485 - 475);

    // Runs after the font has taken effect, so the movements start from the enlarged layout. The
    // overlap check is repeated because stretched controls could run into their neighbours.
    QCOMPARE(ResizeFault(100, 100), QString());
    QCOMPARE(OverlapFault(*FMain), QString());
}

void TMainTest::narrowWindowGivesCheckNegativeLeft_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("left");
    // Check is 75 wide: (width - 75) / 2, truncated toward zero.
    QTest::newRow("15 narrower") << 60 << -7;
    // The row names count from Check's own width: 75 - 70 = 5. Here -5 / 2 gives -2, where
    // rounding down would give -3; in the last row -1 / 2 gives 0 rather than -1.
    QTest::newRow("5 narrower") << 70 << -2;
    QTest::newRow("1 narrower") << 74 << 0;
}

void TMainTest::narrowWindowGivesCheckNegativeLeft()
{
    QFETCH(int, width);
    QFETCH(int, left);
    auto* check = Control<QPushButton>("pbCheck");
    QCOMPARE(check->width(), 75);
    FMain->resize(width, FMain->height());
    // The position of Check is read only after the new width has arrived; read earlier, it could
    // still be the place for the old width.
    QTRY_COMPARE(FMain->width(), width);
    QCOMPARE(check->x(), left);
    // The button runs out of the window on both sides instead of shrinking to fit.
    QCOMPARE(check->width(), 75);
}

// The outcome is one of four words that the test branches on: "check", "close", "new line" and
// "nothing". The last is simply the else branch, so a misspelt word would be tested as "nothing".
// Keys and modifiers travel as int and are cast back in the test.
void TMainTest::keyboard_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("outcome");

    const int none = Qt::NoModifier;
    QTest::newRow("Enter in the original's edit box")
        << "feOriginal.edFilename" << int(Qt::Key_Return) << none << "check";
    QTest::newRow("keypad Enter in the translation's edit box")
        << "feTranslated.edFilename" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "check";
    QTest::newRow("Enter on a mode") << "rgParamCheckItem1" << int(Qt::Key_Return) << none << "check";
    QTest::newRow("Enter on focused Check") << "pbCheck" << int(Qt::Key_Return) << none << "check";
    QTest::newRow("Enter on focused Close") << "pbClose" << int(Qt::Key_Return) << none << "close";
    QTest::newRow("Enter in the report") << "reReport" << int(Qt::Key_Return) << none << "new line";
    QTest::newRow("Alt+C in the report") << "reReport" << int(Qt::Key_C) << int(Qt::AltModifier) << "check";
    QTest::newRow("Esc in an edit box") << "feOriginal.edFilename" << int(Qt::Key_Escape) << none << "close";
    QTest::newRow("Esc on focused Check") << "pbCheck" << int(Qt::Key_Escape) << none << "close";
    // Differs from the other Esc rows: in the report the key must neither close the window nor
    // change the text.
    QTest::newRow("Esc in the report") << "reReport" << int(Qt::Key_Escape) << none << "nothing";
}

void TMainTest::keyboard()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, outcome);

    NamePair();
    auto* report = Control<QPlainTextEdit>("reReport");
    // The word marks the pane, so the outcomes can be told apart: still "typed" when nothing ran,
    // "typed\n" after a new line, PairReport after a run.
    report->setPlainText(QStringLiteral("typed"));
    // Setting the text leaves the cursor at the start, where Enter would give "\ntyped" instead of
    // the expected "typed\n".
    report->moveCursor(QTextCursor::End);
    QWidget* target = Named(focus);
    target->setFocus(Qt::OtherFocusReason);
    QCOMPARE(QApplication::focusWidget(), target);

    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    // Read straight after the key, which is soon enough for closing and for a new line. The
    // "check" branch reads the pane afresh, because a run started by an accelerator may come later
    // than this.
    const QString text = report->toPlainText();
    if (outcome == "check") {
        // An accelerator presses its button with a short animation.
        QTRY_COMPARE(report->toPlainText(), PairReport);
        QVERIFY(FMain->isVisible());
    } else if (outcome == "close") {
        // Closing only hides the window here; the object stays alive in FMain, so it can still be
        // asked.
        QVERIFY(!FMain->isVisible());
        QCOMPARE(text, QStringLiteral("typed"));
    } else if (outcome == "new line") {
        QCOMPARE(text, QStringLiteral("typed\n"));
        QVERIFY(FMain->isVisible());
    } else {
        QCOMPARE(text, QStringLiteral("typed"));
        QVERIFY(FMain->isVisible());
    }
}

void TMainTest::labelAcceleratorsFocusTheFields_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("focus");
    QTest::newRow("Alt+E") << int(Qt::Key_E) << "Label1"
                           << "feOriginal.edFilename";
    QTest::newRow("Alt+T") << int(Qt::Key_T) << "Label2"
                           << "feTranslated.edFilename";
}

void TMainTest::labelAcceleratorsFocusTheFields()
{
    QFETCH(int, key);
    QFETCH(QString, label);
    QFETCH(QString, focus);
    // The label shows the whole caption in its own place.
    auto* shown = qobject_cast<QLabel*>(Named(label));
    // A label narrower than its size hint would cut off its caption, and with it perhaps the
    // underlined letter.
    QVERIFY(shown->width() >= shown->sizeHint().width());

    // Like Tab, the key selects the field's text, so that typing replaces it.
    auto* edit = qobject_cast<QLineEdit*>(Named(focus));
    edit->setText(QStringLiteral("old.po"));
    // Leaves the cursor at the start with nothing selected, so a selection found later can only
    // come from the accelerator. If the key moved the focus alone, typing would give
    // "new.poold.po".
    edit->setCursorPosition(0);
    auto* report = Control<QPlainTextEdit>("reReport");
    // The key is pressed from the report, a control that takes typing itself, to show that the
    // accelerator wins over text input there.
    report->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(report, Qt::Key(key), Qt::AltModifier);
    QCOMPARE(controlName(QApplication::focusWidget()), focus);
    QCOMPARE(edit->selectedText(), QStringLiteral("old.po"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("new.po"));
    QCOMPARE(edit->text(), QStringLiteral("new.po"));
}

void TMainTest::tabOrder()
{
    // The list begins with the second stop because the window opens with the focus in
    // feOriginal.edFilename, and it ends there once Tab has gone full circle. The three modes
    // count as one stop, the chosen item.
    const QStringList expected = {"feOriginal.pbBrowse",
                                  "feTranslated.edFilename",
                                  "feTranslated.pbBrowse",
                                  "rgParamCheckItem1",
                                  "cbEntryCheck",
                                  "pbCheck",
                                  "reReport",
                                  "pbClose",
                                  "feOriginal.edFilename"};
    QStringList visited;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        // Tab goes to whatever has the focus at that moment. In the report it must move on to
        // Close rather than insert a tab character.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << controlName(QApplication::focusWidget());
    }
    QCOMPARE(visited, expected);
}

void TMainTest::accessibleNames()
{
    // What a screen reader announces for each control of the window.
    struct TNamed {
        const char* Control;
        QString Name;
        QString Description;
    };
    const TNamed expected[] = {
        {"feOriginal.edFilename", QStringLiteral("English original"), QString()},
        {"feOriginal.pbBrowse", QStringLiteral("Browse: English original"), QStringLiteral("English original")},
        {"feTranslated.edFilename", QStringLiteral("Translation"), QString()},
        {"feTranslated.pbBrowse", QStringLiteral("Browse: Translation"), QStringLiteral("Translation")},
        {"cbEntryCheck",
         QStringLiteral("Check as gettext entries: contexts, plural forms, fuzzy and untranslated entries, formats "
                        "by flag"),
         QString()},
        {"reReport", QStringLiteral("Report"), QString()},
        {"pbCheck", QStringLiteral("Check"), QString()},
    };
    for (const TNamed& named : expected) {
        // Qt keeps and owns the interface it returns, so the test must not delete it.
        QAccessibleInterface* control = QAccessible::queryAccessibleInterface(Named(named.Control));
        QVERIFY2(control, named.Control);
        QCOMPARE(control->text(QAccessible::Name), named.Name);
        QCOMPARE(control->text(QAccessible::Description), named.Description);
    }
    QCOMPARE(Control<TKivFilenameEdit>("feOriginal")->pbBrowse()->toolTip(), QStringLiteral("Browse…"));
    // The window is a frame, named by its title.
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(FMain.get());
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Polyvet"));
}

namespace {

// The accessibility events of a test, in order.
std::vector<std::pair<QAccessible::Event, QObject*>> accessibleEvents;

// Qt takes a bare function pointer as the update handler, which cannot carry a test object, so the
// events go to a variable at file level. The object pointers are kept only to be compared, never
// followed.
void noteAccessibleEvent(QAccessibleEvent* event)
{
    accessibleEvents.emplace_back(event->type(), event->object());
}

} // namespace

void TMainTest::runEndIsAnnounced_data()
{
    QTest::addColumn<bool>("loads");
    QTest::addColumn<QString>("announced");
    QTest::newRow("the summary") << true << "Found 1 issue(s)";
    QTest::newRow("a failed load") << false << "Unable to load: ";
}

void TMainTest::runEndIsAnnounced()
{
    // The end of a run reaches assistive technology as a notification that
    // is shown with an alert, carrying the last line; the focus stays.
    QFETCH(bool, loads);
    QFETCH(QString, announced);
    // Without names both fields stay empty, so the last line is "Unable to load: " with nothing
    // after the blank.
    if (loads)
        NamePair();
    // The list outlives a test, so events of an earlier row would otherwise count for this one.
    accessibleEvents.clear();
    QAccessible::installUpdateHandler(noteAccessibleEvent);
    QAccessible::setActive(true);
    // A failed QCOMPARE returns from the test at once; the guard removes the handler on that way
    // out too, so later tests are not recorded.
    const auto uninstall = qScopeGuard([] { QAccessible::installUpdateHandler(nullptr); });
    auto* edit = Edit("feTranslated");
    edit->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), edit);

    TKivAnnouncer* announcer = FMain->RunEnd();
    QCOMPARE(announcer->Text(), announced);
    QAccessibleInterface* notification = QAccessible::queryAccessibleInterface(announcer);
    QCOMPARE(notification->role(), QAccessible::Notification);
    QCOMPARE(notification->text(QAccessible::Name), announced);
    QVERIFY(!notification->state().invisible);
    QVERIFY(!notification->state().focusable);
    // True if the announcer has sent an event of this type since the list was last cleared. The
    // QPointer turns the announcer into a plain QObject*, so the pair has the same type as the
    // list's elements.
    const auto sent = [&](QAccessible::Event type) {
        return std::find(accessibleEvents.begin(), accessibleEvents.end(),
                         std::pair{type, QPointer<QObject>(announcer).data()})
            != accessibleEvents.end();
    };
    // Asking for accessibility does not guarantee it, as the platform may not provide it. The
    // events are then not checked, while the name, role and state above still are.
    if (QAccessible::isActive()) {
        QVERIFY(sent(QAccessible::ObjectShow));
        QVERIFY(sent(QAccessible::Alert));
    }
    // The next run takes the notification away before it says anything new.
    accessibleEvents.clear();
    // The same run again ends with the same line, so only the hide event shows that the old
    // notification was taken away in between.
    QTest::keyClick(edit, Qt::Key_Return);
    if (QAccessible::isActive())
        QVERIFY(sent(QAccessible::ObjectHide));
    QCOMPARE(announcer->Text(), announced);
}

void TMainTest::keyboardWorksAfterTypedBrowse()
{
    // A full path typed into Qt's dialog's name box, its completion list up,
    // and Enter: the window takes the keyboard back.
    const QString chosen = WriteCatalogue("default.po", OriginalPo);
    auto* field = Control<TKivFilenameEdit>("feOriginal");
    bool typed = false;
    QTimer watch;
    // The click on Browse returns only when the dialog has closed, so the dialog must be driven
    // from inside its own message loop. This timer looks for it every 10 ms.
    connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isActiveWindow() || typed)
            return;
        // Set before the typing starts, because sending keys can let the timer fire again, and a
        // second round would type the path twice.
        typed = true;
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->clear();
        QTest::keyClicks(name, chosen);
        // Sent to whatever has the focus by then, as a real key press would be, and not to the
        // name box as such.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    watch.start(10);
    QTest::mouseClick(field->pbBrowse(), Qt::LeftButton);
    watch.stop();
    // Shows that the dialog was really met and typed into.
    QVERIFY(typed);
    QCOMPARE(field->Filename(), chosen);

    // No popup of the dialog is left open, the window is active again, a
    // control of it has the focus and typing reaches that control.
    QTRY_COMPARE(QApplication::activeWindow(), FMain.get());
    QVERIFY(!QApplication::activePopupWidget());
    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->window(), FMain.get());
    // The key is sent to the window and not to a field, so the focus can reach the translation's
    // edit box only through the label's accelerator.
    QTest::keyClick(FMain.get(), Qt::Key_T, Qt::AltModifier);
    QCOMPARE(controlName(QApplication::focusWidget()), QStringLiteral("feTranslated.edFilename"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("de.po"));
    QCOMPARE(Edit("feTranslated")->text(), QStringLiteral("de.po"));
    QTest::keyClick(FMain.get(), Qt::Key_E, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), Edit("feOriginal"));
    QCOMPARE(Edit("feOriginal")->selectedText(), chosen);
}

void TMainTest::dialogStartsBesideTheOtherFile_data()
{
    QTest::addColumn<QString>("original"); // the fields' texts, "~" the test's folder
    QTest::addColumn<QString>("translated");
    QTest::addColumn<QString>("browse"); // the field whose dialog runs
    QTest::addColumn<QString>("folder"); // where it starts; empty: the current directory

    QTest::newRow("an empty translation beside the original") << "~/en/default.po"
                                                              << ""
                                                              << "feTranslated"
                                                              << "~/en";
    QTest::newRow("a bare name beside the original") << "~/en/default.po"
                                                     << "de.po"
                                                     << "feTranslated"
                                                     << "~/en";
    QTest::newRow("an empty original beside the translation") << ""
                                                              << "~/de/de.po"
                                                              << "feOriginal"
                                                              << "~/de";
    // Both fields name a folder here, so the row settles which comes first: the translation's own
    // "~/de" and not the original's "~/en".
    QTest::newRow("a field's own folder first") << "~/en/default.po"
                                                << "~/de/de.po"
                                                << "feTranslated"
                                                << "~/de";
    QTest::newRow("the other names a folder") << "~/en/"
                                              << ""
                                              << "feTranslated"
                                              << "~/en";
    QTest::newRow("neither names one") << ""
                                       << ""
                                       << "feTranslated"
                                       << "";
}

void TMainTest::dialogStartsBesideTheOtherFile()
{
    QFETCH(QString, original);
    QFETCH(QString, translated);
    QFETCH(QString, browse);
    QFETCH(QString, folder);
    // WriteCatalogue does not create folders, so both must exist before the files are written into
    // them.
    for (const char* sub : {"en", "de"})
        QVERIFY(QDir(FDir->path()).mkdir(QLatin1String(sub)));
    WriteCatalogue("en/default.po", OriginalPo);
    WriteCatalogue("de/de.po", TranslatedPo);
    // The text is taken by value, because replace changes the string it is called on and the row's
    // own text must stay as it is. "~/en" becomes the folder's path followed by "/en"; an empty
    // text stays empty.
    const auto inDir = [this](QString text) { return text.replace(u'~', FDir->path()); };
    Control<TKivFilenameEdit>("feOriginal")->SetFilename(inDir(original));
    Control<TKivFilenameEdit>("feTranslated")->SetFilename(inDir(translated));

    QString started;
    QTimer watch;
    connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // A null string means that no dialog has been seen yet, so only the first folder is noted.
        // If no dialog ever opens, the string stays empty and the comparison at the end fails.
        if (!dialog || !started.isNull())
            return;
        started = dialog->directory().absolutePath();
        // Ends the dialog's loop; until then the mouse click that opened it does not return.
        dialog->reject();
    });
    watch.start(10);
    QTest::mouseClick(Control<TKivFilenameEdit>(qPrintable(browse))->pbBrowse(), Qt::LeftButton);
    watch.stop();
    QCOMPARE(started, folder.isEmpty() ? QDir::currentPath() : inDir(folder));
}

void TMainTest::browsingWritesNoSettings()
{
    // A browse, and the window closed: Qt's file dialog saves its history as
    // it goes, and none of it reaches the user's settings.
    const QString saved = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/QtProject.conf");
    // Starts from no file, so that one found at the end comes from this test. The path lies in
    // Qt's test folder only because initTestCase has turned on the test mode; without it this line
    // would delete the user's own file.
    QFile::remove(saved);
    QTimer watch;
    connect(&watch, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            dialog->setDirectory(FDir->path());
            dialog->reject();
        }
    });
    watch.start(10);
    QTest::mouseClick(Control<TKivFilenameEdit>("feOriginal")->pbBrowse(), Qt::LeftButton);
    // The second field's dialog is given a history without being run, so a dialog that was only
    // prepared is covered as well.
    Control<TKivFilenameEdit>("feTranslated")->OpenDialog()->setHistory({FDir->path()});
    watch.stop();
    // The dialogs of both fields should be gone before the file is looked for, since Qt's file
    // dialog also saves its settings when it is destroyed.
    FMain.reset();
    QVERIFY2(!QFile::exists(saved), qPrintable(saved));
}

void TMainTest::arrowsPickTheMode()
{
    // The arrow keys move the selection; Tab then stops at the new item only.
    auto* selected = Control<QRadioButton>("rgParamCheckItem1");
    selected->setFocus(Qt::TabFocusReason);
    QTest::keyClick(selected, Qt::Key_Down);
    QCOMPARE(FMain->ParamCheckMode(), 2);
    QCOMPARE(controlName(QApplication::focusWidget()), QStringLiteral("rgParamCheckItem2"));
    // Leaving the group backwards and coming back with Tab shows that the stop has moved with the
    // choice: Tab enters at item 2, not at item 1 where the test began.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(controlName(QApplication::focusWidget()), QStringLiteral("feTranslated.pbBrowse"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(controlName(QApplication::focusWidget()), QStringLiteral("rgParamCheckItem2"));
}

void TMainTest::checkUsesSelectedMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("problems");
    const QString swapped = QStringLiteral("Parameters different for: msgid \"Copy %1 to %2\"");
    const QString changed = QStringLiteral("Parameters different for: msgid \"Open %1\"");
    // The catalogue pair is the same in all rows. "Copy %1 to %2" becomes "Nach %2: %1 kopieren",
    // the same two parameters in another order, which mode 1 accepts and mode 2 reports. "Open %1"
    // gets %2 instead of %1, which both report and mode 0 lets pass.
    QTest::newRow("0: no checking") << 0 << QStringList{};
    QTest::newRow("1: %1 style, as sets") << 1 << QStringList{changed};
    QTest::newRow("2: %s style, in order") << 2 << QStringList{swapped, changed};
}

void TMainTest::checkUsesSelectedMode()
{
    QFETCH(int, mode);
    QFETCH(QStringList, problems);
    const QByteArray original = "msgid \"Copy %1 to %2\"\nmsgstr \"\"\n\nmsgid \"Open %1\"\nmsgstr \"\"\n";
    const QByteArray translated = "msgid \"Copy %1 to %2\"\nmsgstr \"Nach %2: %1 kopieren\"\n\n"
                                  "msgid \"Open %1\"\nmsgstr \"%2 \xc3\xb6"
                                  "ffnen\"\n";
    Control<TKivFilenameEdit>("feOriginal")->SetFilename(WriteCatalogue("default.po", original));
    Control<TKivFilenameEdit>("feTranslated")->SetFilename(WriteCatalogue("de.po", translated));

    // The buttons are numbered like the modes, so the row's number picks both the button and the
    // value expected back.
    QTest::mouseClick(FMain->findChild<QRadioButton*>(QStringLiteral("rgParamCheckItem%1").arg(mode)), Qt::LeftButton);
    QCOMPARE(FMain->ParamCheckMode(), mode);
    QTest::mouseClick(Control<QPushButton>("pbCheck"), Qt::LeftButton);

    // The report is put together as the run should write it: three progress lines, a blank, the
    // problems, a blank and the summary. Mode 0 has no problems, so its two blank lines follow
    // each other; mode 2 ends with "Found 2 issue(s)".
    QStringList lines = {"Loading original...", "Loading translation...", "Checking translation...", ""};
    lines << problems << ""
          << "Finished."
          << (problems.isEmpty() ? QStringLiteral("Check found no problems")
                                 : QStringLiteral("Found %1 issue(s)").arg(problems.size()));
    QCOMPARE(Control<QPlainTextEdit>("reReport")->toPlainText(), lines.join('\n') + '\n');
}

void TMainTest::runReplacesTypedText()
{
    // The pane takes typing; the next run replaces what was typed, and a
    // second run replaces the first one's report rather than adding to it.
    NamePair();
    auto* report = Control<QPlainTextEdit>("reReport");
    report->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(report, QStringLiteral("my notes"));
    QCOMPARE(report->toPlainText(), QStringLiteral("my notes"));
    auto* check = Control<QPushButton>("pbCheck");
    QTest::mouseClick(check, Qt::LeftButton);
    // A mouse click on Check finishes the run before it returns, so the pane is compared at once,
    // without the waiting that the accelerator needs in keyboard().
    QCOMPARE(report->toPlainText(), PairReport);
    QTest::mouseClick(check, Qt::LeftButton);
    QCOMPARE(report->toPlainText(), PairReport);
}

void TMainTest::copyIsPlainText_data()
{
    // The selection, in characters from the start, or from the end where
    // negative; from -1 selects all.
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::newRow("all") << -1 << -1;
    QTest::newRow("within a line") << 2 << 6;
    QTest::newRow("across lines") << 12 << 40;
    QTest::newRow("from the end back") << 60 << 30;
    // The line that the test appends is 44 UTF-16 units long. The selection therefore starts 26
    // units before it, inside the report, and ends 14 units into it, just past the line separator,
    // which is the 13th.
    QTest::newRow("across the report's end and a break within a line") << -70 << -30;
    QTest::newRow("a surrogate pair, the no-break space") << -25 << -2;
}

void TMainTest::copyIsPlainText()
{
    // The copy is the selection as the pane's plain text has it, and nothing
    // else: no HTML nor rich text.
    QFETCH(int, from);
    QFETCH(int, to);
    NamePair();
    QTest::mouseClick(Control<QPushButton>("pbCheck"), Qt::LeftButton);
    auto* pane = Control<QPlainTextEdit>("reReport");
    // Adds what the report itself lacks: a line separator that breaks a line without ending the
    // paragraph, a no-break space and a character that takes two UTF-16 units.
    pane->appendPlainText(QString::fromUtf8("with a break\u2028within, a no-break\u00a0space and \U0001F600"));
    pane->setFocus(Qt::OtherFocusReason);
    if (from == -1) {
        QTest::keyClick(pane, Qt::Key_A, Qt::ControlModifier);
    } else {
        // characterCount includes the paragraph separator that ends every document, so the last
        // cursor position is one less.
        const int length = pane->document()->characterCount() - 1;
        QTextCursor cursor(pane->document());
        cursor.setPosition(from < 0 ? length + from : from);
        // The first position is the anchor and the second moves the cursor, so a selection from 60
        // to 30 runs backwards, as when the user drags towards the start.
        cursor.setPosition(to < 0 ? length + to : to, QTextCursor::KeepAnchor);
        pane->setTextCursor(cursor);
    }
    // Taken through selection() because QTextCursor::selectedText() would give paragraph ends as
    // U+2029 instead of line feeds.
    const QString expected = pane->textCursor().selection().toPlainText();
    QVERIFY(!expected.isEmpty());
    QTest::keyClick(pane, Qt::Key_C, Qt::ControlModifier);
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    QVERIFY(copied);
    // Compares the whole list of formats, so an extra HTML or rich text form fails even when the
    // plain text is right.
    QCOMPARE(copied->formats(), QStringList{QStringLiteral("text/plain")});
    QCOMPARE(copied->text(), expected);
}

void TMainTest::reportShowsLatin1Catalogue_data()
{
    QTest::addColumn<bool>("entries");
    QTest::addColumn<QString>("shown");
    // The euro sign is A4 in Latin-9, the currency sign in Latin-1 and in
    // windows-1252, the reading where no charset is known.
    QTest::newRow("lines") << false << QStringLiteral("\nNo translation found for: msgid \"Grüße €\"\n");
    // The check by entries words its report differently, so this row looks only for the message's
    // text.
    QTest::newRow("entries") << true << QStringLiteral("Grüße €");
}

void TMainTest::reportShowsLatin1Catalogue()
{
    QFETCH(bool, entries);
    QFETCH(QString, shown);
    // The lines hold the catalogue's bytes; the pane reads them in the
    // character set that the original's header declares, as the run read it.
    const QByteArray original = "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=ISO-8859-15\\n\"\n\n"
                                "msgid \"Gr\xfc\xdf"
                                "e \xa4\"\nmsgstr \"\"\n";
    Control<TKivFilenameEdit>("feOriginal")->SetFilename(WriteCatalogue("default.po", original));
    // The translation has no entry for the original's message, so the run must report it and its
    // bytes reach the pane.
    Control<TKivFilenameEdit>("feTranslated")->SetFilename(WriteCatalogue("de.po", TranslatedPo));
    Control<QCheckBox>("cbEntryCheck")->setChecked(entries);
    QTest::mouseClick(Control<QPushButton>("pbCheck"), Qt::LeftButton);
    QVERIFY2(Control<QPlainTextEdit>("reReport")->toPlainText().contains(shown),
             qPrintable(Control<QPlainTextEdit>("reReport")->toPlainText()));
}

void TMainTest::filesDroppedOnReportAreRefused_data()
{
    QTest::addColumn<bool>("files");
    QTest::addColumn<QString>("after");
    // A file manager's drag carries the files' URLs and their text.
    QTest::newRow("files") << true << QStringLiteral("my notes");
    QTest::newRow("text") << false << QStringLiteral("more my notes");
}

void TMainTest::filesDroppedOnReportAreRefused()
{
    QFETCH(bool, files);
    QFETCH(QString, after);
    auto* pane = Control<QPlainTextEdit>("reReport");
    pane->setPlainText(QStringLiteral("my notes"));
    QMimeData data;
    // The text is added along with the URL, so the drop must be refused because of the files and
    // not for want of anything to insert.
    if (files) {
        const QUrl url = QUrl::fromLocalFile(FDir->filePath("de.po"));
        data.setUrls({url});
        data.setText(url.toString());
    } else {
        data.setText(QStringLiteral("more "));
    }
    // A point near the top left corner, before the first letter, which is why dropped text lands
    // in front: "more my notes".
    const QPoint at(2, 2);
    // The events go to the viewport, which is where a scrolling widget receives them, and in the
    // order of a real drag: enter, move, drop.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pane->viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pane->viewport(), &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pane->viewport(), &drop);
    // The drop's own answer is checked as well as the text, because the source of a drag learns
    // from it whether its data was taken.
    QCOMPARE(drop.isAccepted(), !files);
    QCOMPARE(pane->toPlainText(), after);
}

void TMainTest::failedLoadsAreReported()
{
    // File names go to the run exactly as typed, blanks included.
    QTest::keyClicks(Edit("feOriginal"), FDir->filePath("none.po"));
    // The name is one blank, so the last line expected is "Unable to load: " plus that blank, two
    // in a row. A trimmed name would leave only one. The second file is tried although the first
    // has failed, and no check follows.
    QTest::keyClicks(Edit("feTranslated"), QStringLiteral(" "));
    QTest::keyClick(Edit("feTranslated"), Qt::Key_Return);
    QCOMPARE(Control<QPlainTextEdit>("reReport")->toPlainText(),
             QStringLiteral("Loading original...\nUnable to load: %1\nLoading translation...\nUnable to load:  \n")
                 .arg(FDir->filePath("none.po")));
}

void TMainTest::closingEndsProgram_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Close") << "Close";
    QTest::newRow("Esc") << "Esc";
    QTest::newRow("the window's close box") << "close box";
}

void TMainTest::closingEndsProgram()
{
    QFETCH(QString, how);
    // The rest of the test depends on this setting: without it the message loop would not end when
    // the window closes.
    QVERIFY(QApplication::quitOnLastWindowClosed());
    QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
    // Even with a report on screen, nothing is asked.
    NamePair();
    QTest::mouseClick(Control<QPushButton>("pbCheck"), Qt::LeftButton);

    // Closing is done from inside the message loop, which must then end by
    // itself; a loop still running after a while ends with 99.
    QTimer::singleShot(0, FMain.get(), [&] {
        if (how == "Close")
            QTest::mouseClick(Control<QPushButton>("pbClose"), Qt::LeftButton);
        else if (how == "Esc")
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        else
            FMain->windowHandle()->close();
    });
    QTimer hang;
    hang.setSingleShot(true);
    // Turns a window that fails to close into a failed comparison, 99 against 0, instead of a test
    // that never ends.
    connect(&hang, &QTimer::timeout, [] { QApplication::exit(99); });
    hang.start(10000);
    QCOMPARE(QApplication::exec(), 0);

    QVERIFY(!FMain->isVisible());
    QCOMPARE(lastClosed.count(), 1);
}

void TMainTest::failedRunKeepsItsLines()
{
    // A run that fails after some lines: the lines reach the pane before the
    // error box shows, and the program goes on.
    auto* pane = Control<QPlainTextEdit>("reReport");
    pane->setPlainText(QStringLiteral("old report"));
    QString paneAtBox;
    // The pane is copied at the moment the box shows, because text that arrived only after the box
    // would look the same at the end of the test.
    TBoxWatcher box([&] { paneAtBox = pane->toPlainText(); });
    KivGuard([&] {
        // The report lives inside the guarded call, so the exception destroys it on the way out,
        // before KivGuard can deal with the error. That order lets the pane hold both lines when
        // the box appears.
        TPaneReport report(*pane);
        report.Clear();
        report.Append("Loading original...");
        report.Append("Ca\xc3\xb1"
                      "on");
        throw std::out_of_range("List index out of bounds (4)");
    });
    QCOMPARE(box.Shown, 1);
    QCOMPARE(box.Text, QStringLiteral("List index out of bounds (4)"));
    QCOMPARE(paneAtBox, QString::fromUtf8("Loading original...\nCa\xc3\xb1on\n"));

    // An ordinary run after the failure gives its usual report, and the count of boxes stays at
    // one.
    NamePair();
    QTest::mouseClick(Control<QPushButton>("pbCheck"), Qt::LeftButton);
    QCOMPARE(pane->toPlainText(), PairReport);
    QCOMPARE(box.Shown, 1);
}

void TMainTest::failedLongRunShowsItsLinesAsItGoes()
{
    // Lines reach the pane in pieces while the run goes, so that an error
    // (out of memory above all) finds all but the last piece shown, and the
    // box finds every line.
    auto* pane = Control<QPlainTextEdit>("reReport");
    std::string expected;
    // Grows to at least three times the flush size, so that several pieces must reach the pane
    // before the error. The numbers make each line different, so a lost or repeated line shows up
    // in the comparison.
    for (int i = 0; expected.size() < 3 * TPaneReport::FlushFrom; ++i)
        expected += "No translation found for: msgid \"entry " + std::to_string(i) + "\"\n";
    QString paneAtBox;
    TBoxWatcher box([&] { paneAtBox = pane->toPlainText(); });
    QString paneBeforeError;
    KivGuard([&] {
        TPaneReport report(*pane);
        report.Clear();
        // Hands the lines over without their line feeds, which Append puts back. The text ends
        // with a line feed, so find always succeeds and the loop stops exactly at the end.
        for (std::size_t at = 0; at < expected.size();) {
            const std::size_t end = expected.find('\n', at);
            report.Append(std::string_view(expected).substr(at, end - at));
            at = end + 1;
        }
        // Read while the report still exists, so the last piece may still be waiting in it.
        paneBeforeError = pane->toPlainText();
        throw std::bad_alloc();
    });
    const QByteArray shown = paneBeforeError.toUtf8();
    // What is missing must be smaller than one flush size. With the comparison below, which needs
    // the shown part to be an exact beginning of the whole, this allows a late last piece but no
    // gap and no change of order.
    QVERIFY(static_cast<std::size_t>(shown.size()) + TPaneReport::FlushFrom > expected.size());
    QVERIFY(expected.compare(0, static_cast<std::size_t>(shown.size()), shown.constData(),
                             static_cast<std::size_t>(shown.size()))
            == 0);
    QCOMPARE(box.Shown, 1);
    // By the time the box shows, the waiting piece has been added too, even though the error was a
    // lack of memory.
    QCOMPARE(paneAtBox, QString::fromStdString(expected));
}

// Supplies main() with a QApplication and runs the slots. The moc output is included below because
// the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TMainTest)
#include "MainTest.moc"
