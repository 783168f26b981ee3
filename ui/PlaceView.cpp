#include "PlaceView.h"

#include "CatalogueText.h"
#include "DeclaredCharset.h"
#include "Findings.h"
#include "KivTranslate.h"
#include "ReportText.h"
#include "entries/PoCatalogue.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

bool isBlank(std::string_view line)
{
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; });
}

std::vector<std::string_view> splitLines(std::string_view bytes)
{
    std::vector<std::string_view> lines;
    SplitCatalogueText(bytes, lines);
    return lines;
}

// The file's bytes, or nothing where it cannot be read.
std::optional<QByteArray> readFile(const std::string& name)
{
    QFile file(QFile::decodeName(QByteArray::fromStdString(name)));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

std::string_view viewOf(const QByteArray& bytes)
{
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// The entry of the catalogue that holds the line: the one whose msgid lies
// among the lines of the entry around it, else the last one before it.
const TPoEntry* entryAt(const TPoCatalogue& catalogue, const TEntryLines& around, std::uint64_t line)
{
    const TPoEntry* before = nullptr;
    for (const TPoEntry& entry : catalogue.Entries()) {
        if (entry.Line >= around.First && entry.Line <= around.Last)
            return &entry;
        if (entry.Line <= line)
            before = &entry;
    }
    return before;
}

// The index of the list's line that begins at the file's line, or -1.
TLineIndex indexOfLine(const TLineList& list, std::uint64_t line)
{
    TLineIndex low = 0;
    TLineIndex high = list.Count();
    while (low < high) {
        const TLineIndex middle = low + (high - low) / 2;
        if (list.LineNumber(middle) < line)
            low = middle + 1;
        else
            high = middle;
    }
    return low < list.Count() && list.LineNumber(low) == line ? low : -1;
}

void markLines(QPlainTextEdit& pane, const TEntryLines& lines, std::uint64_t at)
{
    QList<QTextEdit::ExtraSelection> marks;
    QTextDocument* document = pane.document();
    for (std::uint64_t n = lines.First; n >= 1 && n <= lines.Last; ++n) {
        const QTextBlock block = document->findBlockByNumber(static_cast<int>(n - 1));
        if (!block.isValid())
            break;
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(block);
        mark.format.setBackground(pane.palette().color(QPalette::Highlight).lighter(170));
        mark.format.setProperty(QTextFormat::FullWidthSelection, true);
        marks.append(mark);
    }
    pane.setExtraSelections(marks);
    const QTextBlock block = document->findBlockByNumber(static_cast<int>(std::max<std::uint64_t>(at, 1) - 1));
    QTextCursor cursor(block.isValid() ? block : document->firstBlock());
    pane.setTextCursor(cursor);
    pane.centerCursor();
}

// Shows the file in the pane at the line, its entry marked, and names it in
// the label; a file that cannot be read says so.
void showFileAt(QLabel& label, QPlainTextEdit& pane, const std::string& name, std::uint64_t line)
{
    const QString shownName = QFile::decodeName(QByteArray::fromStdString(name));
    const std::optional<QByteArray> bytes = readFile(name);
    if (!bytes) {
        label.setText(shownName);
        pane.setExtraSelections({});
        pane.setPlainText(QString::fromStdWString(TranslateUIText(L"The file cannot be read.")));
        return;
    }
    label.setText(line > 0 ? shownName + u':' + QString::number(line) : shownName);
    pane.setPlainText(CatalogueViewText(viewOf(*bytes)));
    markLines(pane, line > 0 ? EntryLinesAround(viewOf(*bytes), line) : TEntryLines{}, line);
}

} // namespace

QString CatalogueViewText(std::string_view bytes)
{
    const std::string charset = DeclaredCharset(bytes);
    QString text;
    bool first = true;
    for (const std::string_view line : splitLines(bytes)) {
        if (!first)
            text += u'\n';
        first = false;
        QString shown = ReportLineText(line, charset);
        for (QChar& c : shown)
            if (c == u'\r' || c == u'\n' || c == QChar::ParagraphSeparator || c == QChar(0xFDD0) || c == QChar(0xFDD1))
                c = QChar::LineSeparator;
        text += shown;
    }
    return text;
}

TEntryLines EntryLinesAround(std::string_view bytes, std::uint64_t line)
{
    const std::vector<std::string_view> lines = splitLines(bytes);
    if (line == 0 || line > lines.size())
        return {};
    TEntryLines entry{line, line};
    if (isBlank(lines[line - 1]))
        return entry;
    while (entry.First > 1 && !isBlank(lines[entry.First - 2]))
        --entry.First;
    while (entry.Last < lines.size() && !isBlank(lines[entry.Last]))
        ++entry.Last;
    return entry;
}

std::uint64_t MatchingEntryLine(const std::string& file, std::uint64_t line, const std::string& otherFile)
{
    try {
        const std::optional<QByteArray> bytes = readFile(file);
        if (!bytes)
            return 0;
        TPoCatalogue catalogue;
        catalogue.SetText(viewOf(*bytes));
        const TPoEntry* entry = entryAt(catalogue, EntryLinesAround(viewOf(*bytes), line), line);
        TPoCatalogue other;
        other.LoadFromFile(otherFile);
        if (entry) {
            const TPoEntry* found = nullptr;
            for (const TPoEntry& candidate : other.Entries()) {
                if (candidate.HasContext != entry->HasContext || candidate.RawContext() != entry->RawContext()
                    || candidate.RawId() != entry->RawId())
                    continue;
                if (candidate.Obsolete == entry->Obsolete)
                    return candidate.Line;
                if (!found)
                    found = &candidate;
            }
            if (found)
                return found->Line;
        }
        // As the line check finds it: the joined identifier line, without
        // regard to letter case.
        TLineList lines;
        lines.SetText(viewOf(*bytes));
        JoinContinuationLines(lines);
        const TLineIndex at = indexOfLine(lines, entry ? entry->Line : line);
        if (at < 0)
            return 0;
        TLineList otherLines;
        otherLines.LoadFromFile(otherFile);
        JoinContinuationLines(otherLines);
        const TLineIndex match = otherLines.IndexOf(lines.Get(at));
        return match < 0 ? 0 : otherLines.LineNumber(match);
    } catch (...) {
        // A catalogue that does not read has no matching entry to show.
        return 0;
    }
}

TPlaceView::TPlaceView(QWidget* parent) : TKivForm(parent)
{
    setObjectName(QStringLiteral("PlaceView"));
    setWindowTitle(KivUIText("Show in catalogue"));
    resize(720, 560);

    const auto makePane = [this](const char* name) {
        auto* pane = new QPlainTextEdit(this);
        pane->setObjectName(QString::fromLatin1(name));
        pane->setReadOnly(true);
        pane->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
        pane->setLineWrapMode(QPlainTextEdit::NoWrap);
        pane->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        pane->setTabChangesFocus(true);
        return pane;
    };
    lbPlace = new QLabel(this);
    lbPlace->setObjectName(QStringLiteral("lbPlace"));
    edPlace = makePane("edPlace");
    lbPlace->setBuddy(edPlace);
    lbOther = new QLabel(this);
    lbOther->setObjectName(QStringLiteral("lbOther"));
    edOther = makePane("edOther");
    lbOther->setBuddy(edOther);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setChildrenCollapsible(false);
    for (const auto& [label, pane] : {std::pair{lbPlace, edPlace}, std::pair{lbOther, edOther}}) {
        auto* part = new QWidget(splitter);
        auto* column = new QVBoxLayout(part);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(label);
        column->addWidget(pane, 1);
        splitter->addWidget(part);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter);
}

TPlaceView::~TPlaceView() = default;

void TPlaceView::ShowPlace(const std::string& file, std::uint64_t line, const std::string& otherFile)
{
    showFileAt(*lbPlace, *edPlace, file, line);
    edPlace->setAccessibleName(lbPlace->text());
    const std::uint64_t otherLine = MatchingEntryLine(file, line, otherFile);
    if (otherLine > 0) {
        showFileAt(*lbOther, *edOther, otherFile, otherLine);
    } else {
        lbOther->setText(QFile::decodeName(QByteArray::fromStdString(otherFile)));
        edOther->setExtraSelections({});
        edOther->setPlainText(QString::fromStdWString(TranslateUIText(L"No matching entry in this catalogue.")));
    }
    edOther->setAccessibleName(lbOther->text());
    setWindowTitle(lbPlace->text());
}

bool TPlaceView::DialogKey(const QKeyEvent& event)
{
    // The panes are read-only: Esc closes the window wherever the focus is.
    if (event.key() == Qt::Key_Escape && (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        close();
        return true;
    }
    return TKivForm::DialogKey(event);
}
