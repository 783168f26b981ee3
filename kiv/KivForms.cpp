#include "KivForms.h"

#include "KivAccessible.h"
#include "KivAnchors.h"
#include "KivErrors.h"
#include "KivTranslate.h"

#include <QAbstractButton>
#include <QFontDatabase>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShowEvent>
#include <QTextEdit>

namespace {

// The design font: the desktop's UI font family at 8 points.
QFont designFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(8);
    return font;
}

// True when the widget is, or sits inside, a multi-line text edit: such an
// edit keeps Enter and Esc for itself.
bool inMultiLineEdit(const QWidget* widget, const QWidget* form)
{
    for (; widget && widget != form; widget = widget->parentWidget())
        if (qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QTextEdit*>(widget))
            return true;
    return false;
}

bool canPress(const QPushButton* button)
{
    return button && button->isVisible() && button->isEnabled();
}

} // namespace

TKivForm::TKivForm(QWidget* parent) : QWidget(parent, Qt::Window), FAnchors(new TKivAnchorLayout(this))
{
    KivInstallAccessibleRoles();
    setWindowTitle(QStringLiteral("KivForm"));
    setFont(designFont());
    move(192, 103);
    resize(870, 640);
}

TKivForm::~TKivForm() = default;

void TKivForm::SetDefaultButton(QPushButton* button)
{
    if (FDefaultButton)
        FDefaultButton->setDefault(false);
    FDefaultButton = button;
    // The look of a default button; pressing it on Enter is the form's work.
    if (button)
        button->setDefault(true);
}

void TKivForm::SetCancelButton(QPushButton* button)
{
    FCancelButton = button;
}

void TKivForm::SetClientSize(int width, int height)
{
    resize(width, height);
    FAnchors->Apply();
}

void TKivForm::DoCreate()
{
    if (OnCreate)
        OnCreate(this);
    KivTranslateForm(this);
}

void TKivForm::DoShow()
{
    if (OnShow)
        OnShow(this);
}

void TKivForm::DoResize()
{
    if (OnResize)
        OnResize(this);
}

bool TKivForm::DialogKey(const QKeyEvent& event)
{
    const auto modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier)
        return false;
    QWidget* focus = focusWidget();
    if (inMultiLineEdit(focus, this))
        return false;

    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (auto* focusedButton = qobject_cast<QPushButton*>(focus); canPress(focusedButton)) {
            focusedButton->click();
            return true;
        }
        if (canPress(FDefaultButton)) {
            FDefaultButton->click();
            return true;
        }
        return false;
    case Qt::Key_Escape:
        if (canPress(FCancelButton)) {
            FCancelButton->click();
            return true;
        }
        return false;
    default:
        return false;
    }
}

bool TKivForm::event(QEvent* event)
{
    // Qt polishes a widget once it is complete, just before it is first
    // shown: the place for the creation step.
    if (event->type() == QEvent::Polish && !FCreated) {
        FCreated = true;
        KivGuardLater([this] { DoCreate(); });
    }
    return QWidget::event(event);
}

void TKivForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The window system's own show events (a restore from minimised) are no
    // showing of the form.
    if (event->spontaneous())
        return;
    KivGuardLater([this] {
        if (!FShownBefore && FPosition == TKivFormPosition::ScreenCenter)
            CentreOnScreen();
        FShownBefore = true;
        DoShow();
    });
}

void TKivForm::resizeEvent(QResizeEvent* event)
{
    // The anchors have already laid the controls out: they watch the form's
    // resizing and see the event first.
    QWidget::resizeEvent(event);
    KivGuardLater([this] { DoResize(); });
}

void TKivForm::keyPressEvent(QKeyEvent* event)
{
    bool used = false;
    KivGuard([&] { used = DialogKey(*event); });
    if (used)
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

void TKivForm::CentreOnScreen()
{
    const QScreen* screen = this->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize outer = frameGeometry().size();
    move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
}

void KivTranslateForm(QWidget* form)
{
    if (!form)
        return;
    // Each text is put back only when its translation differs, so that an
    // untranslated form sees no change at all.
    const auto put = [](const QString& text, const auto& set) {
        if (const QString translation = KivTranslateText(text); translation != text)
            set(translation);
    };
    put(form->windowTitle(), [form](const QString& text) { form->setWindowTitle(text); });
    QList<QWidget*> widgets = form->findChildren<QWidget*>();
    widgets.prepend(form);
    for (QWidget* widget : widgets) {
        put(widget->toolTip(), [widget](const QString& text) { widget->setToolTip(text); });
        put(widget->accessibleName(), [widget](const QString& text) { widget->setAccessibleName(text); });
        put(widget->accessibleDescription(), [widget](const QString& text) { widget->setAccessibleDescription(text); });
        if (auto* label = qobject_cast<QLabel*>(widget))
            put(label->text(), [label](const QString& text) { label->setText(text); });
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            put(button->text(), [button](const QString& text) { button->setText(text); });
        else if (auto* group = qobject_cast<QGroupBox*>(widget))
            put(group->title(), [group](const QString& text) { group->setTitle(text); });
    }
}
