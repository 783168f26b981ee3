#include "KivErrors.h"

#include "Kivi18n.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include <cstdio>
#include <new>
#include <utility>

namespace {

TKivErrorHandler& installedHandler()
{
    static TKivErrorHandler handler;
    return handler;
}

} // namespace

void KivSetErrorHandler(TKivErrorHandler handler)
{
    installedHandler() = std::move(handler);
}

void KivUseErrorBox()
{
    KivSetErrorHandler(KivShowErrorBox);
}

std::string KivErrorBoxText(std::string_view message)
{
    std::string text(message);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.'))
        text += '.';
    return text;
}

void KivShowErrorBox(const std::string& message)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // No widgets to show a box with: say it where it can still be read.
        std::fprintf(stderr, "%s\n", KivErrorBoxText(message).c_str());
        return;
    }
    const QString text = QString::fromStdString(KivErrorBoxText(message));
    QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

std::string KivExceptionMessage(std::exception_ptr error)
{
    try {
        std::rethrow_exception(std::move(error));
    } catch (const std::bad_alloc&) {
        return OutOfMemoryMessage();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return WideToSystemText(TranslateUIText(L"Unknown error"));
    }
}

void KivHandleException(std::exception_ptr error) noexcept
{
    try {
        const std::string message = KivExceptionMessage(std::move(error));
        if (const auto& handler = installedHandler())
            handler(message);
        else
            std::fprintf(stderr, "%s\n", message.c_str());
    } catch (...) {
        // The handler itself failed (out of memory, a throwing box): there is
        // nowhere left to report to.
        std::fputs("Unhandled error\n", stderr);
    }
}

void KivHandleExceptionLater(std::exception_ptr error) noexcept
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) {
        KivHandleException(std::move(error));
        return;
    }
    try {
        QMetaObject::invokeMethod(
            application, [error] { KivHandleException(error); }, Qt::QueuedConnection);
    } catch (...) {
        // Out of memory for the queued call: report now rather than never.
        KivHandleException(std::move(error));
    }
}
