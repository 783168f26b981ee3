// A check in the window of a path that is no catalogue file (a FIFO without
// a writer, a folder): it ends with "Unable to load" at once, shows no error
// box, and the window goes on working. A translation that another process
// rewrites during the check ends it with the error box, not with a report.

#include "Main_F.h"

#include "BoxWatcher.h"

#include "KivFilenameEdit_U.h"

#include "TestSeams.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class THostileWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void unloadablePathEndsTheCheck_data();
    void unloadablePathEndsTheCheck();
    void aTranslationRewrittenDuringTheCheckGivesTheErrorBox();

private:
    TKivFilenameEdit* Field(TMain& main, const char* name) { return main.findChild<TKivFilenameEdit*>(name); }

    std::unique_ptr<QTemporaryDir> FDir;
    QString FGood;
};

void THostileWindowTest::initTestCase()
{
    SetupApplication();
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    FGood = FDir->filePath("good.po");
    QFile good(FGood);
    QVERIFY(good.open(QIODevice::WriteOnly));
    good.write("msgid \"Close\"\nmsgstr \"Schlie\xc3\x9f"
               "en\"\n");
    good.close();
    QVERIFY(::mkfifo(QFile::encodeName(FDir->filePath("fifo.po")).constData(), 0600) == 0);
    QVERIFY(QDir(FDir->path()).mkdir("folder.po"));
}

void THostileWindowTest::unloadablePathEndsTheCheck_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("asOriginal");
    QTest::newRow("FIFO as the original") << "fifo.po" << true;
    QTest::newRow("FIFO as the translation") << "fifo.po" << false;
    QTest::newRow("folder as the original") << "folder.po" << true;
    QTest::newRow("folder as the translation") << "folder.po" << false;
}

void THostileWindowTest::unloadablePathEndsTheCheck()
{
    QFETCH(QString, name);
    QFETCH(bool, asOriginal);
    const QString path = FDir->filePath(name);
    TBoxWatcher box;
    TMain main;
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    auto* pane = main.findChild<QPlainTextEdit*>("reReport");
    auto* check = main.findChild<QPushButton*>("pbCheck");
    QVERIFY(pane && check);

    Field(main, "feOriginal")->SetFilename(asOriginal ? path : FGood);
    Field(main, "feTranslated")->SetFilename(asOriginal ? FGood : path);
    QTest::mouseClick(check, Qt::LeftButton);
    const QString unable = "Unable to load: " + path + '\n';
    QCOMPARE(pane->toPlainText(),
             asOriginal ? "Loading original...\n" + unable + "Loading translation...\n"
                        : "Loading original...\nLoading translation...\n" + unable);

    // Still usable: the next check, of a good pair, gives its report.
    Field(main, "feOriginal")->SetFilename(FGood);
    Field(main, "feTranslated")->SetFilename(FGood);
    QVERIFY(check->isEnabled());
    QTest::mouseClick(check, Qt::LeftButton);
    QCOMPARE(pane->toPlainText(),
             QStringLiteral("Loading original...\nLoading translation...\nChecking "
                            "translation...\n\n\nFinished.\nCheck found no problems\n"));
    QCOMPARE(box.Shown, 0);
}

namespace {

// The translation the seam rewrites, in place, once.
QByteArray rewritten;
bool rewrote = false;

void rewriteOnce(std::string_view)
{
    if (std::exchange(rewrote, true))
        return;
    const int fd = ::open(rewritten.constData(), O_WRONLY);
    if (fd < 0)
        return;
    const char text[] = "msgid \"Closed\"\nmsgstr \"Zu\"\n";
    if (::pwrite(fd, text, sizeof text - 1, 0) < 0)
        rewrote = false;
    ::close(fd);
}

} // namespace

void THostileWindowTest::aTranslationRewrittenDuringTheCheckGivesTheErrorBox()
{
    const QString path = FDir->filePath("rewritten.po");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("msgid \"Close\"\nmsgstr \"Schlie\xc3\x9f"
               "en\"\n");
    file.close();
    // Far back in time, so that the rewrite moves the modification time
    // whatever the clock's tick.
    const timespec times[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);
    rewritten = QFile::encodeName(path);
    rewrote = false;
    TTestSeams seams;
    seams.BeforeLookUp = rewriteOnce;

    TBoxWatcher box;
    TMain main;
    main.SetCheckSeams(&seams);
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    auto* pane = main.findChild<QPlainTextEdit*>("reReport");
    auto* check = main.findChild<QPushButton*>("pbCheck");
    QVERIFY(pane && check);
    Field(main, "feOriginal")->SetFilename(FGood);
    Field(main, "feTranslated")->SetFilename(path);
    QTest::mouseClick(check, Qt::LeftButton);
    QTRY_COMPARE(box.Shown, 1);
    QVERIFY(rewrote);
    QCOMPARE(box.Text, "Cannot check file \"" + path + "\". The file changed while it was read.");
    QVERIFY2(!pane->toPlainText().contains("for:"), qPrintable(pane->toPlainText()));
    QVERIFY(check->isEnabled());
}

QTEST_MAIN(THostileWindowTest)
#include "HostileWindowTest.moc"
