#pragma once

#include <QWidget>

class QString;

// What assistive technology is told of the in-house library's widgets
// beyond what Qt tells: a form (TKivForm) is a frame, not a filler, and an
// announcer (TKivAnnouncer) a notification. Installed by the first form;
// takes effect for widgets whose accessible object Qt has not made yet.
void KivInstallAccessibleRoles();

// Tells assistive technology a short text without moving the focus: a
// notification, never seen on screen, that takes the text as its name and
// is shown (with an alert) each time it announces. Screen readers speak a
// notification when it comes to be shown.
class TKivAnnouncer : public QWidget
{
    Q_OBJECT

public:
    explicit TKivAnnouncer(QWidget* parent);

    void Announce(const QString& text);
    // The text last announced, until Clear.
    QString Text() const;
    // Takes the notification away (hidden, its name empty).
    void Clear();
};
