#pragma once

#include <memory>
#include <string>
#include <string_view>

struct UCollator;

// The comparison behind every lookup of a catalogue line: two lines are the
// same line when the collation of the chosen locale finds them equal with
// letter case (and the other tertiary differences) disregarded. Accents,
// digits and blanks count; both lines are compared over their whole length.
//
// Lines are UTF-8 bytes. Each valid UTF-8 sequence is its character; a byte
// that does not start a valid sequence stands for U+DC00 plus its value, so
// lines that differ in such a byte never compare equal.
//
// A collator is immutable after creation and may be shared between threads.
class TLineCollator
{
public:
    // "", "C" and "POSIX" (with or without a codeset) select the root
    // collation; any other name is an ICU locale such as "de_DE" or "tr".
    static std::shared_ptr<const TLineCollator> Create(std::string_view locale);

    // The collator of the user's locale, created on first use.
    static std::shared_ptr<const TLineCollator> UserDefault();

    // The user's collation locale: the first non-empty of LC_ALL,
    // LC_COLLATE and LANG, without codeset and modifier.
    static std::string LocaleFromEnvironment();

    ~TLineCollator();
    TLineCollator(const TLineCollator&) = delete;
    TLineCollator& operator=(const TLineCollator&) = delete;

    // The ICU locale in use ("root" for the C locale).
    const std::string& Locale() const { return FLocale; }

    bool Same(std::string_view a, std::string_view b) const;

    // Replaces key with the line's sort key at the comparison's strength:
    // two lines are Same exactly when their keys are equal.
    void SortKey(std::string_view line, std::string& key) const;

    // Decodes UTF-8 bytes to UTF-16 the way the comparison reads them.
    static void DecodeLine(std::string_view line, std::u16string& out);

private:
    TLineCollator(UCollator* collator, std::string locale);

    UCollator* FCollator;
    std::string FLocale;
};
