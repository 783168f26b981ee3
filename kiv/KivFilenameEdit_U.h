#pragma once

#include "KivFrames.h"

#include <QString>

#include <cstdint>
#include <exception>
#include <memory>

class QDragEnterEvent;
class QDropEvent;
class QEvent;
class QFileDialog;
class QFocusEvent;
class QLineEdit;
class QPushButton;
class QResizeEvent;
class QShowEvent;
class TKivDialogSettings;

// Whether browses run Qt's own file dialog rather than the platform's: the
// tests drive Qt's. Off unless set.
void KivSetQtFileDialogs(bool value);
bool KivQtFileDialogs();

// Which dialog the browse button brings up.
enum TKivFilenamEditType : std::uint8_t
{
    fetOpen = 0,
    fetSave = 1
};

// A file-name field: an edit box with a square browse button beside it that
// brings up an open-file or save-file dialog primed from the current text.
// Every browse leaves the process's current directory as it found it. The
// field keeps the height of its edit box; a wider field stretches the edit box
// and moves the button with the right edge; a font too large for the edit
// box's height makes the field as tall as the edit box needs. Focus given to the field lands in
// its edit box. Dropping one local file on the field names that file.
class TKivFilenameEdit : public TKivFrame
{
    Q_OBJECT

public:
    explicit TKivFilenameEdit(QWidget* parent = nullptr);
    ~TKivFilenameEdit() override;

    // The edit box's text exactly as typed, blanks included.
    QString Filename() const;
    void SetFilename(const QString& value);

    void SetFilenameEditType(TKivFilenamEditType value) { FFilenameEditType = value; }

    // A start folder for the dialog where the current text names none.
    void SetInitialDir(const QString& value) { FInitialDir = value; }

    // The file types: "description|patterns|description|patterns", patterns
    // separated by ';' ("*.*" means every file).
    QString Filter() const { return FFilter; }
    void SetFilter(const QString& value) { FFilter = value; }

    // Position, counted from 1, of the file type that the dialog preselects;
    // 0 leaves the dialog's own choice.
    std::int32_t FilterIndex() const { return FFilterIndex; }
    void SetFilterIndex(std::int32_t value) { FFilterIndex = value; }

    // The extension added to a name typed without one, such as ".po".
    QString DefaultExt() const { return FDefaultExt; }
    void SetDefaultExt(const QString& value) { FDefaultExt = value; }

    // Whether the field as a whole is a stop in its window's Tab order; a new
    // field is not. The edit box and the button are stops either way.
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool value);

    // Enables or disables the field and, with colour cues, its edit box and
    // button. QWidget::setEnabled has the same effect.
    void SetEnabled(bool value);

    // Raised, with the field as sender, whenever the edit box's text changes.
    TNotifyEvent OnChange;

    // Names the edit box for assistive tools after the label whose buddy the
    // field is (its text without the accelerator mark and a closing colon),
    // and the browse button, named "Browse…" until then, "Browse: " and the
    // same text, which also describes it.
    // Runs each time the field is shown and when the language changes.
    void UpdateAccessibleNames();

    QLineEdit* edFilename() const { return FedFilename; }
    QPushButton* pbBrowse() const { return FpbBrowse; }
    // The settings of the open and the save dialog, for a holder to adjust
    // (title, options, view mode, labels, sidebar, history, schemes). They
    // are never shown themselves: each browse runs a dialog of the field's
    // window made from them, the platform's own file dialog where there is
    // one. Made when first asked for; a browse before that runs a dialog
    // with the defaults. The history, sidebar and view that the user leaves
    // in a browse dialog carry over to the next one and into Qt's saved
    // file-dialog state, which these objects never overwrite with an older
    // state of their own.
    QFileDialog* OpenDialog() const;
    QFileDialog* SaveDialog() const;

    // Runs the browse with the dialog of FilenameEditType. An exception passes
    // on to the caller, after the current directory has been restored.
    void Browse();

    // Handlers of the field's own events.
    void edFilenameChange(QObject* sender);
    void pbBrowseClick(QObject* sender);
    void FrameEnter(QObject* sender);

protected:
    // Runs the browse's dialog modally and gives the window back the
    // keyboard; true when the user confirmed. Tests replace it.
    virtual bool ExecuteDialog(QFileDialog& dialog);

    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BrowseWith(TKivDialogSettings* settings, TKivFilenamEditType type);
    // Lays the edit box and the square button out at the height, which the
    // field then keeps.
    void LayOut(int height);
    void FitToFont();
    void ApplyAnchors();
    // The local file that a drag carries, or an empty text when it carries
    // anything else.
    static QString DroppedFile(const QDropEvent& event);

    QLineEdit* FedFilename;
    QPushButton* FpbBrowse;
    mutable std::unique_ptr<TKivDialogSettings> FOpenDialog1;
    mutable std::unique_ptr<TKivDialogSettings> FSaveDialog1;

    TKivFilenamEditType FFilenameEditType = fetOpen;
    QString FInitialDir;
    QString FFilter;
    std::int32_t FFilterIndex = 0;
    QString FDefaultExt;
    bool FTabStop = false;

    // Distances kept by the anchors: the edit box's right edge and the
    // button's left edge from the field's right edge.
    int FEditRightGap = 0;
    int FButtonRightGap = 0;
    bool FAnchored = false;
    int FDesignHeight = 0;

    // Why the field itself got the focus, while FrameEnter hands it on.
    Qt::FocusReason FEnterReason = Qt::OtherFocusReason;

    // While SetFilename runs, an OnChange handler's exception is kept here
    // and rethrown to SetFilename's caller rather than crossing Qt's signal
    // machinery.
    std::exception_ptr* FChangeError = nullptr;
};
