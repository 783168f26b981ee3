#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

// Where a check run writes: a list of lines that can be cleared and grown
// at its end. The main window's report pane is one, a stream another.
class TReport
{
public:
    virtual ~TReport() = default;
    virtual void Clear() = 0;
    virtual void Append(std::string_view line) = 0;
    // The character set that the original declares (TCatalogueLoad::
    // Charset), told before the lines of its check: a report that shows its
    // lines as text reads their catalogue bytes in it. Kept by no other.
    virtual void SetCharset(const std::string& /*charset*/) {}
};

// A report kept in memory.
class TLinesReport : public TReport
{
public:
    void Clear() override { Lines.clear(); }
    void Append(std::string_view line) override { Lines.emplace_back(line); }

    std::vector<std::string> Lines;
};

// A report written to a stream, each line followed by a line feed. A stream
// cannot take back what it was given, so Clear does nothing.
class TStreamReport : public TReport
{
public:
    explicit TStreamReport(std::ostream& out) : FOut(out) {}
    void Clear() override {}
    void Append(std::string_view line) override;

private:
    std::ostream& FOut;
};
