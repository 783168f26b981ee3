#include "KivGeneral.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include <sys/stat.h>

namespace {

// (difference * percent / 100), truncated toward zero. A wild percentage is
// held to the coordinates a widget can take (QRect's right edge must not
// overflow).
int scaledEdge(int difference, int percent)
{
    const double edge = std::trunc(static_cast<double>(difference) * (static_cast<double>(percent) / 100.0));
    constexpr double limit = QWIDGETSIZE_MAX;
    return static_cast<int>(std::clamp(edge, -limit, limit));
}

bool isPathSeparator(QChar c)
{
    return c == u'/';
}

QString trimmedControls(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first).unicode() <= 32)
        ++first;
    while (last > first && text.at(last - 1).unicode() <= 32)
        --last;
    return text.mid(first, last - first);
}

bool isTextEdit(const QWidget* control)
{
    return qobject_cast<const QPlainTextEdit*>(control) || qobject_cast<const QTextEdit*>(control);
}

void setBackground(QWidget* control, QPalette::ColorRole systemRole)
{
    QPalette palette = control->palette();
    palette.setColor(QPalette::Base, QApplication::palette().color(systemRole));
    control->setPalette(palette);
}

} // namespace

void CenterControlInParent(QWidget* control, std::uint8_t direction, int percent)
{
    if (direction == 0 || !control)
        return;
    const QWidget* parent = control->parentWidget();
    if (!parent)
        return;
    int left = control->x();
    int top = control->y();
    if (direction == 2 || direction == 3)
        left = scaledEdge(parent->width() - control->width(), percent);
    if (direction == 1 || direction == 3)
        top = scaledEdge(parent->height() - control->height(), percent);
    control->move(left, top);
}

TKivDialogStart KivDialogStartFor(const QString& filename)
{
    const QString trimmed = trimmedControls(filename);
    if (FolderExists(trimmed))
        return {QString(), trimmed};
    qsizetype split = trimmed.size();
    while (split > 0 && !isPathSeparator(trimmed.at(split - 1)))
        --split;
    return {trimmed.mid(split), trimmed.left(split)};
}

void SetupFileDialog(QFileDialog& dialog, const QString& filename)
{
    const TKivDialogStart start = KivDialogStartFor(filename);
    if (!start.Folder.isEmpty())
        dialog.setDirectory(QDir::current().absoluteFilePath(start.Folder));
    // An empty name selects nothing: the dialog keeps the name it has, none
    // for a new dialog.
    dialog.selectFile(start.FileName);
    if (dialog.acceptMode() == QFileDialog::AcceptOpen)
        dialog.setFileMode(QFileDialog::ExistingFile);
}

QStringList KivNameFilters(const QString& filter)
{
    QStringList result;
    if (filter.isEmpty())
        return result;
    const QStringList parts = filter.split(u'|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        const QStringList given = parts.at(i + 1).split(u';', Qt::SkipEmptyParts);
        for (const QString& raw : given) {
            const QString pattern = raw.trimmed();
            if (pattern.isEmpty())
                continue;
            patterns << (pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern);
        }
        if (patterns.isEmpty())
            continue;
        result << parts.at(i).trimmed() + QLatin1String(" (") + patterns.join(u' ') + u')';
    }
    return result;
}

void EnableControlCascade(QWidget* control, bool enable, bool includeLabels)
{
    if (!control)
        return;
    if (!control->isWindow())
        control->setEnabled(enable);
    if (qobject_cast<QLineEdit*>(control) || isTextEdit(control)) {
        setBackground(control, enable ? QPalette::Base : QPalette::Button);
    } else {
        const auto children = control->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        for (QWidget* child : children)
            EnableControlCascade(child, enable, true);
    }
    if (isTextEdit(control)) {
        control->setEnabled(true);
        if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
            plain->setReadOnly(!enable);
        else if (auto* rich = qobject_cast<QTextEdit*>(control))
            rich->setReadOnly(!enable);
    }
    if (includeLabels) {
        if (QWidget* parent = control->parentWidget()) {
            const auto labels = parent->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
            for (QLabel* label : labels) {
                if (label->buddy() == control)
                    EnableControlCascade(label, enable, true);
            }
        }
    }
}

QString GetCurrentWorkingDir()
{
    return QDir::toNativeSeparators(QDir::currentPath());
}

void SetCurrentWorkingDir(const QString& folder)
{
    // A folder that has gone away leaves the current directory where it is.
    static_cast<void>(QDir::setCurrent(folder));
}

bool FolderExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

namespace {

// A folder that cannot be made: /dev/null is no folder.
const QString NowhereFolder = QStringLiteral("/dev/null/settings");

void pointUserSettingsAt(const QString& folder)
{
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, folder);
}

} // namespace

TKivPrivateSettings::TKivPrivateSettings() : FFolder(std::make_unique<QTemporaryDir>())
{
    if (!FFolder->isValid())
        FFolder.reset();
    pointUserSettingsAt(FFolder ? FFolder->path() : NowhereFolder);
}

TKivPrivateSettings::~TKivPrivateSettings()
{
    // What is saved after this goes nowhere either.
    pointUserSettingsAt(NowhereFolder);
}

QString TKivPrivateSettings::Folder() const
{
    return FFolder ? FFolder->path() : QString();
}
