#pragma once

#include "CheckRun.h"
#include "KivForms.h"
#include "WindowCheck.h"

#include <QPlainTextEdit>

#include <string>
#include <string_view>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QContextMenuEvent;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QMimeData;
class QMouseEvent;
class QPushButton;
class QTextBlock;
class TKivAnnouncer;
class TKivFilenameEdit;
class TPlaceView;

// The report pane: plain text that the user may also edit. Files dropped on
// it are refused rather than pasted in as their names; text is taken as
// typed.
//
// A line of the pane may have a place (a finding's, numbered from 0 by the
// block's user state; -1 for none): a double-click on it, Ctrl+Enter on it
// and the context menu's "Show in catalogue" raise OnShowPlace, with the
// pane as sender and PlaceIndex() that line's number. Enter alone starts a
// new line as in any text.
class TReportPane : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit TReportPane(const QString& text, QWidget* parent = nullptr);

    // The place asked for by the last OnShowPlace.
    int PlaceIndex() const { return FPlaceIndex; }
    TNotifyEvent OnShowPlace;

protected:
    // Paints the pane's frame itself: at a fractional scale (1.5, say)
    // the style's frame lost its right or bottom edge to rounding.
    bool event(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // The selection as plain text alone, in UTF-8: no HTML nor rich text,
    // which for a long report took seconds and several times its size.
    // Selecting (the X11 selection) and copying the same text share it.
    QMimeData* createMimeDataFromSelection() const override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Raises OnShowPlace for the block's place; false where it has none.
    bool ShowPlaceOf(const QTextBlock& block);

    int FPlaceIndex = -1;
    // The text of the last selection given out, while the document and the
    // selection stay as they were.
    struct TSelectionText {
        int Revision = -1;
        int Start = 0;
        int End = 0;
        QByteArray Text;
    };
    mutable TSelectionText FSelection;
};

// The report pane as the report of one check run. Appended lines are
// collected and reach the pane in pieces of FlushFrom bytes or more, by
// Flush or, when the run ends by an exception, by the destructor, so the
// lines written before the error stay. Only the last piece waits for the
// end, so that an error that leaves little memory (out of memory, say)
// needs little to show it. Each line shows as ReportLineText reads it, with
// the character set that the run tells (SetCharset): the one the original
// catalogue declares.
class TPaneReport : public TReport
{
public:
    explicit TPaneReport(QPlainTextEdit& pane);
    ~TPaneReport() override;
    TPaneReport(const TPaneReport&) = delete;
    TPaneReport& operator=(const TPaneReport&) = delete;

    // Empties the pane and forgets the lines not yet shown.
    void Clear() override;
    // Adds the line and a line break at the end of the pane's text (on Flush).
    void Append(std::string_view line) override;
    void SetCharset(const std::string& charset) override { FCharset = charset; }
    // Shows the collected lines at the end of the pane's text.
    void Flush();

    // Collected lines are shown once they hold this many bytes.
    static constexpr std::size_t FlushFrom = std::size_t(256) << 10;

private:
    // The lines as text, read by ReportLineText where they are not UTF-8.
    QString PendingText();

    QPlainTextEdit& FPane;
    std::string FCharset; // the original's, empty until told
    std::string FPending; // each line followed by '\n'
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
    // Off: the line check, its report as ever. On: the entry check.
    QCheckBox* cbEntryCheck;
    QPushButton* pbCheck;
    TReportPane* reReport;
    QPushButton* pbClose;

    // Event handlers.
    void FormShow(QObject* sender);
    void FormResize(QObject* sender);
    void pbCheckClick(QObject* sender);
    void pbCloseClick(QObject* sender);
    void reReportShowPlace(QObject* sender);
    // A field with no folder of its own browses in the other's.
    void feOriginalChange(QObject* sender);
    void feTranslatedChange(QObject* sender);

    // Tells assistive technology how the last run ended.
    TKivAnnouncer* RunEnd() const { return FRunEnd; }

    // The window showing a finding's place; null until one was shown.
    TPlaceView* PlaceView() const { return FPlaceView; }

    // The faults a test puts into the window's check runs (null: none); they
    // must outlive the runs.
    void SetCheckSeams(const TTestSeams* seams) { FCheckSeams = seams; }

protected:
    // The creation step, then the layout fitted to the translated captions.
    void DoCreate() override;

private:
    // The steps of the constructor: the controls as the design places
    // them, the Tab order, and the handlers of their events.
    void CreateFields();
    void CreateModeGroup();
    void CreateCheckAndReport();
    void OrderTabStops();
    void ConnectHandlers();
    // Fits the controls to their captions and anchors them; runs again
    // once the captions are translated.
    void FitLayout();
    void FitCaptions();
    // Moves each row of controls down below the one above it, as far as
    // the rows above grew.
    void StackRows();
    // Breaks the entry check's caption into lines that fit beside the mode.
    void WrapEntryCheckCaption();

    QButtonGroup* FParamCheckItems;
    QString FEntryCheckCaption; // as translated, on one line
    TPlaceView* FPlaceView = nullptr;
    TKivAnnouncer* FRunEnd;
    // The last run's catalogues (in the file system's encoding) and the
    // places of its findings.
    std::string FRunOriginal;
    std::string FRunTranslated;
    std::vector<TFindingPlace> FPlaces;
    const TTestSeams* FCheckSeams = nullptr;
};

// The application's settings, set once a QApplication exists: its name and
// title "Polyvet", its icon and desktop entry, and the error box as the way
// every escaped error is shown.
void SetupApplication();

// The whole program: initialises the application, turns translation on for
// the user's language, creates the main window,
// shows it and runs the message loop until the window has closed.
int RunApplication(int argc, char* argv[]);
