// polyvet-bench-gen: writes a realistic pair of gettext catalogues for the
// benchmarks: an untranslated catalogue (every msgstr empty) and a German
// translation of it.
//
//   polyvet-bench-gen ENTRIES ORIGINAL TRANSLATED [SEED [VARIANT]]
//
// Both files carry a header entry, translator and extracted comments, source
// references, format flags, identifiers wrapped over several lines, plural
// entries and non-ASCII UTF-8 text. About 3 % of the entries are missing from
// the translation and about 2 % of the entries with parameters have them
// changed there, so that every checker has some problems to report. There
// are no obsolete (#~) entries: they make msgcmp take many times longer,
// which would flatter the comparison. The same
// arguments always give the same bytes. Translations made with different
// VARIANTs but the same SEED are translations of the same original, each
// with entries of its own missing and changed.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

// A small deterministic generator (splitmix64): the catalogues must not
// depend on the standard library's distributions.
class TRandom
{
public:
    explicit TRandom(std::uint64_t seed) : FState(seed) {}

    std::uint64_t Next()
    {
        std::uint64_t z = (FState += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // 0 to bound - 1.
    std::size_t Below(std::size_t bound) { return static_cast<std::size_t>(Next() % bound); }
    // True with the given chance in percent.
    bool Percent(double chance) { return static_cast<double>(Next() % 100000) < chance * 1000.0; }

private:
    std::uint64_t FState;
};

const std::vector<std::string_view> englishWords = {
    "file",       "folder",  "open",     "save",       "close",     "copy",       "move",     "delete",    "rename",
    "select",     "all",     "none",     "settings",   "options",   "view",       "window",   "panel",     "left",
    "right",      "cannot",  "could",    "not",        "be",        "found",      "the",      "a",         "an",
    "of",         "to",      "in",       "on",         "for",       "with",       "from",     "new",       "old",
    "name",       "size",    "date",     "time",       "error",     "warning",    "message",  "server",    "connection",
    "password",   "user",    "search",   "replace",    "text",      "line",       "column",   "page",      "document",
    "archive",    "extract", "compress", "plugin",     "toolbar",   "button",     "menu",     "item",      "items",
    "list",       "tree",    "sort",     "by",         "type",      "extension",  "show",     "hide",      "hidden",
    "system",     "drive",   "network",  "share",      "remote",    "local",      "target",   "source",    "overwrite",
    "existing",   "skip",    "retry",    "cancel",     "abort",     "continue",   "please",   "wait",      "loading",
    "ready",      "done",    "failed",   "success",    "operation", "queue",      "progress", "speed",     "remaining",
    "total",      "free",    "space",    "disk",       "read",      "write",      "only",     "access",    "denied",
    "permission", "owner",   "group",    "attributes", "link",      "symbolic",   "hard",     "shortcut",  "keyboard",
    "mouse",      "double",  "click",    "drag",       "drop",      "edit",       "viewer",   "editor",    "encoding",
    "language",   "font",    "color",    "theme",      "icon",      "thumbnail",  "preview",  "history",   "favorites",
    "bookmark",   "filter",  "mask",     "pattern",    "regular",   "expression", "case",     "sensitive", "whole",
    "words",      "match",   "next",     "previous",   "first",     "last",       "start",    "stop",
};

const std::vector<std::string_view> germanWords = {
    "Datei",
    "Ordner",
    "öffnen",
    "speichern",
    "schließen",
    "kopieren",
    "verschieben",
    "löschen",
    "umbenennen",
    "auswählen",
    "alle",
    "keine",
    "Einstellungen",
    "Optionen",
    "Ansicht",
    "Fenster",
    "Bereich",
    "links",
    "rechts",
    "kann",
    "nicht",
    "gefunden",
    "werden",
    "der",
    "die",
    "das",
    "ein",
    "eine",
    "von",
    "zu",
    "in",
    "auf",
    "für",
    "mit",
    "aus",
    "neu",
    "alt",
    "Name",
    "Größe",
    "Datum",
    "Zeit",
    "Fehler",
    "Warnung",
    "Meldung",
    "Server",
    "Verbindung",
    "Passwort",
    "Benutzer",
    "Suche",
    "ersetzen",
    "Text",
    "Zeile",
    "Spalte",
    "Seite",
    "Dokument",
    "Archiv",
    "entpacken",
    "packen",
    "Erweiterung",
    "Symbolleiste",
    "Schaltfläche",
    "Menü",
    "Eintrag",
    "Einträge",
    "Liste",
    "Baum",
    "sortieren",
    "nach",
    "Typ",
    "zeigen",
    "verbergen",
    "versteckt",
    "System",
    "Laufwerk",
    "Netzwerk",
    "Freigabe",
    "entfernt",
    "lokal",
    "Ziel",
    "Quelle",
    "überschreiben",
    "vorhanden",
    "überspringen",
    "wiederholen",
    "abbrechen",
    "fortsetzen",
    "bitte",
    "warten",
    "lädt",
    "bereit",
    "fertig",
    "fehlgeschlagen",
    "Vorgang",
    "Warteschlange",
    "Fortschritt",
    "Geschwindigkeit",
    "übrig",
    "gesamt",
    "frei",
    "Speicherplatz",
    "Datenträger",
    "lesen",
    "schreiben",
    "nur",
    "Zugriff",
    "verweigert",
    "Berechtigung",
    "Besitzer",
    "Gruppe",
    "Attribute",
    "Verknüpfung",
    "Tastatur",
    "Maus",
    "Doppelklick",
    "ziehen",
    "ablegen",
    "bearbeiten",
    "Betrachter",
    "Kodierung",
    "Sprache",
    "Schriftart",
    "Farbe",
    "Thema",
    "Symbol",
    "Vorschau",
    "Verlauf",
    "Favoriten",
    "Lesezeichen",
    "Filter",
    "Maske",
    "Muster",
    "regulärer",
    "Ausdruck",
    "Groß-/Kleinschreibung",
    "ganze",
    "Wörter",
    "nächste",
    "vorherige",
    "„Ziel“",
    "Straße",
    "Übersicht",
    "Änderung",
    "größer",
    "Schlüssel",
    "café",
    "naïve",
};

// Non-ASCII pieces that turn up in source texts of real programs.
const std::vector<std::string_view> sourceExtras = {"…", "©", "→", "—", "naïve", "café", "°C", "µs", "«x»"};

const std::vector<std::string_view> printfParameters = {"%s", "%d", "%u", "%ld", "%.2f", "%x", "%c"};

struct TEntry {
    std::string Id;     // the message text, as it stands between the quotes
    std::string Plural; // empty when the entry has no plural form
    bool CFormat = false;
    std::string Reference;
    std::string Comment; // extracted comment, may be empty
};

std::string capitalised(std::string text)
{
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

std::string words(TRandom& random, const std::vector<std::string_view>& vocabulary, std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        if (i)
            text += ' ';
        text += vocabulary[random.Below(vocabulary.size())];
    }
    return text;
}

// Writes keyword "text" as gettext does: on one line when it fits, else as
// keyword "" followed by continuation lines broken after blanks.
void writeString(std::string& out, std::string_view keyword, std::string_view text)
{
    constexpr std::size_t width = 79;
    const std::size_t firstNewline = text.find("\\n");
    const bool innerNewline = firstNewline != std::string_view::npos && firstNewline + 2 != text.size();
    if (keyword.size() + text.size() + 3 <= width && !innerNewline) {
        out.append(keyword).append(" \"").append(text).append("\"\n");
        return;
    }
    out.append(keyword).append(" \"\"\n");
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = std::min(text.size(), start + width - 2);
        if (end < text.size()) {
            const std::size_t blank = text.rfind(' ', end - 1);
            if (blank != std::string_view::npos && blank > start)
                end = blank + 1;
        }
        if (text[end - 1] == '\\' && end - 1 > start)
            --end; // never split an escape sequence
        const std::size_t newline = text.find("\\n", start);
        if (newline != std::string_view::npos && newline + 2 < end)
            end = newline + 2;
        out.append("\"").append(text.substr(start, end - start)).append("\"\n");
        start = end;
    }
}

std::string translate(TRandom& random, std::string_view id, bool changeParameters)
{
    // Keep every parameter, in order, between German words; a changed entry
    // loses or alters one.
    std::vector<std::string> parameters;
    for (std::size_t i = 0; i < id.size(); ++i) {
        if (id[i] != '%')
            continue;
        std::size_t end = i + 1;
        if (end < id.size() && id[end] >= '1' && id[end] <= '9') {
            ++end; // %1 style
        } else {
            while (end < id.size() && (id[end] == '.' || id[end] == 'l' || (id[end] >= '0' && id[end] <= '9')))
                ++end;
            if (end < id.size())
                ++end;
        }
        parameters.emplace_back(id.substr(i, end - i));
        i = end - 1;
    }
    if (changeParameters) {
        if (parameters.size() > 1 && random.Percent(50))
            parameters.pop_back();
        else if (!parameters.empty())
            parameters.back() = parameters.back() == "%d" ? "%s" : "%d";
        else
            parameters.emplace_back("%s");
    }
    const std::size_t wordCount = 1 + id.size() / 11;
    std::string text = capitalised(words(random, germanWords, wordCount));
    for (const auto& parameter : parameters)
        text.append(" ").append(parameter).append(" ").append(germanWords[random.Below(germanWords.size())]);
    if (id.ends_with("\\n"))
        text += "\\n";
    return text;
}

std::string makeId(TRandom& random)
{
    const std::size_t roll = random.Below(100);
    std::size_t count = 1 + random.Below(6);
    if (roll < 12)
        count = 10 + random.Below(14); // long texts get wrapped
    std::string text = capitalised(words(random, englishWords, count));
    if (random.Percent(4))
        text.append(" ").append(sourceExtras[random.Below(sourceExtras.size())]);
    if (random.Percent(3))
        text = "\\\"" + text + "\\\"";
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4 || argc > 6) {
        std::cerr << "usage: polyvet-bench-gen ENTRIES ORIGINAL TRANSLATED [SEED [VARIANT]]\n";
        return 2;
    }
    const std::size_t entries = std::strtoull(argv[1], nullptr, 10);
    const std::uint64_t seed = argc >= 5 ? std::strtoull(argv[4], nullptr, 10) : 20240601;
    TRandom random(seed);
    // What the translation makes of each entry: drawn from the original's
    // stream unless a variant is given.
    TRandom variant(argc == 6 ? std::strtoull(argv[5], nullptr, 10) ^ 0x5bd1e995u : 0);
    TRandom& choice = argc == 6 ? variant : random;

    std::string original;
    std::string translated;
    original.reserve(entries * 110);
    translated.reserve(entries * 150);
    original += "# Untranslated messages of the benchmark application.\n"
                "#, fuzzy\n"
                "msgid \"\"\n"
                "msgstr \"\"\n"
                "\"Project-Id-Version: bench 1.0\\n\"\n"
                "\"Report-Msgid-Bugs-To: \\n\"\n"
                "\"POT-Creation-Date: 2024-06-01 12:00+0000\\n\"\n"
                "\"PO-Revision-Date: YEAR-MO-DA HO:MI+ZONE\\n\"\n"
                "\"Last-Translator: FULL NAME <EMAIL@ADDRESS>\\n\"\n"
                "\"Language-Team: LANGUAGE <LL@li.org>\\n\"\n"
                "\"Language: \\n\"\n"
                "\"MIME-Version: 1.0\\n\"\n"
                "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
                "\"Content-Transfer-Encoding: 8bit\\n\"\n"
                "\"Plural-Forms: nplurals=INTEGER; plural=EXPRESSION;\\n\"\n";
    translated += "# German translation of the benchmark application.\n"
                  "msgid \"\"\n"
                  "msgstr \"\"\n"
                  "\"Project-Id-Version: bench 1.0\\n\"\n"
                  "\"Report-Msgid-Bugs-To: \\n\"\n"
                  "\"POT-Creation-Date: 2024-06-01 12:00+0000\\n\"\n"
                  "\"PO-Revision-Date: 2024-06-02 08:30+0200\\n\"\n"
                  "\"Last-Translator: Übersetzer <translator@example.org>\\n\"\n"
                  "\"Language-Team: German <de@example.org>\\n\"\n"
                  "\"Language: de\\n\"\n"
                  "\"MIME-Version: 1.0\\n\"\n"
                  "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
                  "\"Content-Transfer-Encoding: 8bit\\n\"\n"
                  "\"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n";

    std::unordered_set<std::string> seen;
    seen.reserve(entries * 2);
    for (std::size_t n = 0; n < entries; ++n) {
        TEntry entry;
        do {
            entry = TEntry{};
            entry.Id = makeId(random);
            const std::size_t kind = random.Below(100);
            if (kind < 5) {
                entry.Id += " %d " + std::string(englishWords[random.Below(englishWords.size())]);
                entry.Plural = entry.Id + "s";
                entry.CFormat = true;
            } else if (kind < 25) {
                const std::size_t count = 1 + random.Below(3);
                for (std::size_t p = 0; p < count; ++p)
                    entry.Id.append(" ").append(printfParameters[random.Below(printfParameters.size())]);
                entry.CFormat = true;
            } else if (kind < 35) {
                const std::size_t count = 1 + random.Below(3);
                for (std::size_t p = 1; p <= count; ++p)
                    entry.Id.append(" %").append(std::to_string(p));
            }
            if (entry.Plural.empty() && random.Percent(5))
                entry.Id += "\\n";
        } while (!seen.insert(entry.Id).second);

        entry.Reference = "#: src/" + std::string(englishWords[random.Below(englishWords.size())]) + "/unit"
            + std::to_string(random.Below(400)) + ".cpp:" + std::to_string(1 + random.Below(3000));
        if (random.Percent(30))
            entry.Reference += " src/forms/form" + std::to_string(random.Below(200))
                + ".lfm:" + std::to_string(1 + random.Below(900));
        if (random.Percent(15))
            entry.Comment = "#. TRANSLATORS: " + words(random, englishWords, 3 + random.Below(8));

        std::string common = "\n";
        if (!entry.Comment.empty())
            common += entry.Comment + "\n";
        common += entry.Reference + "\n";
        if (entry.CFormat)
            common += "#, c-format\n";

        original += common;
        writeString(original, "msgid", entry.Id);
        if (!entry.Plural.empty()) {
            writeString(original, "msgid_plural", entry.Plural);
            original += "msgstr[0] \"\"\nmsgstr[1] \"\"\n";
        } else {
            original += "msgstr \"\"\n";
        }

        if (choice.Percent(3))
            continue; // missing from the translation
        const bool change = entry.CFormat && choice.Percent(2);
        translated += "\n";
        if (choice.Percent(5))
            translated += "# " + capitalised(words(choice, germanWords, 2 + choice.Below(5))) + "\n";
        translated += common.substr(1);
        writeString(translated, "msgid", entry.Id);
        if (!entry.Plural.empty()) {
            writeString(translated, "msgid_plural", entry.Plural);
            const std::string one = translate(choice, entry.Id, change);
            writeString(translated, "msgstr[0]", one);
            writeString(translated, "msgstr[1]", one + "n");
        } else {
            writeString(translated, "msgstr", translate(choice, entry.Id, change));
        }
    }
    for (const auto& [path, text] : {std::pair{argv[2], &original}, std::pair{argv[3], &translated}}) {
        std::ofstream out(path, std::ios::binary);
        out.write(text->data(), static_cast<std::streamsize>(text->size()));
        out.close();
        if (!out) {
            std::cerr << "polyvet-bench-gen: cannot write " << path << '\n';
            return 1;
        }
    }
    return 0;
}
