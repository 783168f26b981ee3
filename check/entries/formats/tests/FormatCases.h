#pragma once

// A format language's table of cases: texts read as identifiers (valid or
// not, with the reason), and pairs of an identifier and a form with what
// msgfmt -c and the language's rules make of them.

#include "FormatLanguage.h"

#include <ostream>
#include <span>
#include <string_view>
#include <vector>

namespace formats {

// How the tests print a fault.
inline void PrintTo(TFormatFault fault, std::ostream* out)
{
    static constexpr const char* names[] = {"None", "Invalid", "Differ", "NotSimple"};
    *out << names[static_cast<int>(fault)];
}

} // namespace formats

namespace formats::cases {

struct TParseCase {
    std::string_view Text;
    bool Valid = false;
    std::string_view Why;
    bool AsTranslation = false; // read as a form of msgstr
};

struct TPairCase {
    std::string_view Identifier;
    std::string_view Form;
    TFormatFault Expected = TFormatFault::None;
    std::string_view Why;
    bool MayOmitCount = false;
    // msgfmt -c of GNU gettext 0.21 says otherwise, and Why says why we do
    // not follow it.
    bool PeerDiffers = false;
};

struct TFormatTable {
    std::string_view Language;
    std::vector<TParseCase> Texts;
    std::vector<TPairCase> Pairs;
};

// Every language's table, in the order of the manual.
std::span<const TFormatTable* const> AllTables();

// Each language's table, defined in its Format*Test.cpp.
extern const TFormatTable CTable;
extern const TFormatTable ObjCTable;
extern const TFormatTable CxxTable;
extern const TFormatTable PythonTable;
extern const TFormatTable PythonBraceTable;
extern const TFormatTable JavaTable;
extern const TFormatTable JavaPrintfTable;
extern const TFormatTable CSharpTable;
extern const TFormatTable JavaScriptTable;
extern const TFormatTable SchemeTable;
extern const TFormatTable LispTable;
extern const TFormatTable ElispTable;
extern const TFormatTable LibrepTable;
extern const TFormatTable RustTable;
extern const TFormatTable GoTable;
extern const TFormatTable RubyTable;
extern const TFormatTable ShTable;
extern const TFormatTable ShPrintfTable;
extern const TFormatTable AwkTable;
extern const TFormatTable LuaTable;
extern const TFormatTable ObjectPascalTable;
extern const TFormatTable Modula2Table;
extern const TFormatTable DTable;
extern const TFormatTable OCamlTable;
extern const TFormatTable SmalltalkTable;
extern const TFormatTable QtTable;
extern const TFormatTable QtPluralTable;
extern const TFormatTable KdeTable;
extern const TFormatTable KdeKuitTable;
extern const TFormatTable BoostTable;
extern const TFormatTable TclTable;
extern const TFormatTable PerlTable;
extern const TFormatTable PerlBraceTable;
extern const TFormatTable PhpTable;
extern const TFormatTable GccInternalTable;
extern const TFormatTable GfcInternalTable;
extern const TFormatTable YcpTable;

} // namespace formats::cases
