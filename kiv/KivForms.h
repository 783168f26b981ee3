#pragma once

#include "KivFrames.h"

#include <QPointer>
#include <QPushButton>
#include <QWidget>

class QKeyEvent;
class QResizeEvent;
class QShowEvent;
class TKivAnchorLayout;

// Where a form goes when it is shown.
enum class TKivFormPosition : std::uint8_t
{
    Designed,    // where its geometry says
    ScreenCenter // centred on its screen's available area, at its first show
};

// The in-house base form: a top-level window with the in-house design
// defaults, a creation step, show and resize events, anchors for its
// controls, and a default and a cancel button as a dialog has them.
//
// Design defaults: caption "KivForm", size 870 x 640 at 192, 103, the
// desktop's default UI font family at 8 points, centred on the screen when
// shown. A derived form replaces what it needs in its constructor.
//
// Keyboard: Enter (Return or the keypad's Enter) presses the default button
// and Esc the cancel button when the key reaches the form, that is when the
// focused control does not use it. Enter on a focused push button presses
// that button instead. A multi-line text edit keeps both keys (Enter starts
// a new line; Esc does nothing there).
class TKivForm : public QWidget
{
    Q_OBJECT

public:
    explicit TKivForm(QWidget* parent = nullptr);
    ~TKivForm() override;

    // Raised by the creation step, once the form is built and before it is
    // first shown.
    TNotifyEvent OnCreate;
    // Raised each time the form is shown (not on a restore by the window
    // system).
    TNotifyEvent OnShow;
    // Raised whenever the form's size changes, also when it is first shown,
    // after the anchored controls have been laid out.
    TNotifyEvent OnResize;

    void SetDefaultButton(QPushButton* button);
    void SetCancelButton(QPushButton* button);

    void SetPosition(TKivFormPosition value) { FPosition = value; }

    // Sets the size of the client area and lays the anchored controls out
    // for it at once, shown or not.
    void SetClientSize(int width, int height);

    // The anchors of the form's own controls.
    TKivAnchorLayout& Anchors() const { return *FAnchors; }

protected:
    // The creation step: raises OnCreate, then hands the form to the UI-text
    // layer (KivTranslateForm). Runs once, when Qt first polishes the form,
    // which is after every constructor has run and before the first show.
    virtual void DoCreate();
    virtual void DoShow();
    virtual void DoResize();
    // Handles Enter and Esc as described above; true when the key was used.
    virtual bool DialogKey(const QKeyEvent& event);

    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CentreOnScreen();

    TKivAnchorLayout* FAnchors;
    QPointer<QPushButton> FDefaultButton;
    QPointer<QPushButton> FCancelButton;
    TKivFormPosition FPosition = TKivFormPosition::ScreenCenter;
    bool FCreated = false;
    bool FShownBefore = false;
};

// Passes every user-visible text of a form and its controls (the caption,
// label, button and group-box texts, tooltips, accessible names and
// descriptions) through TranslateUIText, putting back the texts that come
// back changed.
void KivTranslateForm(QWidget* form);
