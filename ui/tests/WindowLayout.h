#pragma once

// Checks of the main window's layout that the window's tests share: in a
// larger font and in another language alike, every caption shows whole and
// no control covers another.

#include "Main_F.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QRadioButton>
#include <QString>

// The first control whose caption its size cuts off, named with what is cut
// off; an empty text when every caption shows whole.
inline QString CaptionFault(const TMain& main)
{
    for (const QLabel* label : {main.Label3, main.Label1, main.Label2})
        if (label->width() < label->sizeHint().width() || label->height() < label->sizeHint().height())
            return label->objectName() + QStringLiteral(" cuts off \"") + label->text() + u'"';
    for (const QPushButton* button : {main.pbCheck, main.pbClose}) {
        const QSize text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
        if (button->width() <= text.width() || button->height() <= text.height())
            return button->objectName() + QStringLiteral(" cuts off \"") + button->text() + u'"';
    }
    if (const QCheckBox* box = main.cbEntryCheck;
        box->width() < box->sizeHint().width() || box->height() < box->sizeHint().height())
        return box->objectName() + QStringLiteral(" cuts off \"") + box->text() + u'"';
    const QGroupBox* group = main.rgParamCheck;
    if (group->width() < group->sizeHint().width() || group->height() < group->sizeHint().height())
        return group->objectName() + QStringLiteral(" is smaller than its items need");
    for (const QRadioButton* item : group->findChildren<QRadioButton*>()) {
        if (item->width() < item->sizeHint().width())
            return item->objectName() + QStringLiteral(" cuts off \"") + item->text() + u'"';
        if (!group->contentsRect().contains(item->geometry()))
            return item->objectName() + QStringLiteral(" leaves ") + group->objectName();
    }
    return {};
}

// The first control that leaves the window or overlaps another; an empty
// text when none does.
inline QString OverlapFault(const TMain& main)
{
    const QList<const QWidget*> controls = {main.Label3,       main.Label1,       main.feOriginal,   main.Label2,
                                            main.feTranslated, main.rgParamCheck, main.cbEntryCheck, main.pbCheck,
                                            main.reReport,     main.pbClose};
    for (qsizetype i = 0; i < controls.size(); ++i) {
        const QRect one = controls[i]->geometry();
        if (!main.rect().contains(one))
            return controls[i]->objectName() + QStringLiteral(" leaves the window");
        for (qsizetype k = i + 1; k < controls.size(); ++k)
            if (one.intersects(controls[k]->geometry()))
                return controls[i]->objectName() + QStringLiteral(" overlaps ") + controls[k]->objectName();
    }
    return {};
}
