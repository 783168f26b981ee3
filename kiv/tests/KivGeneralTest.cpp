#include "KivGeneral.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <cstdint>
#include <memory>

Q_DECLARE_METATYPE(TKivDialogStart)

namespace {

QColor systemColour(QPalette::ColorRole role)
{
    return QApplication::palette().color(role);
}

QColor background(const QWidget* control)
{
    return control->palette().color(QPalette::Base);
}

} // namespace

class TKivGeneralTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void centerControlInParent_data();
    void centerControlInParent();
    void centerControlInParentWithoutParent();

    void dialogStart_data();
    void dialogStart();
    void setupFileDialog();

    void nameFilters_data();
    void nameFilters();

    void enableCascade();
    void enableCascadeKeepsTextEditsScrollable();

    void workingDir();
    void privateSettings();

private:
    std::unique_ptr<QTemporaryDir> FDir;
    QString FSavedDir;
};

void TKivGeneralTest::initTestCase()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    QVERIFY(QDir(FDir->path()).mkpath(QStringLiteral("po")));
    QVERIFY(QDir(FDir->path()).mkpath(QStringLiteral("here/sub")));
    QFile file(FDir->filePath(QStringLiteral("po/de.po")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // Relative names are taken against the current directory: make it known.
    FSavedDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(FDir->filePath(QStringLiteral("here"))));
}

void TKivGeneralTest::cleanupTestCase()
{
    QDir::setCurrent(FSavedDir);
    FDir.reset();
}

void TKivGeneralTest::centerControlInParent_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("percent");
    QTest::addColumn<QSize>("parentSize");
    QTest::addColumn<QPoint>("expected");

    // The control is 69 x 25 and starts at 7, 9.
    QTest::newRow("none") << 0 << 50 << QSize(600, 400) << QPoint(7, 9);
    QTest::newRow("unknown direction") << 4 << 50 << QSize(600, 400) << QPoint(7, 9);
    QTest::newRow("vertical") << 1 << 50 << QSize(600, 400) << QPoint(7, 187);
    QTest::newRow("horizontal, odd difference drops the half") << 2 << 50 << QSize(600, 400) << QPoint(265, 9);
    QTest::newRow("both") << 3 << 50 << QSize(600, 400) << QPoint(265, 187);
    QTest::newRow("negative difference toward zero") << 2 << 50 << QSize(64, 400) << QPoint(-2, 9);
    QTest::newRow("percent 0") << 3 << 0 << QSize(600, 400) << QPoint(0, 0);
    QTest::newRow("percent 100") << 3 << 100 << QSize(600, 400) << QPoint(531, 375);
    QTest::newRow("percent 33 truncates") << 2 << 33 << QSize(600, 400) << QPoint(175, 9);
    QTest::newRow("negative percent") << 2 << -50 << QSize(600, 400) << QPoint(-265, 9);
    QTest::newRow("huge percent stays in a widget's range")
        << 2 << 2000000000 << QSize(600, 400) << QPoint(QWIDGETSIZE_MAX, 9);
}

void TKivGeneralTest::centerControlInParent()
{
    QFETCH(int, direction);
    QFETCH(int, percent);
    QFETCH(QSize, parentSize);
    QFETCH(QPoint, expected);

    QWidget parent;
    parent.resize(parentSize);
    QPushButton control(&parent);
    control.setGeometry(7, 9, 69, 25);
    CenterControlInParent(&control, static_cast<std::uint8_t>(direction), percent);
    QCOMPARE(control.pos(), expected);
    QCOMPARE(control.size(), QSize(69, 25));
}

void TKivGeneralTest::centerControlInParentWithoutParent()
{
    QPushButton alone;
    alone.setGeometry(7, 9, 69, 25);
    CenterControlInParent(&alone, 3);
    QCOMPARE(alone.geometry(), QRect(7, 9, 69, 25));
    CenterControlInParent(nullptr, 3);

    // The two-argument form centres.
    QWidget parent;
    parent.resize(100, 50);
    QPushButton control(&parent);
    control.setGeometry(0, 0, 20, 10);
    CenterControlInParent(&control, 3);
    QCOMPARE(control.pos(), QPoint(40, 20));
}

void TKivGeneralTest::dialogStart_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<TKivDialogStart>("expected");

    const QString po = FDir->filePath(QStringLiteral("po"));
    const QString gone = FDir->filePath(QStringLiteral("gone"));
    QTest::newRow("empty") << QString() << TKivDialogStart{};
    QTest::newRow("only blanks") << QStringLiteral(" \t ") << TKivDialogStart{};
    QTest::newRow("existing folder, blanks around")
        << QStringLiteral(" \t%1/\r\n ").arg(po) << TKivDialogStart{QString(), po + u'/'};
    QTest::newRow("existing folder, no slash") << po << TKivDialogStart{QString(), po};
    QTest::newRow("file in a folder") << po + QStringLiteral("/de.po")
                                      << TKivDialogStart{QStringLiteral("de.po"), po + u'/'};
    QTest::newRow("file that does not exist")
        << po + QStringLiteral("/fr.po") << TKivDialogStart{QStringLiteral("fr.po"), po + u'/'};
    QTest::newRow("bare name") << QStringLiteral("de.po") << TKivDialogStart{QStringLiteral("de.po"), QString()};
    QTest::newRow("blanks inside stay") << QStringLiteral("  my de.po ")
                                        << TKivDialogStart{QStringLiteral("my de.po"), QString()};
    QTest::newRow("missing folder") << gone + u'/' << TKivDialogStart{QString(), gone + u'/'};
    QTest::newRow("relative existing folder")
        << QStringLiteral("sub") << TKivDialogStart{QString(), QStringLiteral("sub")};
    QTest::newRow("relative file") << QStringLiteral("sub/x.po")
                                   << TKivDialogStart{QStringLiteral("x.po"), QStringLiteral("sub/")};
    QTest::newRow("root") << QStringLiteral("/") << TKivDialogStart{QString(), QStringLiteral("/")};
    // Backslash and colon are ordinary file-name characters here.
    QTest::newRow("colon") << QStringLiteral("E:de.po") << TKivDialogStart{QStringLiteral("E:de.po"), QString()};
    QTest::newRow("backslash") << QStringLiteral("/tmp/a\\b.po")
                               << TKivDialogStart{QStringLiteral("a\\b.po"), QStringLiteral("/tmp/")};
}

void TKivGeneralTest::dialogStart()
{
    QFETCH(QString, text);
    QFETCH(TKivDialogStart, expected);
    const TKivDialogStart start = KivDialogStartFor(text);
    QCOMPARE(start.FileName, expected.FileName);
    QCOMPARE(start.Folder, expected.Folder);
}

void TKivGeneralTest::setupFileDialog()
{
    const QString po = FDir->filePath(QStringLiteral("po"));
    const QString here = FDir->filePath(QStringLiteral("here"));

    QFileDialog open;
    open.setOption(QFileDialog::DontUseNativeDialog);
    open.setAcceptMode(QFileDialog::AcceptOpen);
    open.setFileMode(QFileDialog::AnyFile);
    open.setDirectory(here);
    SetupFileDialog(open, QStringLiteral(" %1/de.po ").arg(po));
    QCOMPARE(open.directory().absolutePath(), po);
    QCOMPARE(open.selectedFiles(), QStringList{po + QStringLiteral("/de.po")});
    QCOMPARE(open.fileMode(), QFileDialog::ExistingFile);

    // A name without a folder keeps the start folder.
    SetupFileDialog(open, QStringLiteral("fr.po"));
    QCOMPARE(open.directory().absolutePath(), po);
    QCOMPARE(open.selectedFiles(), QStringList{po + QStringLiteral("/fr.po")});

    // An empty one selects no file in a new dialog.
    QFileDialog fresh;
    fresh.setOption(QFileDialog::DontUseNativeDialog);
    fresh.setDirectory(po);
    SetupFileDialog(fresh, QString());
    QCOMPARE(fresh.directory().absolutePath(), po);
    QCOMPARE(fresh.selectedFiles(), QStringList{});

    // A relative folder is taken against the current directory.
    SetupFileDialog(open, QStringLiteral("sub/"));
    QCOMPARE(open.directory().absolutePath(), here + QStringLiteral("/sub"));

    QFileDialog save;
    save.setOption(QFileDialog::DontUseNativeDialog);
    save.setAcceptMode(QFileDialog::AcceptSave);
    save.setFileMode(QFileDialog::AnyFile);
    SetupFileDialog(save, po + QStringLiteral("/new.po"));
    QCOMPARE(save.directory().absolutePath(), po);
    QCOMPARE(save.selectedFiles(), QStringList{po + QStringLiteral("/new.po")});
    QCOMPARE(save.fileMode(), QFileDialog::AnyFile);
}

void TKivGeneralTest::nameFilters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("empty") << QString() << QStringList();
    QTest::newRow("the catalogue filter")
        << QStringLiteral("Translation files (*.po)|*.po|All files|*.*")
        << QStringList{QStringLiteral("Translation files (*.po) (*.po)"), QStringLiteral("All files (*)")};
    QTest::newRow("several patterns") << QStringLiteral("Catalogues|*.po; *.pot")
                                      << QStringList{QStringLiteral("Catalogues (*.po *.pot)")};
    QTest::newRow("description without patterns")
        << QStringLiteral("Catalogues|*.po|Lonely") << QStringList{QStringLiteral("Catalogues (*.po)")};
    QTest::newRow("empty patterns") << QStringLiteral("None||Catalogues|*.po")
                                    << QStringList{QStringLiteral("Catalogues (*.po)")};
}

void TKivGeneralTest::nameFilters()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    QCOMPARE(KivNameFilters(filter), expected);
}

void TKivGeneralTest::enableCascade()
{
    const QColor window = systemColour(QPalette::Base);
    const QColor buttonFace = systemColour(QPalette::Button);
    QVERIFY(window != buttonFace);

    QWidget form;
    auto* group = new QGroupBox(QStringLiteral("Group"), &form);
    auto* nameLabel = new QLabel(QStringLiteral("&Name"), group);
    auto* edit = new QLineEdit(group);
    nameLabel->setBuddy(edit);
    auto* button = new QPushButton(QStringLiteral("Go"), group);
    auto* plain = new QPlainTextEdit(group);
    auto* rich = new QTextEdit(group);
    auto* groupLabel = new QLabel(QStringLiteral("&Group"), &form);
    groupLabel->setBuddy(group);
    auto* otherLabel = new QLabel(QStringLiteral("Other"), &form);

    QPalette red = edit->palette();
    red.setColor(QPalette::Base, Qt::red);
    edit->setPalette(red);

    EnableControlCascade(group, false, false);
    QVERIFY(!group->isEnabled());
    QVERIFY(!edit->isEnabled());
    QCOMPARE(background(edit), buttonFace);
    QVERIFY(!nameLabel->isEnabled());
    QVERIFY(!button->isEnabled());
    // Text edits are enabled in their own right (the group still holds them
    // disabled) and read-only instead.
    QVERIFY(!plain->testAttribute(Qt::WA_ForceDisabled));
    QVERIFY(!rich->testAttribute(Qt::WA_ForceDisabled));
    QVERIFY(plain->isReadOnly());
    QVERIFY(rich->isReadOnly());
    QCOMPARE(background(plain), buttonFace);
    QCOMPARE(background(rich), buttonFace);
    QVERIFY(groupLabel->isEnabled());

    EnableControlCascade(group, true, true);
    QVERIFY(group->isEnabled());
    QVERIFY(edit->isEnabled());
    QCOMPARE(background(edit), window);
    QVERIFY(button->isEnabled());
    QVERIFY(!plain->isReadOnly());
    QVERIFY(!rich->isReadOnly());
    QCOMPARE(background(plain), window);

    // Labels naming the control follow it when asked; others never do. A
    // top-level window keeps its own state, its children do not.
    EnableControlCascade(group, false, true);
    QVERIFY(!groupLabel->isEnabled());
    QVERIFY(otherLabel->isEnabled());
    EnableControlCascade(&form, false, true);
    QVERIFY(form.isEnabled());
    QVERIFY(!otherLabel->isEnabled());
    EnableControlCascade(&form, true, true);
    QVERIFY(otherLabel->isEnabled());
    QVERIFY(groupLabel->isEnabled());
    QVERIFY(edit->isEnabled());
}

void TKivGeneralTest::enableCascadeKeepsTextEditsScrollable()
{
    QWidget form;
    form.resize(300, 200);
    auto* plain = new QPlainTextEdit(&form);
    plain->setGeometry(0, 0, 200, 80);
    auto* rich = new QTextEdit(&form);
    rich->setGeometry(0, 100, 200, 80);
    QString text;
    for (int i = 0; i < 100; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    plain->setPlainText(text);
    rich->setPlainText(text);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    for (QAbstractScrollArea* area :
         {static_cast<QAbstractScrollArea*>(plain), static_cast<QAbstractScrollArea*>(rich)}) {
        EnableControlCascade(area, false, true);
        QVERIFY(area->isEnabled());
        QVERIFY(area->verticalScrollBar()->isEnabled());
        QVERIFY(area->verticalScrollBar()->maximum() > 0);
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        QCOMPARE(area->verticalScrollBar()->value(), area->verticalScrollBar()->maximum());
        // Still selectable, so that the text can be copied.
        QTest::keyClick(area, Qt::Key_A, Qt::ControlModifier);
    }
    QVERIFY(plain->isReadOnly());
    QVERIFY(plain->textCursor().hasSelection());
    QVERIFY(rich->isReadOnly());
    QVERIFY(rich->textCursor().hasSelection());

    // Typing into a disabled one changes nothing.
    plain->setFocus();
    QTest::keyClicks(plain, QStringLiteral("xyz"));
    QCOMPARE(plain->toPlainText(), text);
}

void TKivGeneralTest::workingDir()
{
    const QString here = FDir->filePath(QStringLiteral("here"));
    const QString po = FDir->filePath(QStringLiteral("po"));
    QCOMPARE(GetCurrentWorkingDir(), QDir::toNativeSeparators(here));
    SetCurrentWorkingDir(po);
    QCOMPARE(GetCurrentWorkingDir(), QDir::toNativeSeparators(po));
    // A folder that does not exist is ignored.
    SetCurrentWorkingDir(FDir->filePath(QStringLiteral("gone")));
    QCOMPARE(GetCurrentWorkingDir(), QDir::toNativeSeparators(po));
    SetCurrentWorkingDir(here);
    QCOMPARE(GetCurrentWorkingDir(), QDir::toNativeSeparators(here));

    QVERIFY(FolderExists(po));
    QVERIFY(FolderExists(QStringLiteral("sub")));
    QVERIFY(!FolderExists(po + QStringLiteral("/de.po")));
    QVERIFY(!FolderExists(FDir->filePath(QStringLiteral("gone"))));
    QVERIFY(!FolderExists(QString()));
}

void TKivGeneralTest::privateSettings()
{
    // What a file dialog saves as it is destroyed goes to the private
    // folder, which goes with the object; what is saved after that goes
    // nowhere.
    QString folder;
    {
        const TKivPrivateSettings settings;
        folder = settings.Folder();
        QVERIFY(!folder.isEmpty());
        {
            QFileDialog dialog;
            dialog.setOption(QFileDialog::DontUseNativeDialog, true);
            dialog.setHistory({QDir::tempPath()});
        }
        QVERIFY(QFile::exists(folder + QStringLiteral("/QtProject.conf")));
        QSettings read(QSettings::UserScope, QStringLiteral("QtProject"));
        QCOMPARE(read.fileName(), folder + QStringLiteral("/QtProject.conf"));
    }
    QVERIFY(!QFileInfo::exists(folder));
    QSettings after(QSettings::UserScope, QStringLiteral("QtProject"));
    after.setValue(QStringLiteral("key"), 1);
    after.sync();
    QCOMPARE(after.status(), QSettings::AccessError);
}

QTEST_MAIN(TKivGeneralTest)
#include "KivGeneralTest.moc"
