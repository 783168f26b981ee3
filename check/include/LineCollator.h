#pragma once

#include "IcuLineCollator.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

class TCollationTables;

// The comparison behind every lookup of a catalogue line: two lines are the
// same line when the collation of the chosen locale finds them equal with
// letter case (and the other tertiary differences) disregarded. Accents,
// digits and blanks count; both lines are compared over their whole length.
// It gives exactly what TIcuLineCollator gives, taking most lines through
// tables instead of ICU.
//
// Lines are UTF-8 bytes. Each valid UTF-8 sequence is its character; a byte
// that does not start a valid sequence stands for U+DC00 plus its value, so
// lines that differ in such a byte never compare equal.
//
// A collator may be shared between threads.
class TLineCollator
{
public:
    // "", "C", "POSIX" and any locale of the POSIX variant (with or without
    // a codeset) select the root collation; any other name is an ICU locale
    // such as "de_DE" or "tr". A name ICU cannot open selects root as well.
    static std::shared_ptr<const TLineCollator> Create(std::string_view locale);

    // The collator of the user's locale, created on first use.
    static std::shared_ptr<const TLineCollator> UserDefault();

    // The user's collation locale: the first non-empty of LC_ALL,
    // LC_COLLATE and LANG, without codeset and modifier.
    static std::string LocaleFromEnvironment();

    // A collator of its parts: the ICU comparison and the tables that
    // shortcut it (null: every line goes through ICU). The tables must be
    // those of icu.
    TLineCollator(std::unique_ptr<const TIcuLineCollator> icu, std::unique_ptr<const TCollationTables> tables);
    ~TLineCollator();
    TLineCollator(const TLineCollator&) = delete;
    TLineCollator& operator=(const TLineCollator&) = delete;

    // The ICU locale asked for ("root" for the C locale, a POSIX variant
    // and a name ICU cannot open).
    const std::string& Locale() const { return FIcu->Locale(); }

    bool Same(std::string_view a, std::string_view b) const;

    // Replaces key with the line's sort key at the comparison's strength:
    // two lines are Same exactly when their keys are equal.
    void SortKey(std::string_view line, std::string& key) const;

    // The longest line the comparison takes: ICU counts in 32-bit lengths.
    // Comparing or hashing a longer line raises std::length_error.
    static constexpr std::size_t MaxLineLength = TIcuLineCollator::MaxLineLength;

    // A hash of the line's class under the comparison: lines that are Same
    // always have equal hashes. For many lines use a THasher, which keeps
    // its buffers and ICU state from one line to the next.
    std::uint64_t LineHash(std::string_view line) const;

    // The line's first count primary weights (all of them when it has
    // fewer), folded into one value, where the tables tell them from its
    // leading ASCII characters alone; false where they cannot (no tables, or
    // a character before them that needs ICU or may begin a contraction).
    // Lines that are Same and both give a value give the same value.
    bool LeadingPrimaries(std::string_view line, unsigned count, std::uint64_t& folded) const noexcept;

    // Has ICU make the tables its element iterators share (a walk over the
    // whole collation, some milliseconds, while every thread that needs an
    // iterator waits) on a thread of its own, once: for a run large enough
    // to read its files meanwhile. A small run leaves it to the first line
    // that needs it, since the collator waits for the thread when it is
    // destroyed.
    void PrepareElementsAhead() const noexcept;

    // Hashes lines for one thread at a time; must not outlive its collator.
    class THasher
    {
    public:
        explicit THasher(const TLineCollator& collator);
        THasher(const THasher&) = delete;
        THasher& operator=(const THasher&) = delete;

        // The hash TIcuLineCollator::THasher gives the line.
        std::uint64_t Hash(std::string_view line);

    private:
        const TCollationTables* FTables;
        TIcuLineCollator::THasher FIcu; // for the lines the tables leave
    };

private:
    std::unique_ptr<const TIcuLineCollator> FIcu;
    std::unique_ptr<const TCollationTables> FTables; // destroyed before FIcu, whose collator they read
    // Prepares FIcu's element iterators beside the caller's work
    // (PrepareElementsAhead); joined first on destruction.
    mutable std::mutex FPrepareLock;
    mutable bool FPrepareAsked = false; // under FPrepareLock
    mutable std::thread FPreparing;     // likewise
};
