#pragma once

#include <string>
#include <string_view>
#include <vector>

class TLineCollator;

// The parameter-check modes, as the "Parameters check" choice offers them.
// Any other value behaves as pcmNone.
enum TParamCheckMode : int
{
    pcmNone = 0,     // "No parameter checking"
    pcmNumbered = 1, // "Check %1, %2 style parameters": the same set of parameters
    pcmPrintf = 2,   // "Check %s, %d style parameters": the same sequence, byte for byte
};

// The marker string of an entry text: each '%' with the character right after
// it (NUL when the '%' ends the text); the character after a '%' never starts
// a pair of its own.
std::string ExtractParameters(std::string_view text);

// ExtractParameters into markers, which keeps its room from one text to the
// next.
void ExtractParametersInto(std::string_view text, std::string& markers);

// ExtractParameters(text) == markers, in one pass over text and without
// making its markers.
bool HasParameterMarkers(std::string_view text, std::string_view markers) noexcept;

// The parameter items that the set comparison derives from a marker string,
// in the order they are found (duplicates kept).
std::vector<std::string> ParameterItems(std::string_view markers);

// True when every item of either marker string is the same as some item of
// the other, under the collator's line comparison.
bool SameParameterSet(std::string_view sourceMarkers, std::string_view translatedMarkers,
                      const TLineCollator& collator);

// The items of a marker string, each once, for comparing one set with many
// others: SameParameterSet(a, b) is TParameterSet(a).Same(TParameterSet(b)).
// The items' sort keys are made when a comparison first needs them: a set
// serves one thread at a time.
class TParameterSet
{
public:
    TParameterSet(std::string_view markers, const TLineCollator& collator);
    bool Same(const TParameterSet& set) const;

private:
    const std::vector<std::string>& Keys() const;

    const TLineCollator* FCollator;
    std::vector<std::string> FItems;
    mutable std::vector<std::string> FKeys;
    mutable bool FKeysMade = false;
};

// True when the translated text carries the same parameters as the source
// text under the mode. An untranslated side (exactly two double quotes)
// always agrees.
bool ParametersMatch(std::string_view source, std::string_view translated, int mode, const TLineCollator& collator);
