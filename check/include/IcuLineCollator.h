#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct UCollator;
struct UCollationElements;

// The line comparison done by ICU alone, without any shortcut: two lines
// are the same line when the collation of the chosen locale finds them
// equal at secondary strength, with blanks and punctuation counting and no
// normalisation. TLineCollator takes this path for every line its tables do
// not decide; the tests and the fuzzers hold TLineCollator against it.
//
// Lines are UTF-8 bytes. Each valid UTF-8 sequence is its character; a byte
// that does not start a valid sequence stands for U+DC00 plus its value, so
// lines that differ in such a byte never compare equal.
//
// Same and SortKey may be called from several threads at once.
class TIcuLineCollator
{
public:
    // "", "C", "POSIX" and any locale of the POSIX variant (with or without
    // a codeset) select the root collation; any other name is an ICU locale
    // such as "de_DE" or "tr". A name ICU cannot open selects root as well.
    explicit TIcuLineCollator(std::string_view locale);
    ~TIcuLineCollator();
    TIcuLineCollator(const TIcuLineCollator&) = delete;
    TIcuLineCollator& operator=(const TIcuLineCollator&) = delete;

    // The ICU locale opened ("root" for the C locale, a POSIX variant and a
    // name ICU cannot open).
    const std::string& Locale() const { return FLocale; }

    bool Same(std::string_view a, std::string_view b) const;

    // Replaces key with the line's sort key at the comparison's strength:
    // two lines are Same exactly when their keys are equal.
    void SortKey(std::string_view line, std::string& key) const;

    // True when two lines are Same exactly when their collation elements
    // have the same primary and the same secondary weights: the settings
    // are those of Same and the collation adds none (such as a numeric
    // ordering) that decides by more. Lines are then hashed by those
    // weights, otherwise by their sort keys.
    bool WeightsDecide() const noexcept { return FWeightsDecide; }

    // The longest line the comparison takes: ICU counts in 32-bit lengths.
    // Comparing or hashing a longer line raises std::length_error.
    static constexpr std::size_t MaxLineLength = (std::size_t(INT32_MAX) - 16) / 2;

    // Decodes UTF-8 bytes to UTF-16 the way the comparison reads them.
    static void DecodeLine(std::string_view line, std::u16string& out);

    // The ICU collator, for the tables that shortcut it.
    const UCollator* Collator() const noexcept { return FCollator; }

    // Opens and closes an element iterator once: ICU makes the tables its
    // iterators share (a walk over the whole collation, some milliseconds)
    // when the first is opened, and every thread that opens one meanwhile
    // waits. Done early on a thread of its own, that walk overlaps other
    // work. A failure is left to the iterator that meets it later.
    void PrepareElements() const noexcept;

    // Hashes lines for one thread at a time; must not outlive its collator.
    class THasher
    {
    public:
        explicit THasher(const TIcuLineCollator& collator);
        ~THasher();
        THasher(const THasher&) = delete;
        THasher& operator=(const THasher&) = delete;

        // A hash of the line's class: lines that are Same always have equal
        // hashes. Made from the weights of the line's collation elements
        // where they decide (WeightsDecide), from its sort key otherwise.
        std::uint64_t Hash(std::string_view line);

    private:
        const TIcuLineCollator& FCollator;
        UCollationElements* FElements = nullptr; // opened for the first line
        std::u16string FText;
        std::string FKey;
    };

private:
    UCollator* FCollator = nullptr;
    std::string FLocale;
    bool FWeightsDecide = false;
};
