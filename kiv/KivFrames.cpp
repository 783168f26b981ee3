#include "KivFrames.h"

#include "KivErrors.h"

#include <QShowEvent>

TKivFrame::TKivFrame(QWidget* parent) : QWidget(parent)
{
    // An empty panel until a derived frame lays out its children.
    resize(320, 240);
}

TKivFrame::~TKivFrame() = default;

void TKivFrame::Loaded()
{
    if (OnLoaded)
        OnLoaded(this);
}

void TKivFrame::DoShow()
{
    if (OnShow)
        OnShow(this);
}

void TKivFrame::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A top-level frame also gets a spontaneous show event from the window
    // system (after mapping, or on restore from minimised); only Qt's own
    // event marks the frame coming to be shown.
    if (event->spontaneous())
        return;
    KivGuardLater([this] { DoShow(); });
}
