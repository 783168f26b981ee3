// The entry check in the window, and the place of each finding: the choice
// on and off, the place view opened by mouse, by key and by the context
// menu, and the report's end in sight after a run.

#include "Main_F.h"
#include "PlaceView.h"

#include "KivFilenameEdit_U.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <memory>

namespace {

// A pair with one problem of each kind the entry check knows, two of which
// the line check sees too: an untranslated entry, a fuzzy one, a lost
// context, plural forms without a Plural-Forms header, parameters that
// differ and a missing entry.
const QByteArray OriginalPo = "msgid \"\"\n"                                     // 1
                              "msgstr \"\"\n"                                    // 2
                              "\"Content-Type: text/plain; charset=UTF-8\\n\"\n" // 3
                              "\n"
                              "msgid \"Open\"\n" // 5
                              "msgstr \"\"\n"
                              "\n"
                              "msgid \"Save %s\"\n" // 8
                              "msgstr \"\"\n"
                              "\n"
                              "msgctxt \"menu\"\n" // 11
                              "msgid \"Quit\"\n"
                              "msgstr \"\"\n"
                              "\n"
                              "msgid \"%d file\"\n" // 15
                              "msgid_plural \"%d files\"\n"
                              "msgstr[0] \"\"\n"
                              "msgstr[1] \"\"\n"
                              "\n"
                              "msgid \"Copy %1\"\n" // 20
                              "msgstr \"\"\n"
                              "\n"
                              "msgid \"Missing\"\n" // 23
                              "msgstr \"\"\n";
const QByteArray TranslatedPo = "msgid \"\"\n"                                     // 1
                                "msgstr \"\"\n"                                    // 2
                                "\"Content-Type: text/plain; charset=UTF-8\\n\"\n" // 3
                                "\n"
                                "msgid \"Open\"\n" // 5
                                "msgstr \"\"\n"
                                "\n"
                                "#, fuzzy\n" // 8
                                "msgid \"Save %s\"\n"
                                "msgstr \"%s speichern\"\n"
                                "\n"
                                "msgid \"Quit\"\n" // 12
                                "msgstr \"Beenden\"\n"
                                "\n"
                                "msgid \"%d file\"\n" // 15
                                "msgid_plural \"%d files\"\n"
                                "msgstr[0] \"%d Datei\"\n"
                                "msgstr[1] \"%d Dateien\"\n"
                                "\n"
                                "msgid \"Copy %1\"\n" // 20
                                "msgstr \"Kopieren\"\n";

// The report's first finding's line (from 0).
constexpr int FirstFinding = 4;

} // namespace

class TReportPlacesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void entryChoice_data();
    void entryChoice();
    void placeOpens_data();
    void placeOpens();
    void lineWithoutPlaceOpensNothing();
    void placeViewClosesOnEsc();
    void summaryInSight();

private:
    QString Write(const QString& name, const QByteArray& content);
    // Names the pair, sets the entry check and runs the check.
    void RunPair(bool entries);
    // Opens the place of the report's line as the user asks: by
    // "double-click", "Ctrl+Enter" or "menu".
    void AskForPlace(int line, const QString& how);

    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TMain> FMain;
    QString FOriginal;
    QString FTranslated;
};

void TReportPlacesTest::initTestCase()
{
    SetupApplication();
}

void TReportPlacesTest::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    FOriginal = Write("default.po", OriginalPo);
    FTranslated = Write("de.po", TranslatedPo);
    FMain = std::make_unique<TMain>();
    FMain->show();
    QVERIFY(QTest::qWaitForWindowActive(FMain.get()));
}

void TReportPlacesTest::cleanup()
{
    FMain.reset();
    FDir.reset();
}

QString TReportPlacesTest::Write(const QString& name, const QByteArray& content)
{
    const QString path = FDir->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void TReportPlacesTest::RunPair(bool entries)
{
    FMain->feOriginal->SetFilename(FOriginal);
    FMain->feTranslated->SetFilename(FTranslated);
    if (FMain->cbEntryCheck->isChecked() != entries)
        QTest::mouseClick(FMain->cbEntryCheck, Qt::LeftButton, {}, QPoint(4, FMain->cbEntryCheck->height() / 2));
    QCOMPARE(FMain->cbEntryCheck->isChecked(), entries);
    QTest::mouseClick(FMain->pbCheck, Qt::LeftButton);
}

void TReportPlacesTest::AskForPlace(int line, const QString& how)
{
    QPlainTextEdit* pane = FMain->reReport;
    const QTextBlock block = pane->document()->findBlockByNumber(line);
    QVERIFY(block.isValid());
    QTextCursor cursor(block);
    pane->setTextCursor(cursor);
    pane->ensureCursorVisible();
    const QPoint at = pane->cursorRect(cursor).center() + QPoint(2, 0);
    if (how == "double-click") {
        QTest::mouseDClick(pane->viewport(), Qt::LeftButton, {}, at);
    } else if (how == "Ctrl+Enter") {
        pane->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(pane, Qt::Key_Return, Qt::ControlModifier);
    } else {
        bool triggered = false;
        QTimer::singleShot(0, this, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            auto* show = menu->findChild<QAction*>(QStringLiteral("actShowPlace"));
            if (show && show->isEnabled()) {
                triggered = true;
                show->trigger();
            }
            menu->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, pane->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(pane->viewport(), &event);
        QVERIFY(triggered);
    }
}

void TReportPlacesTest::entryChoice_data()
{
    QTest::addColumn<bool>("entries");
    QTest::addColumn<bool>("translationMissing");
    QTest::addColumn<QString>("report"); // %1 the original, %2 the translation

    QTest::newRow("off: the line check's report") << false << false
                                                  << "Loading original...\n"
                                                     "Loading translation...\n"
                                                     "Checking translation...\n"
                                                     "\n"
                                                     "Parameters different for: msgid \"Copy %1\"\n"
                                                     "No translation found for: msgid \"Missing\"\n"
                                                     "\n"
                                                     "Finished.\n"
                                                     "Found 2 issue(s)\n";
    QTest::newRow("on: each entry finding with its place")
        << true << false
        << "Loading original...\n"
           "Loading translation...\n"
           "Checking translation...\n"
           "\n"
           "The catalogue has plural forms, but its header gives no \"Plural-Forms: nplurals=...; plural=...;\" "
           "(%2:2)\n"
           "Not translated: msgid \"Open\" (%2:6)\n"
           "Fuzzy translation, not used at run time, for: msgid \"Save %s\" (%2:9)\n"
           "No translation found for: msgctxt \"menu\" msgid \"Quit\" (%1:12)\n"
           "Parameters different for: msgid \"Copy %1\" (%2:21)\n"
           "No translation found for: msgid \"Missing\" (%1:23)\n"
           "\n"
           "Finished.\n"
           "Found 6 issue(s)\n";
    QTest::newRow("off: a failed load, bare") << false << true
                                              << "Loading original...\n"
                                                 "Loading translation...\n"
                                                 "Unable to load: %2\n";
    QTest::newRow("on: a failed load, with the reason") << true << true
                                                        << "Loading original...\n"
                                                           "Loading translation...\n"
                                                           "Unable to load: %2 (No such file or directory)\n";
}

void TReportPlacesTest::entryChoice()
{
    QFETCH(bool, entries);
    QFETCH(bool, translationMissing);
    QFETCH(QString, report);
    // Off at start.
    QVERIFY(!FMain->cbEntryCheck->isChecked());
    if (translationMissing)
        FTranslated = FDir->filePath("none.po");
    RunPair(entries);
    // Filled in one at a time: the report holds "%1" of its own.
    const QString expected = QString(report)
                                 .replace(QStringLiteral("(%1:"), '(' + FOriginal + ':')
                                 .replace(QStringLiteral("%2"), FTranslated);
    QCOMPARE(FMain->reReport->toPlainText(), expected);
}

void TReportPlacesTest::placeOpens_data()
{
    QTest::addColumn<bool>("entries");
    QTest::addColumn<int>("finding"); // from 0
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("inOriginal");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("first"); // the marked entry's lines
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("otherLine"); // 0: no matching entry

    // The line check's findings: parameters different (the translation's
    // line after the identifier) and missing (the original's identifier).
    QTest::newRow("line check, double-click") << false << 0 << "double-click" << false << 21 << 20 << 21 << 20;
    QTest::newRow("line check, Ctrl+Enter") << false << 1 << "Ctrl+Enter" << true << 23 << 23 << 24 << 0;
    QTest::newRow("line check, menu") << false << 0 << "menu" << false << 21 << 20 << 21 << 20;
    // The entry check's: the fuzzy entry (its mark above the msgid), and the
    // lost context, whose identifier the translation has without it.
    QTest::newRow("entries, double-click") << true << 2 << "double-click" << false << 9 << 8 << 10 << 8;
    QTest::newRow("entries, Ctrl+Enter") << true << 3 << "Ctrl+Enter" << true << 12 << 11 << 13 << 12;
    QTest::newRow("entries, menu: the header") << true << 0 << "menu" << false << 2 << 1 << 3 << 1;
}

void TReportPlacesTest::placeOpens()
{
    QFETCH(bool, entries);
    QFETCH(int, finding);
    QFETCH(QString, how);
    QFETCH(bool, inOriginal);
    QFETCH(int, line);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(int, otherLine);
    RunPair(entries);
    const QString reportBefore = FMain->reReport->toPlainText();
    AskForPlace(FirstFinding + finding, how);

    TPlaceView* view = FMain->PlaceView();
    QVERIFY(view);
    QVERIFY(view->isVisible());
    QVERIFY(!view->isModal());
    const QString file = inOriginal ? FOriginal : FTranslated;
    const QString other = inOriginal ? FTranslated : FOriginal;
    QCOMPARE(view->lbPlace->text(), file + ':' + QString::number(line));
    QVERIFY(view->edPlace->isReadOnly());
    QCOMPARE(view->edPlace->document()->blockCount(), (inOriginal ? OriginalPo : TranslatedPo).count('\n'));
    QCOMPARE(view->edPlace->textCursor().blockNumber(), line - 1);
    const auto marks = view->edPlace->extraSelections();
    QCOMPARE(marks.size(), last - first + 1);
    QCOMPARE(marks.first().cursor.blockNumber(), first - 1);
    QCOMPARE(marks.last().cursor.blockNumber(), last - 1);
    if (otherLine > 0) {
        QCOMPARE(view->lbOther->text(), other + ':' + QString::number(otherLine));
        QCOMPARE(view->edOther->textCursor().blockNumber(), otherLine - 1);
        QVERIFY(!view->edOther->extraSelections().isEmpty());
    } else {
        QCOMPARE(view->lbOther->text(), other);
        QCOMPARE(view->edOther->toPlainText(), QStringLiteral("No matching entry in this catalogue."));
    }
    // The report stays as it was; the main window goes on taking input.
    QCOMPARE(FMain->reReport->toPlainText(), reportBefore);
    QVERIFY(FMain->isEnabled());
}

void TReportPlacesTest::lineWithoutPlaceOpensNothing()
{
    // Enter starts a new line, in a finding's line too; Ctrl+Enter and a
    // double-click on a line without a place open nothing.
    RunPair(true);
    AskForPlace(FirstFinding - 2, QStringLiteral("Ctrl+Enter"));
    AskForPlace(1, QStringLiteral("double-click"));
    QVERIFY(!FMain->PlaceView());
    QPlainTextEdit* pane = FMain->reReport;
    const int blocks = pane->document()->blockCount();
    pane->setTextCursor(QTextCursor(pane->document()->findBlockByNumber(FirstFinding)));
    QTest::keyClick(pane, Qt::Key_Return);
    QCOMPARE(pane->document()->blockCount(), blocks + 1);
    QVERIFY(!FMain->PlaceView());
}

void TReportPlacesTest::placeViewClosesOnEsc()
{
    RunPair(true);
    AskForPlace(FirstFinding + 1, QStringLiteral("Ctrl+Enter"));
    TPlaceView* view = FMain->PlaceView();
    QVERIFY(view && view->isVisible());
    // The view takes the keyboard.
    QVERIFY(QTest::qWaitFor([&] { return QApplication::focusWidget() == view->edPlace; }));
    QTest::keyClick(view->edPlace, Qt::Key_Escape);
    QVERIFY(!view->isVisible());
    // The main window stays.
    QVERIFY(FMain->isVisible());
}

void TReportPlacesTest::summaryInSight()
{
    // A report much longer than the pane ends with its summary in view.
    QByteArray original;
    for (int i = 0; i < 500; ++i)
        original += "msgid \"entry " + QByteArray::number(i) + "\"\nmsgstr \"\"\n\n";
    FOriginal = Write("long.po", original);
    RunPair(false);
    QPlainTextEdit* pane = FMain->reReport;
    QScrollBar* bar = pane->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());
    const QTextBlock summary = pane->document()->findBlockByNumber(pane->document()->blockCount() - 2);
    QCOMPARE(summary.text(), QStringLiteral("Found 500 issue(s)"));
    QVERIFY(pane->viewport()->rect().contains(pane->cursorRect(QTextCursor(summary))));
}

QTEST_MAIN(TReportPlacesTest)
#include "ReportPlacesTest.moc"
