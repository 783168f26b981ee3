#pragma once

#include "CheckRun.h"
#include "KivForms.h"

#include <QPlainTextEdit>

#include <optional>
#include <string>
#include <string_view>

class QButtonGroup;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QGroupBox;
class QLabel;
class QPushButton;
class TKivFilenameEdit;

// The report pane: plain text that the user may also edit. Files dropped on
// it are refused rather than pasted in as their names; text is taken as
// typed.
class TReportPane : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit TReportPane(const QString& text, QWidget* parent = nullptr);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

// The report pane as the report of one check run. Appended lines are
// collected and reach the pane in pieces of FlushFrom bytes or more, by
// Flush or, when the run ends by an exception, by the destructor, so the
// lines written before the error stay. Only the last piece waits for the
// end, so that an error that leaves little memory (out of memory, say)
// needs little to show it. Each line shows as ReportLineText reads it, with
// the character set that the original catalogue (at originalName, in the
// file system's encoding) declares.
class TPaneReport : public TReport
{
public:
    explicit TPaneReport(QPlainTextEdit& pane, std::string originalName = {});
    ~TPaneReport() override;
    TPaneReport(const TPaneReport&) = delete;
    TPaneReport& operator=(const TPaneReport&) = delete;

    // Empties the pane and forgets the lines not yet shown.
    void Clear() override;
    // Adds the line and a line break at the end of the pane's text (on Flush).
    void Append(std::string_view line) override;
    // Shows the collected lines at the end of the pane's text.
    void Flush();

    // Collected lines are shown once they hold this many bytes.
    static constexpr std::size_t FlushFrom = std::size_t(256) << 10;

private:
    // The lines as text, read by ReportLineText where they are not UTF-8.
    QString PendingText();
    // The character set the original declares, read from its file when
    // first needed.
    const std::string& Charset();

    QPlainTextEdit& FPane;
    std::string FOriginalName;
    std::optional<std::string> FCharset; // see Charset()
    std::string FPending;                // each line followed by '\n'
};

// The main window: the two catalogues' file-name fields, the parameter-check
// mode, the Check button, the report pane and Close. Closing it ends the
// program.
class TMain : public TKivForm
{
    Q_OBJECT

public:
    explicit TMain(QWidget* parent = nullptr);
    ~TMain() override;

    // The selected index of rgParamCheck, the parameter-check mode: 0, 1 or 2.
    int ParamCheckMode() const;

    // The controls, each named (objectName) as here.
    QLabel* Label3;
    QLabel* Label1;
    TKivFilenameEdit* feOriginal;
    QLabel* Label2;
    TKivFilenameEdit* feTranslated;
    QGroupBox* rgParamCheck;
    QPushButton* pbCheck;
    TReportPane* reReport;
    QPushButton* pbClose;

    // Event handlers.
    void FormShow(QObject* sender);
    void FormResize(QObject* sender);
    void pbCheckClick(QObject* sender);
    void pbCloseClick(QObject* sender);

protected:
    // The creation step, then the layout fitted to the translated captions.
    void DoCreate() override;

private:
    // Fits the controls to their captions and anchors them; runs again
    // once the captions are translated.
    void FitLayout();
    void FitCaptions();

    QButtonGroup* FParamCheckItems;
};

// The application's settings, set once a QApplication exists: its name and
// title "Polyvet", its icon and desktop entry, and the error box as the way
// every escaped error is shown.
void SetupApplication();

// The whole program: initialises the application, turns translation on for
// the user's language, creates the main window,
// shows it and runs the message loop until the window has closed.
int RunApplication(int argc, char* argv[]);
