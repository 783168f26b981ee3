// The main window in German, with the catalogue of the build tree: every
// caption translated, the layout grown to fit them with nothing clipped or
// overlapping, Qt's own buttons translated, a check run reporting in German.

#include "Main_F.h"

#include "KivErrors.h"
#include "KivFilenameEdit_U.h"
#include "KivForms.h"
#include "KivTranslate.h"
#include "WindowLayout.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

class TGermanWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void captionsAreGerman();
    void nothingClippedOrOverlapping_data();
    void nothingClippedOrOverlapping();
    void qtTextsAreGerman();
    void checkReportsInGerman();
    void entryCheckInGerman();
    void otherTextsOfTheLayerAreGerman();

private:
    std::unique_ptr<TMain> FMain;
};

void TGermanWindowTest::initTestCase()
{
    ::unsetenv("LANGUAGE");
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    ::setenv("LANG", "de_DE.UTF-8", 1);
    QVERIFY2(std::setlocale(LC_ALL, "de_DE.UTF-8"),
             "the locale de_DE.UTF-8 is missing: generate it (tools/dev test does)");
    QCOMPARE(KivSetupUITranslation(POLYVET_BUILD_LOCALEDIR), QStringLiteral("de"));
    SetupApplication();
}

void TGermanWindowTest::init()
{
    FMain = std::make_unique<TMain>();
    FMain->show();
    QVERIFY(QTest::qWaitForWindowExposed(FMain.get()));
}

void TGermanWindowTest::cleanup()
{
    FMain.reset();
}

void TGermanWindowTest::captionsAreGerman()
{
    // The title is the application's name, in every language.
    QCOMPARE(FMain->windowTitle(), QStringLiteral("Polyvet"));
    QCOMPARE(FMain->Label3->text(),
             QStringLiteral("Geben Sie an, wo die unübersetzte Originaldatei „default.po“ "
                            "und die übersetzte Fassung liegen, und klicken Sie auf „Prüfen“"));
    QCOMPARE(FMain->Label1->text(), QStringLiteral("&Englisches Original:"));
    QCOMPARE(FMain->Label2->text(), QStringLiteral("Über&setzung:"));
    QCOMPARE(FMain->rgParamCheck->title(), QStringLiteral("Parameterprüfung"));
    const auto items = FMain->rgParamCheck->findChildren<QRadioButton*>();
    QCOMPARE(items.size(), 3);
    QCOMPARE(items[0]->text(), QStringLiteral("Keine Parameterprüfung"));
    QCOMPARE(items[1]->text(), QStringLiteral("Parameter im Stil %1, %2 prüfen"));
    QCOMPARE(items[2]->text(), QStringLiteral("Parameter im Stil %s, %d prüfen"));
    QCOMPARE(FMain->cbEntryCheck->accessibleName(),
             QStringLiteral("Als gettext-Einträge prüfen: Kontexte, Pluralformen, unscharfe und unübersetzte "
                            "Einträge, Formate nach Flag"));
    QCOMPARE(FMain->cbEntryCheck->text().replace(u'\n', u' '),
             QStringLiteral("Als &gettext-Einträge prüfen: Kontexte, Pluralformen, unscharfe und unübersetzte "
                            "Einträge, Formate nach Flag"));
    QCOMPARE(FMain->pbCheck->text(), QStringLiteral("&Prüfen"));
    QCOMPARE(FMain->pbClose->text(), QStringLiteral("Schließen"));
    for (TKivFilenameEdit* field : {FMain->feOriginal, FMain->feTranslated})
        QCOMPARE(field->Filter(), QStringLiteral("Übersetzungsdateien (*.po)|*.po|Alle Dateien|*.*"));
    // Names for assistive tools follow the translated captions.
    QCOMPARE(FMain->feOriginal->pbBrowse()->toolTip(), QStringLiteral("Durchsuchen …"));
    QCOMPARE(FMain->feOriginal->edFilename()->accessibleName(), QStringLiteral("Englisches Original"));
    QCOMPARE(FMain->feOriginal->pbBrowse()->accessibleName(), QStringLiteral("Durchsuchen: Englisches Original"));
    QCOMPARE(FMain->reReport->accessibleName(), QStringLiteral("Bericht"));
    // The accelerators moved with the captions.
    QTest::keyClick(FMain.get(), Qt::Key_S, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), FMain->feTranslated->edFilename());
}

void TGermanWindowTest::nothingClippedOrOverlapping_data()
{
    QTest::addColumn<int>("wider");
    QTest::newRow("as shown") << 0;
    QTest::newRow("widened") << 100;
}

void TGermanWindowTest::nothingClippedOrOverlapping()
{
    QFETCH(int, wider);
    FMain->resize(FMain->width() + wider, FMain->height());
    QTest::qWait(0);

    QCOMPARE(CaptionFault(*FMain), QString());
    QCOMPARE(OverlapFault(*FMain), QString());
}

void TGermanWindowTest::qtTextsAreGerman()
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Polyvet"), QStringLiteral("?"),
                    QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("Abbrechen"));
}

void TGermanWindowTest::checkReportsInGerman()
{
    FMain->feOriginal->SetFilename(QStringLiteral(POLYVET_EXAMPLES "/default.po"));
    FMain->feTranslated->SetFilename(QStringLiteral(POLYVET_EXAMPLES "/de.po"));
    QTest::mouseClick(FMain->pbCheck, Qt::LeftButton);
    QCOMPARE(FMain->reReport->toPlainText(),
             QStringLiteral("Original wird geladen …\n"
                            "Übersetzung wird geladen …\n"
                            "Übersetzung wird geprüft …\n"
                            "\n"
                            "Parameter weichen ab bei: msgid \"Saved %s (%d bytes)\"\n"
                            "Keine Übersetzung gefunden für: msgid \"Quit\"\n"
                            "\n"
                            "Fertig.\n"
                            "2 Probleme gefunden\n"));
}

void TGermanWindowTest::entryCheckInGerman()
{
    // The entry check's findings and why a catalogue did not load, in
    // German, each finding with its place.
    const QString original = QStringLiteral(POLYVET_EXAMPLES "/default.po");
    const QString translated = QStringLiteral(POLYVET_EXAMPLES "/de.po");
    FMain->feOriginal->SetFilename(original);
    FMain->feTranslated->SetFilename(translated);
    FMain->cbEntryCheck->setChecked(true);
    QTest::mouseClick(FMain->pbCheck, Qt::LeftButton);
    QCOMPARE(FMain->reReport->toPlainText(),
             QStringLiteral("Original wird geladen …\n"
                            "Übersetzung wird geladen …\n"
                            "Übersetzung wird geprüft …\n"
                            "\n"
                            "Der Katalog hat Pluralformen, aber sein Kopfeintrag kein „Plural-Forms: "
                            "nplurals=...; plural=...;“ (%2:3)\n"
                            "Parameter weichen ab bei: msgid \"Saved %s (%d bytes)\" (%2:20)\n"
                            "Keine Übersetzung gefunden für: msgid \"Quit\" (%1:26)\n"
                            "\n"
                            "Fertig.\n"
                            "3 Probleme gefunden\n")
                 .replace(QStringLiteral("%1:"), original + u':')
                 .replace(QStringLiteral("%2:"), translated + u':'));

    const QString missing = QStringLiteral(POLYVET_EXAMPLES "/none.po");
    FMain->feTranslated->SetFilename(missing);
    QTest::mouseClick(FMain->pbCheck, Qt::LeftButton);
    QCOMPARE(FMain->reReport->toPlainText(),
             QStringLiteral("Original wird geladen …\n"
                            "Übersetzung wird geladen …\n"
                            "Laden nicht möglich: %1 (%2)\n")
                 .arg(missing, QString::fromLocal8Bit(std::strerror(ENOENT))));
}

void TGermanWindowTest::otherTextsOfTheLayerAreGerman()
{
    QCOMPARE(QString::fromStdString(KivExceptionMessage(std::make_exception_ptr(std::bad_alloc()))),
             QStringLiteral("Speicher erschöpft"));

    // Tooltips and accessible names pass through the layer with the captions.
    QWidget form;
    auto* button = new QPushButton(QStringLiteral("Close"), &form);
    button->setToolTip(QStringLiteral("Close"));
    button->setAccessibleName(QStringLiteral("Close"));
    button->setAccessibleDescription(QStringLiteral("Parameters check"));
    auto* untranslated = new QLabel(QStringLiteral("No such message"), &form);
    KivTranslateForm(&form);
    QCOMPARE(button->text(), QStringLiteral("Schließen"));
    QCOMPARE(button->toolTip(), QStringLiteral("Schließen"));
    QCOMPARE(button->accessibleName(), QStringLiteral("Schließen"));
    QCOMPARE(button->accessibleDescription(), QStringLiteral("Parameterprüfung"));
    QCOMPARE(untranslated->text(), QStringLiteral("No such message"));
}

QTEST_MAIN(TGermanWindowTest)
#include "GermanWindowTest.moc"
