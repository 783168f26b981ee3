#include "KivAccessible.h"

#include "KivForms.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

QAccessibleInterface* accessibleRoles(const QString& /*className*/, QObject* object)
{
    // Qt asks for each class of the object's, from its own to QObject; the
    // answer to the first question stands.
    if (auto* form = qobject_cast<TKivForm*>(object); form && form->isWindow())
        return new QAccessibleWidget(form, QAccessible::Window);
    if (auto* announcer = qobject_cast<TKivAnnouncer*>(object))
        return new QAccessibleWidget(announcer, QAccessible::Notification);
    return nullptr;
}

} // namespace

void KivInstallAccessibleRoles()
{
    static const bool installed = [] {
        QAccessible::installFactory(accessibleRoles);
        return true;
    }();
    (void)installed;
}

TKivAnnouncer::TKivAnnouncer(QWidget* parent) : QWidget(parent)
{
    KivInstallAccessibleRoles();
    setObjectName(QStringLiteral("Announcer"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Shown, but of no size: nothing of it is seen.
    setGeometry(0, 0, 0, 0);
    hide();
}

void TKivAnnouncer::Announce(const QString& text)
{
    hide();
    setAccessibleName(text);
    show();
    lower();
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

QString TKivAnnouncer::Text() const
{
    return isVisible() ? accessibleName() : QString();
}

void TKivAnnouncer::Clear()
{
    hide();
    setAccessibleName(QString());
}
