// How report lines that hold catalogue text in another character set than
// UTF-8 are shown.

#include "ReportText.h"

#include <QTest>

class TReportTextTest : public QObject
{
    Q_OBJECT

private slots:
    void lineText_data();
    void lineText();
};

void TReportTextTest::lineText_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QString>("shown");

    const QString missingGreeting = QStringLiteral("No translation found for: msgid \"Grüße\"");
    QTest::newRow("UTF-8, whatever the header says")
        << QByteArray("No translation found for: msgid \"Gr\xc3\xbc\xc3\x9f"
                      "e\"")
        << QByteArray("ISO-8859-1") << missingGreeting;
    QTest::newRow("Latin-1 catalogue") << QByteArray("No translation found for: msgid \"Gr\xfc\xdf"
                                                     "e\"")
                                       << QByteArray("ISO-8859-1") << missingGreeting;
    QTest::newRow("translated message, Latin-1 catalogue")
        << QByteArray("Keine \xc3\x9c"
                      "bersetzung gefunden f\xc3\xbcr: msgid \"Gr\xfc\xdf"
                      "e\"")
        << QByteArray("iso-8859-1") << QStringLiteral("Keine Übersetzung gefunden für: msgid \"Grüße\"");
    QTest::newRow("KOI8-R") << QByteArray("msgid \"\xf0\xd2\xc9\xd7\xc5\xd4\"") << QByteArray("KOI8-R")
                            << QStringLiteral("msgid \"Привет\"");
    QTest::newRow("Shift_JIS") << QByteArray("msgid \"\x83\x65\x83\x58\x83\x67\"") << QByteArray("Shift_JIS")
                               << QStringLiteral("msgid \"テスト\"");
    // Byte for byte as windows-1252, its holes as Latin-1: nothing is lost.
    QTest::newRow("no charset") << QByteArray("msgid \"Gr\xfc\xdf"
                                              "e \x80 \x81\"")
                                << QByteArray() << QStringLiteral("msgid \"Grüße € \u0081\"");
    QTest::newRow("template placeholder")
        << QByteArray("msgid \"\xe9t\xe9\"") << QByteArray("CHARSET") << QStringLiteral("msgid \"été\"");
    QTest::newRow("unknown charset") << QByteArray("msgid \"\xe9t\xe9\"") << QByteArray("x-no-such-set")
                                     << QStringLiteral("msgid \"été\"");
    QTest::newRow("not valid in the declared charset")
        << QByteArray("msgid \"\x83\"") << QByteArray("Shift_JIS") << QStringLiteral("msgid \"\u0192\"");
    QTest::newRow("declared UTF-8 but not")
        << QByteArray("msgid \"\xe9t\xe9\"") << QByteArray("UTF-8") << QStringLiteral("msgid \"été\"");
    QTest::newRow("truncated UTF-8 sequence") << QByteArray("a\xc3") << QByteArray() << QStringLiteral("aÃ");
    QTest::newRow("UTF-8 surrogate bytes") << QByteArray("\xed\xa0\x80") << QByteArray() << QStringLiteral("í\u00a0€");
}

void TReportTextTest::lineText()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, charset);
    QFETCH(QString, shown);
    QCOMPARE(ReportLineText(line.toStdString(), charset.toStdString()), shown);
}

QTEST_GUILESS_MAIN(TReportTextTest)
#include "ReportTextTest.moc"
