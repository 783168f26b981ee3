#pragma once

#include <QWidget>

#include <functional>

class QShowEvent;

// A notify event: an assignable handler that receives the object raising it.
using TNotifyEvent = std::function<void(QObject* sender)>;

// The in-house base frame: a reusable panel that is placed on a window like any
// other control, with two events of its own.
//
// - OnLoaded is raised by Loaded(), the end-of-loading step, which the holder
//   calls once it has applied the frame's design. A handler's exception passes
//   on to the caller of Loaded().
// - OnShow is raised each time the frame comes to be shown (it and all its
//   parents visible), also again after it was hidden. A handler's exception
//   goes to the application's default error handler, once the show event
//   has been delivered, and no further. Stopping being shown raises nothing.
class TKivFrame : public QWidget
{
    Q_OBJECT

public:
    explicit TKivFrame(QWidget* parent = nullptr);
    ~TKivFrame() override;

    TNotifyEvent OnLoaded;
    TNotifyEvent OnShow;

    // The end-of-loading step: raises OnLoaded if assigned.
    virtual void Loaded();

protected:
    // Raises OnShow if assigned.
    virtual void DoShow();

    void showEvent(QShowEvent* event) override;
};
