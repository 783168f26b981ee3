#pragma once

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <vector>

class QWidget;

// The sides of a control whose distance to its parent's edge stays fixed when
// the parent is resized.
enum TKivAnchor : std::uint8_t
{
    akLeft = 1,
    akTop = 2,
    akRight = 4,
    akBottom = 8
};

// A set of TKivAnchor values.
using TKivAnchors = std::uint8_t;

inline constexpr TKivAnchors akLeftTop = akLeft | akTop;
inline constexpr TKivAnchors akAll = akLeft | akTop | akRight | akBottom;

// Keeps the anchored sides of a widget's children in place when the widget is
// resized. On each axis:
//
// - near side only (left, top): the control stays where it is;
// - far side only (right, bottom): the control keeps its size and its
//   distance to the far edge, so it moves with that edge;
// - both sides: the control keeps its near edge and its distance to the far
//   edge, so it stretches (never below a size of 0);
// - neither side: the control keeps its size and its centre stays at the same
//   fraction of the parent's size.
//
// The distances are taken from the control's geometry and the parent's size
// when SetAnchors is called; call it again after moving an anchored control by
// code. Only the anchored sides are set on a resize, so a control that code
// moves along an axis where it is anchored at the near side alone keeps the
// place it was given.
class TKivAnchorLayout : public QObject
{
    Q_OBJECT

public:
    // Watches the parent's resizing; the layout is the parent's child.
    explicit TKivAnchorLayout(QWidget* parent);
    ~TKivAnchorLayout() override;

    // Anchors a child of the parent (an empty set means none), recording its
    // distances to the parent's edges as they are now.
    void SetAnchors(QWidget* control, TKivAnchors anchors);
    // The anchors of a control; left and top for one that was never anchored.
    TKivAnchors Anchors(const QWidget* control) const;

    // Lays every anchored control out for the parent's current size. A resize
    // of the parent does this by itself; a hidden parent gets its resize event
    // only when shown, so call this after resizing one that is hidden.
    void Apply();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TEntry {
        QPointer<QWidget> Control;
        TKivAnchors Anchors = akLeftTop;
        int RightGap = 0;   // parent width - right edge
        int BottomGap = 0;  // parent height - bottom edge
        double CentreX = 0; // centre / parent width, for neither horizontal side
        double CentreY = 0;
    };

    void Record(TEntry& entry) const;
    void Place(const TEntry& entry) const;

    QWidget* FParent;
    std::vector<TEntry> FEntries;
};
