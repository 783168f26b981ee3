// The application's error box: its text rule and the box itself, for errors
// that escape a guarded handler.

#include "BoxWatcher.h"

#include "KivErrors.h"

#include <QApplication>

#include <QTest>

#include <stdexcept>
#include <string>

class TErrorBoxTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void boxText_data();
    void boxText();
    void escapedErrorShowsBox_data();
    void escapedErrorShowsBox();
};

void TErrorBoxTest::initTestCase()
{
    QApplication::setApplicationDisplayName(QStringLiteral("Kiv Test"));
    KivUseErrorBox();
}

void TErrorBoxTest::boxText_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("shown");
    QTest::newRow("empty") << QByteArray("") << QByteArray("");
    QTest::newRow("letter") << QByteArray("Disk full") << QByteArray("Disk full.");
    QTest::newRow("digit") << QByteArray("Error 5") << QByteArray("Error 5.");
    QTest::newRow("closing parenthesis") << QByteArray("Out of range (5)") << QByteArray("Out of range (5)");
    QTest::newRow("full stop") << QByteArray("Done.") << QByteArray("Done.");
    QTest::newRow("'-' sorts before '.'") << QByteArray("a-") << QByteArray("a-");
    QTest::newRow("'/' sorts after '.'") << QByteArray("path /") << QByteArray("path /.");
    QTest::newRow("blank") << QByteArray("Failed ") << QByteArray("Failed ");
    // A byte above 127 (here the end of a UTF-8 letter) sorts after '.'.
    QTest::newRow("byte above 127") << QByteArray("Caf\xc3\xa9") << QByteArray("Caf\xc3\xa9.");
}

void TErrorBoxTest::boxText()
{
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, shown);
    QCOMPARE(QByteArray::fromStdString(KivErrorBoxText(message.toStdString())), shown);
}

void TErrorBoxTest::escapedErrorShowsBox_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");
    QTest::newRow("full stop added") << "Cannot read the file"
                                     << "Cannot read the file.";
    QTest::newRow("no full stop after a parenthesis") << "List index out of bounds (7)"
                                                      << "List index out of bounds (7)";
}

void TErrorBoxTest::escapedErrorShowsBox()
{
    QFETCH(QString, message);
    QFETCH(QString, text);
    // The box is up while the guard runs, and the guard returns once it is
    // closed: the program goes on after the failed handler.
    bool guardReturned = false;
    bool shownInGuard = false;
    TBoxWatcher box([&] { shownInGuard = !guardReturned; });
    KivGuard([&] { throw std::runtime_error(message.toStdString()); });
    guardReturned = true;
    QCOMPARE(box.Shown, 1);
    QVERIFY(shownInGuard);
    QCOMPARE(box.Text, text);
    QCOMPARE(box.Title, QStringLiteral("Kiv Test"));
    QCOMPARE(box.Icon, QMessageBox::Critical);
    QCOMPARE(box.Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box.ButtonCount, 1);
}

QTEST_MAIN(TErrorBoxTest)
#include "KivErrorsTest.moc"
