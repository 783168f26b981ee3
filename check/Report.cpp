#include "Report.h"

#include <ostream>

void TStreamReport::Append(std::string_view line)
{
    FOut.write(line.data(), static_cast<std::streamsize>(line.size()));
    FOut.put('\n');
}
