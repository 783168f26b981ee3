// The main window at a fractional scale (QT_SCALE_FACTOR=1.5, set by the
// test's environment): the report pane's frame shows on all four sides.

#include "Main_F.h"

#include <QImage>
#include <QPlainTextEdit>
#include <QTest>

#include <memory>

class TScaledWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { SetupApplication(); }
    void reportFrameShowsWhole_data();
    void reportFrameShowsWhole();
};

void TScaledWindowTest::reportFrameShowsWhole_data()
{
    // Widths and heights whose far edges fall on a whole pixel of the screen
    // and those that fall inside one.
    QTest::addColumn<int>("wider");
    QTest::addColumn<int>("taller");
    QTest::newRow("as designed") << 0 << 0;
    QTest::newRow("1 wider and taller") << 1 << 1;
    QTest::newRow("2 wider, 3 taller") << 2 << 3;
}

void TScaledWindowTest::reportFrameShowsWhole()
{
    QFETCH(int, wider);
    QFETCH(int, taller);
    TMain main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QCOMPARE(main.devicePixelRatioF(), 1.5);
    main.resize(main.width() + wider, main.height() + taller);
    QTRY_COMPARE(main.reReport->width() >= 100, true);

    const QImage shot = main.grab().toImage();
    const qreal ratio = shot.devicePixelRatio();
    const QRect pane = main.reReport->geometry();
    // The outermost row and column of the screen's pixels inside the pane.
    const int left = qCeil(pane.left() * ratio);
    const int top = qCeil(pane.top() * ratio);
    const int right = qCeil((pane.left() + pane.width()) * ratio) - 1;
    const int bottom = qCeil((pane.top() + pane.height()) * ratio) - 1;
    const int midX = (left + right) / 2;
    const int midY = (top + bottom) / 2;
    const int inside = QColor(shot.pixel(midX, midY)).lightness();
    const int around = QColor(shot.pixel(left - 3, midY)).lightness();
    const struct {
        const char* Edge;
        QPoint At;
    } edges[] = {{"left", {left, midY}}, {"right", {right, midY}}, {"top", {midX, top}}, {"bottom", {midX, bottom}}};
    for (const auto& edge : edges) {
        const int lightness = QColor(shot.pixel(edge.At)).lightness();
        QVERIFY2(lightness < std::min(inside, around),
                 qPrintable(QStringLiteral("the %1 edge (%2 at %3,%4, inside %5, around %6)")
                                .arg(QLatin1String(edge.Edge))
                                .arg(lightness)
                                .arg(edge.At.x())
                                .arg(edge.At.y())
                                .arg(inside)
                                .arg(around)));
    }
}

QTEST_MAIN(TScaledWindowTest)
#include "ScaledWindowTest.moc"
