#pragma once

#include "KivForms.h"

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

class QLabel;
class QPlainTextEdit;

// The text of a catalogue as the place view shows it: one line of text per
// line of the file, split as the check splits it (CR LF, CR and LF each end
// a line; a zero byte ends the text), each read as the report reads its
// lines, in the character set that the catalogue declares. Characters that
// the pane would take as the end of a line stand as U+2028, which it shows
// as a break within the line, so that line n of the file is the pane's
// block n - 1.
QString CatalogueViewText(std::string_view bytes);

// The lines of the entry around a line (counted from 1): the lines up to the
// blank lines, or the ends of the file, before and after it. A blank line is
// an entry of its own.
struct TEntryLines {
    std::uint64_t First = 0;
    std::uint64_t Last = 0;
};
TEntryLines EntryLinesAround(std::string_view bytes, std::uint64_t line);

// Where the entry at a line of one catalogue (the line counted from 1) is in
// the other: the line of its msgid, found by context and identifier as
// written (or, failing that, by the identifier without regard to letter
// case, as the line check finds it); 0 where the other has no such entry or
// either catalogue cannot be read.
std::uint64_t MatchingEntryLine(const std::string& file, std::uint64_t line, const std::string& otherFile);

// The place of a finding: a window beside the main window that shows the
// catalogue scrolled to the finding's line with its entry marked, and below
// it the other catalogue at the matching entry, where there is one. Both
// panes are read-only; Esc closes the window.
class TPlaceView : public TKivForm
{
    Q_OBJECT

public:
    explicit TPlaceView(QWidget* parent = nullptr);
    ~TPlaceView() override;

    // Shows the place: the file (in the file system's encoding) at the line,
    // and otherFile at its matching entry. A file that cannot be read says
    // so in its pane.
    void ShowPlace(const std::string& file, std::uint64_t line, const std::string& otherFile);

    QLabel* lbPlace;
    QPlainTextEdit* edPlace;
    QLabel* lbOther;
    QPlainTextEdit* edOther;

protected:
    bool DialogKey(const QKeyEvent& event) override;
};
