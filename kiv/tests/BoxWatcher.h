#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>

// Presses OK on every message box that comes up while the watcher lives, and
// keeps what the last one showed. Its timer goes with it, so an action that
// shows no box leaves nothing behind.
class TBoxWatcher
{
public:
    // onShown, if given, runs while a box is up.
    explicit TBoxWatcher(std::function<void()> onShown = {})
    {
        FTimer.setInterval(10);
        QObject::connect(&FTimer, &QTimer::timeout, [this, onShown] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            ++Shown;
            if (onShown)
                onShown();
            Title = box->windowTitle();
            Text = box->text();
            Icon = box->icon();
            Buttons = box->standardButtons();
            ButtonCount = box->buttons().size();
            if (QAbstractButton* ok = box->button(QMessageBox::Ok))
                ok->click();
            else
                box->reject();
        });
        FTimer.start();
    }

    int Shown = 0;
    QString Title;
    QString Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons Buttons;
    qsizetype ButtonCount = 0;

private:
    QTimer FTimer;
};
