// The in-house base form and the anchors that lay out its controls.

#include "KivAnchors.h"
#include "KivErrors.h"
#include "KivForms.h"

#include <QScreen>
#include <QTest>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A form that records its creation, show and resize events in order.
class TRecordingForm : public TKivForm
{
public:
    TRecordingForm()
    {
        OnCreate = [this](QObject* sender) { Record("create", sender); };
        OnShow = [this](QObject* sender) { Record("show", sender); };
        OnResize = [this](QObject* sender) { Record("resize", sender); };
    }

    QStringList Events;

private:
    void Record(const char* event, QObject* sender)
    {
        Events << QLatin1String(sender == this ? event : "wrong sender");
    }
};

} // namespace

class TKivFormTest : public QObject
{
    Q_OBJECT

private slots:
    void centredOnScreenWhenShown();
    void eventsInOrder();
    void errorsFromEventsWaitForTheirDelivery_data();
    void errorsFromEventsWaitForTheirDelivery();
    void anchors_data();
    void anchors();
    void anchorsFollowControlsMovedByCode();
    void clientSizeLaysOutHiddenForm();
};

void TKivFormTest::centredOnScreenWhenShown()
{
    // A new form centres itself, as the main window relies on.
    TKivForm form;
    form.resize(300, 200);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QRect area = form.screen()->availableGeometry();
    const QPoint offset = form.frameGeometry().center() - area.center();
    QVERIFY2(qAbs(offset.x()) <= 1 && qAbs(offset.y()) <= 1,
             qPrintable(QStringLiteral("off centre by %1, %2").arg(offset.x()).arg(offset.y())));
}

void TKivFormTest::eventsInOrder()
{
    TRecordingForm form;
    QCOMPARE(form.Events, QStringList{});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The creation step runs once the form is built, before it first shows;
    // the first show brings the first resize.
    QCOMPARE(form.Events, (QStringList{"create", "resize", "show"}));
    form.Events.clear();
    form.hide();
    form.show();
    form.resize(form.width() + 10, form.height());
    QTRY_COMPARE(form.Events, (QStringList{"show", "resize"}));
}

void TKivFormTest::errorsFromEventsWaitForTheirDelivery_data()
{
    QTest::addColumn<QString>("event");
    QTest::newRow("creation step") << "create";
    QTest::newRow("first show") << "show";
    QTest::newRow("resize") << "resize";
    QTest::newRow("a frame's show") << "frame";
}

void TKivFormTest::errorsFromEventsWaitForTheirDelivery()
{
    // An error box opened while Qt delivers a show or resize event would run
    // a modal loop inside that delivery: the error reaches the handler once
    // the event has been delivered.
    QFETCH(QString, event);
    bool delivering = false;
    QStringList reported;
    KivSetErrorHandler([&](const std::string& message) {
        reported << QString::fromStdString(message) + (delivering ? " (while delivering)" : "");
    });
    const auto fail = [](QObject*) { throw std::runtime_error("handler failed"); };
    TKivForm form;
    auto* frame = new TKivFrame(&form);
    if (event == "create")
        form.OnCreate = fail;
    else if (event == "show")
        form.OnShow = fail;
    else if (event == "frame")
        frame->OnShow = fail;
    delivering = true;
    form.show();
    delivering = false;
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    if (event == "resize") {
        form.OnResize = fail;
        delivering = true;
        form.resize(form.width() + 10, form.height());
        delivering = false;
    }
    QTRY_COMPARE(reported, QStringList{"handler failed"});
    KivSetErrorHandler({});
}

void TKivFormTest::anchors_data()
{
    // A 50 x 30 control at 10, 20 in a 200 x 100 parent: 140 from the right
    // edge, 50 from the bottom edge, its centre at 0.175 and 0.35.
    QTest::addColumn<int>("anchors");
    QTest::addColumn<QSize>("parentSize");
    QTest::addColumn<QRect>("expected");
    const QSize bigger(300, 160);
    QTest::newRow("left top: stays") << int(akLeftTop) << bigger << QRect(10, 20, 50, 30);
    QTest::newRow("left top right: stretches") << int(akLeft | akTop | akRight) << bigger << QRect(10, 20, 150, 30);
    QTest::newRow("right top: moves") << int(akRight | akTop) << bigger << QRect(110, 20, 50, 30);
    QTest::newRow("right bottom: moves") << int(akRight | akBottom) << bigger << QRect(110, 80, 50, 30);
    QTest::newRow("all: stretches both ways") << int(akAll) << bigger << QRect(10, 20, 150, 90);
    QTest::newRow("none: keeps its centre's fraction") << 0 << bigger << QRect(28, 41, 50, 30);
    QTest::newRow("left right, parent too narrow: width 0")
        << int(akLeft | akTop | akRight) << QSize(100, 100) << QRect(10, 20, 0, 30);
    QTest::newRow("right, parent too narrow: negative left")
        << int(akRight | akTop) << QSize(100, 100) << QRect(-90, 20, 50, 30);
}

void TKivFormTest::anchors()
{
    QFETCH(int, anchors);
    QFETCH(QSize, parentSize);
    QFETCH(QRect, expected);
    QWidget parent;
    parent.resize(200, 100);
    auto* control = new QWidget(&parent);
    control->setGeometry(10, 20, 50, 30);
    auto* layout = new TKivAnchorLayout(&parent);
    layout->SetAnchors(control, TKivAnchors(anchors));
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));

    parent.resize(parentSize);
    QTRY_COMPARE(parent.size(), parentSize);
    QCOMPARE(control->geometry(), expected);
    // Back to the first size, back to the first place.
    parent.resize(200, 100);
    QTRY_COMPARE(control->geometry(), QRect(10, 20, 50, 30));
}

void TKivFormTest::anchorsFollowControlsMovedByCode()
{
    QWidget parent;
    parent.resize(200, 100);
    auto* near = new QWidget(&parent);
    near->setGeometry(10, 10, 50, 20);
    auto* far = new QWidget(&parent);
    far->setGeometry(140, 70, 50, 20);
    TKivAnchorLayout layout(&parent);
    layout.SetAnchors(near, akLeftTop);
    layout.SetAnchors(far, akRight | akBottom);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));

    // A control anchored at its near sides keeps the place code gives it; one
    // anchored at the far sides keeps the distances recorded anew.
    near->move(33, 12);
    far->move(100, 50);
    layout.SetAnchors(far, akRight | akBottom);
    parent.resize(260, 130);
    QTRY_COMPARE(parent.size(), QSize(260, 130));
    QCOMPARE(near->geometry(), QRect(33, 12, 50, 20));
    QCOMPARE(far->geometry(), QRect(160, 80, 50, 20));
    QCOMPARE(layout.Anchors(far), TKivAnchors(akRight | akBottom));
    QCOMPARE(layout.Anchors(near), akLeftTop);
}

void TKivFormTest::clientSizeLaysOutHiddenForm()
{
    // A hidden form gets its resize event only when shown; its controls must
    // not wait for it.
    TKivForm form;
    form.resize(400, 300);
    auto* control = new QWidget(&form);
    control->setGeometry(10, 10, 380, 280);
    form.Anchors().SetAnchors(control, akAll);
    form.SetClientSize(500, 350);
    QCOMPARE(control->geometry(), QRect(10, 10, 480, 330));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(control->geometry(), QRect(10, 10, 480, 330));
}

QTEST_MAIN(TKivFormTest)
#include "KivFormTest.moc"
