#pragma once

// The format languages of gettext's "LANG-format" flags. Each language is a
// unit of its own behind TFormatLanguage: it reads a text into its
// directives, or finds it no valid format string, and holds a translation's
// directives to its identifier's under its own rules, as msgfmt -c does.
// Adding a language is adding a unit, its row in FormatLanguages.cpp and
// its table of cases in tests/.

#include <memory>
#include <span>
#include <string_view>

namespace formats {

// The directives of one text as its language read them, in a form that only
// that language's Compare reads.
class TDirectives
{
public:
    virtual ~TDirectives() = default;
};

// How a translation's directives fail its identifier's.
enum class TFormatFault : unsigned char
{
    None,      // they serve
    Invalid,   // the translation is no valid format string of the language
    Differ,    // its directives take other arguments, or in another way
    NotSimple, // qt-format: the identifier suits QString::arg's several
               // arguments (no %L, no two-digit number), the translation not
};

class TFormatLanguage
{
public:
    virtual ~TFormatLanguage() = default;

    // The flag's language: "c" for "c-format", "python-brace" for
    // "python-brace-format".
    virtual std::string_view Name() const = 0;

    // The directives of a text (UTF-8, escapes decoded), or null when it is
    // no valid format string of the language. `translation` is set for a
    // form of msgstr, which some languages read differently (C's 'I' flag).
    virtual std::unique_ptr<TDirectives> Parse(std::string_view text, bool translation) const = 0;

    // Parse into `into`, for a reader of many texts: whether the text is a
    // valid format string, its directives then in `into`, which compare as
    // Parse's would. Where `into` holds the directives of an earlier
    // ParseInto of a language that keeps them alike, a language may read
    // into their room instead of making new ones; by default it is Parse's
    // result.
    virtual bool ParseInto(std::string_view text, bool translation, std::unique_ptr<TDirectives>& into) const
    {
        into = Parse(text, translation);
        return into != nullptr;
    }

    // Whether a form serves where its identifier is expected. Both were made
    // by this language's Parse. With mayOmitCount the form serves a single
    // count (a plural form taken for n = 1 only, say) and may leave out the
    // argument that the count fills, where the language lets a translation
    // leave an argument out at all.
    virtual TFormatFault Compare(const TDirectives& identifier, const TDirectives& form, bool mayOmitCount) const = 0;
};

// The language of a "NAME-format" flag, or null when gettext knows none of
// that name.
const TFormatLanguage* FindFormatLanguage(std::string_view name);

// Every language, in the order of gettext's manual.
std::span<const TFormatLanguage* const> FormatLanguages();

// The whole check of one form: the identifier parsed as an identifier (one
// that is no valid format string holds the form to nothing), the form as a
// translation, and the two compared.
TFormatFault CheckFormat(const TFormatLanguage& language, std::string_view identifier, std::string_view form,
                         bool mayOmitCount);

} // namespace formats
