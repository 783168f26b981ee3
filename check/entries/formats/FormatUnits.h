#pragma once

// The languages' objects, one defined by each language's unit, for the
// table of FormatLanguages.cpp.

#include "FormatLanguage.h"

namespace formats {

const TFormatLanguage& CFormat();
const TFormatLanguage& ObjCFormat();
const TFormatLanguage& CxxFormat();
const TFormatLanguage& PythonFormat();
const TFormatLanguage& PythonBraceFormat();
const TFormatLanguage& JavaFormat();
const TFormatLanguage& JavaPrintfFormat();
const TFormatLanguage& CSharpFormat();
const TFormatLanguage& JavaScriptFormat();
const TFormatLanguage& SchemeFormat();
const TFormatLanguage& LispFormat();
const TFormatLanguage& ElispFormat();
const TFormatLanguage& LibrepFormat();
const TFormatLanguage& RustFormat();
const TFormatLanguage& GoFormat();
const TFormatLanguage& RubyFormat();
const TFormatLanguage& ShFormat();
const TFormatLanguage& ShPrintfFormat();
const TFormatLanguage& AwkFormat();
const TFormatLanguage& LuaFormat();
const TFormatLanguage& ObjectPascalFormat();
const TFormatLanguage& Modula2Format();
const TFormatLanguage& DFormat();
const TFormatLanguage& OCamlFormat();
const TFormatLanguage& SmalltalkFormat();
const TFormatLanguage& QtFormat();
const TFormatLanguage& QtPluralFormat();
const TFormatLanguage& KdeFormat();
const TFormatLanguage& KdeKuitFormat();
const TFormatLanguage& BoostFormat();
const TFormatLanguage& TclFormat();
const TFormatLanguage& PerlFormat();
const TFormatLanguage& PerlBraceFormat();
const TFormatLanguage& PhpFormat();
const TFormatLanguage& GccInternalFormat();
const TFormatLanguage& GfcInternalFormat();
const TFormatLanguage& YcpFormat();

} // namespace formats
