#include "KivAnchors.h"

#include "KivErrors.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// The start of a control of the given size whose centre sits at a fraction of
// the parent's size.
int startAtFraction(double fraction, int parentSize, int size)
{
    return static_cast<int>(std::lround(fraction * parentSize - size / 2.0));
}

} // namespace

TKivAnchorLayout::TKivAnchorLayout(QWidget* parent) : QObject(parent), FParent(parent)
{
    FParent->installEventFilter(this);
}

TKivAnchorLayout::~TKivAnchorLayout() = default;

void TKivAnchorLayout::SetAnchors(QWidget* control, TKivAnchors anchors)
{
    if (!control)
        return;
    auto found = std::find_if(FEntries.begin(), FEntries.end(),
                              [control](const TEntry& entry) { return entry.Control == control; });
    if (found == FEntries.end()) {
        FEntries.push_back(TEntry{});
        found = std::prev(FEntries.end());
        found->Control = control;
    }
    found->Anchors = anchors;
    Record(*found);
}

TKivAnchors TKivAnchorLayout::Anchors(const QWidget* control) const
{
    for (const auto& entry : FEntries)
        if (entry.Control == control)
            return entry.Anchors;
    return akLeftTop;
}

void TKivAnchorLayout::Record(TEntry& entry) const
{
    const QRect bounds = entry.Control->geometry();
    const QSize parentSize = FParent->size();
    entry.RightGap = parentSize.width() - (bounds.x() + bounds.width());
    entry.BottomGap = parentSize.height() - (bounds.y() + bounds.height());
    entry.CentreX = parentSize.width() > 0 ? (bounds.x() + bounds.width() / 2.0) / parentSize.width() : 0.5;
    entry.CentreY = parentSize.height() > 0 ? (bounds.y() + bounds.height() / 2.0) / parentSize.height() : 0.5;
}

void TKivAnchorLayout::Place(const TEntry& entry) const
{
    QWidget* control = entry.Control;
    QRect bounds = control->geometry();
    const QSize parentSize = FParent->size();
    const TKivAnchors anchors = entry.Anchors;

    const bool left = anchors & akLeft;
    const bool right = anchors & akRight;
    if (left && right)
        bounds.setWidth(std::max(0, parentSize.width() - entry.RightGap - bounds.x()));
    else if (right)
        bounds.moveLeft(parentSize.width() - entry.RightGap - bounds.width());
    else if (!left)
        bounds.moveLeft(startAtFraction(entry.CentreX, parentSize.width(), bounds.width()));

    const bool top = anchors & akTop;
    const bool bottom = anchors & akBottom;
    if (top && bottom)
        bounds.setHeight(std::max(0, parentSize.height() - entry.BottomGap - bounds.y()));
    else if (bottom)
        bounds.moveTop(parentSize.height() - entry.BottomGap - bounds.height());
    else if (!top)
        bounds.moveTop(startAtFraction(entry.CentreY, parentSize.height(), bounds.height()));

    if (bounds != control->geometry())
        control->setGeometry(bounds);
}

void TKivAnchorLayout::Apply()
{
    // Controls deleted since they were anchored drop out.
    std::erase_if(FEntries, [](const TEntry& entry) { return entry.Control.isNull(); });
    for (const auto& entry : FEntries)
        Place(entry);
}

bool TKivAnchorLayout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FParent && event->type() == QEvent::Resize)
        KivGuardLater([this] { Apply(); });
    return QObject::eventFilter(watched, event);
}
