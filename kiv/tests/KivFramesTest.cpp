#include "KivErrors.h"
#include "KivFrames.h"

#include <QTest>

#include <stdexcept>
#include <string>
#include <vector>

class TKivFramesTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void showRaisesOnShowEveryTime();
    void topLevelFrameShowsOnce();
    void handlerErrorsGoWhereTheirEventCameFrom();

private:
    std::vector<std::string> FErrors;
};

void TKivFramesTest::init()
{
    FErrors.clear();
    KivSetErrorHandler([this](const std::string& message) { FErrors.push_back(message); });
}

void TKivFramesTest::cleanup()
{
    KivSetErrorHandler({});
}

void TKivFramesTest::showRaisesOnShowEveryTime()
{
    QWidget window;
    auto* frame = new TKivFrame(&window);
    QCOMPARE(frame->size(), QSize(320, 240));
    int shows = 0;
    frame->OnShow = [&](QObject* sender) {
        QCOMPARE(sender, frame);
        QVERIFY(frame->isVisible());
        ++shows;
    };

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(shows, 1);

    // Hiding raises nothing; coming back raises OnShow again, whether the
    // frame or its window was hidden.
    frame->hide();
    QCOMPARE(shows, 1);
    frame->show();
    QCOMPARE(shows, 2);
    window.hide();
    QCOMPARE(shows, 2);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(shows, 3);

    // A frame hidden in its own right is not shown with its window.
    frame->hide();
    window.hide();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(shows, 3);
    frame->show();
    QCOMPARE(shows, 4);
}

void TKivFramesTest::topLevelFrameShowsOnce()
{
    // A frame that is a window of its own also gets the window system's show
    // events; they are no second showing.
    TKivFrame frame;
    int shows = 0;
    frame.OnShow = [&](QObject*) { ++shows; };
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QCoreApplication::processEvents();
    QCOMPARE(shows, 1);
    frame.showMinimized();
    frame.showNormal();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QCOMPARE(shows, 1);
}

void TKivFramesTest::handlerErrorsGoWhereTheirEventCameFrom()
{
    // OnShow comes from the window system's showing: its error goes to the
    // default error handler, and the frame is shown all the same.
    QWidget window;
    auto* frame = new TKivFrame(&window);
    frame->OnShow = [](QObject*) { throw std::runtime_error("show failed"); };
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(FErrors, std::vector<std::string>{"show failed"});
    QVERIFY(frame->isVisible());

    // OnLoaded comes from the holder's call of Loaded: its error passes on to
    // that caller and reaches no handler.
    frame->OnLoaded = [](QObject* sender) { throw std::runtime_error(sender ? "load failed" : "no sender"); };
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, frame->Loaded());
    QCOMPARE(FErrors.size(), std::size_t{1});
}

QTEST_MAIN(TKivFramesTest)
#include "KivFramesTest.moc"
