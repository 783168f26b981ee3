#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class QFileDialog;
class QTemporaryDir;
class QWidget;

// Small utilities of the in-house widget library.

// Places a control inside its parent widget, by the parent's own width and
// height. Direction: 0 nothing, 1 vertical (top edge), 2 horizontal (left
// edge), 3 both; any other value does nothing. The new edge is
// (parent size - control size) * (percent / 100), truncated toward zero; the
// control's size never changes. No control, or no parent: nothing is done.
void CenterControlInParent(QWidget* control, std::uint8_t direction, int percent = 50);

// Where a dialog should start for a given file name: the name to preselect and
// the folder to open in. Either may be empty.
struct TKivDialogStart {
    QString FileName;
    QString Folder;

    friend bool operator==(const TKivDialogStart&, const TKivDialogStart&) = default;
};

// Splits a file name as SetupFileDialog does: trims every leading and trailing
// character of code 32 or less; an existing folder gives an empty name and the
// trimmed text as folder; otherwise the text is split after its last path
// separator ('/' on POSIX; '\', '/' or ':' on Windows), the separator staying
// with the folder.
TKivDialogStart KivDialogStartFor(const QString& filename);

// Primes a file dialog from the current file name (see KivDialogStartFor): its
// selected file and, where the name gives one, its start folder; an open dialog
// is also made to accept only an existing file in an existing folder. A save
// dialog keeps its mode and accepts any name. An empty file name leaves the
// dialog's name as it is, so prime a dialog that is new.
void SetupFileDialog(QFileDialog& dialog, const QString& filename);

// Turns a file-type list of the form "description|patterns|description|
// patterns" (patterns separated by ';') into a file dialog's name filters,
// "description (patterns)", with "*.*" standing for every file. A description
// without patterns is dropped.
QStringList KivNameFilters(const QString& filter);

// Enables or disables a control with a colour cue. A top-level window keeps its
// own state. An edit box or text edit gets the system window colour (enabled)
// or the button-face colour (disabled) as its background; any other control
// passes the call on to each of its child controls. A text edit (rich or
// plain) stays enabled, so that it still scrolls and lets its text be copied,
// and becomes read-only instead. With includeLabels, the labels beside the
// control whose buddy it is follow it.
void EnableControlCascade(QWidget* control, bool enable, bool includeLabels);

// The process's current directory.
QString GetCurrentWorkingDir();

// Makes a folder the process's current directory; a failure is ignored.
void SetCurrentWorkingDir(const QString& folder);

// True exactly when the path exists and is a directory.
bool FolderExists(const QString& path);

// Keeps what Qt saves in its own user-scope settings (the file dialogs'
// history, last folder and view, written as each dialog is destroyed) in a
// folder of its own for as long as it lives, and removes the folder with
// itself, so that nothing reaches the user's settings. Where no such folder
// can be made, the settings go nowhere. One at a time.
class TKivPrivateSettings
{
public:
    TKivPrivateSettings();
    ~TKivPrivateSettings();
    TKivPrivateSettings(const TKivPrivateSettings&) = delete;
    TKivPrivateSettings& operator=(const TKivPrivateSettings&) = delete;

    // The folder that holds the settings; empty where there is none.
    QString Folder() const;

private:
    std::unique_ptr<QTemporaryDir> FFolder;
};
