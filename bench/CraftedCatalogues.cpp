// polyvet-bench-crafted: writes the worst-case pairs of catalogues, each
// next to a plain pair of the same size, for timing polyvet-check on them:
//
//   polyvet-bench-crafted FOLDER
//
// crowded-*.po: 4,200 entries whose identifier lines are picked so that
// their hashes under the C locale's collation agree in their top six bits,
// so that all of them fall into the first region of the lookup's index;
// spread-*.po: 4,200 ordinary entries. many-*.po: one entry with 20,000
// parameters whose characters are Latin-1 bytes, each side's items found in
// the other only at its end or not at all; long-*.po: one entry of the same length with
// two parameters. Run polyvet-check on them with LC_ALL=C and --mode 1.
// forms-*.po: one c-format plural entry whose identifier is 300 kB, its
// translation written in 20,000 forms where the header's nplurals is 2,
// each form's parameters other than the identifiers'; twoforms-*.po: the
// same entry translated in its two forms, as long as the 20,000. Run
// polyvet-check --entries on them.

#include "LineCollator.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

namespace {

bool write(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out.flush());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: polyvet-bench-crafted FOLDER\n";
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    const auto collator = TLineCollator::Create("C");
    const std::string header = "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";

    std::string crowdedOriginal = header, crowdedTranslation = header;
    std::string spreadOriginal = header, spreadTranslation = header;
    std::size_t crowded = 0;
    for (std::size_t i = 0; crowded < 4200; ++i) {
        const std::string id = "msgid \"Message " + std::to_string(i) + " of %d\"\n";
        if (i < 4200) {
            spreadOriginal += id + "msgstr \"\"\n\n";
            spreadTranslation += id + "msgstr \"Meldung %d\"\n\n";
        }
        if (collator->LineHash(id.substr(0, id.size() - 1)) >> 58 == 0) {
            crowdedOriginal += id + "msgstr \"\"\n\n";
            crowdedTranslation += id + "msgstr \"Meldung %d\"\n\n";
            ++crowded;
        }
    }

    // Each side's items are found in the other only at its end, or not at
    // all.
    const std::size_t pairs = 20000;
    std::string source, translated;
    for (std::size_t p = 0; p + 1 < pairs; ++p)
        source += "%\xe9";
    source += "%\xe8";
    for (std::size_t p = 0; p < pairs; ++p)
        translated += "%\xe8";
    const std::string plain = "Copied %1 files of %2 " + std::string(2 * pairs - 20, 'x');
    const std::string plainTranslated = "%2 " + std::string(2 * pairs - 20, 'y') + " %1 Dateien kopiert";

    const std::string pluralHeader = "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
                                     "\"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n\n";
    std::string longId;
    while (longId.size() < 300000)
        longId += "%d " + std::string(97, 'x');
    const std::string pluralEntry = "#, c-format\nmsgid \"" + longId + "\"\nmsgid_plural \"%d files\"\n";
    std::string manyForms;
    for (std::size_t k = 0; k < 20000; ++k) {
        const std::string number = std::to_string(k);
        manyForms += "msgstr[" + number + "] \"%s Dateien " + std::string(5 - number.size(), '0') + number + "\"\n";
    }
    const std::size_t half = manyForms.size() / 2;
    const std::string twoForms = "msgstr[0] \"%d " + std::string(half - 16, 'y') + "\"\nmsgstr[1] \"%d "
        + std::string(manyForms.size() - half - 16, 'z') + "\"\n";

    const bool written = write(folder + "forms-default.po",
                               pluralHeader + pluralEntry + "msgstr[0] \"\"\nmsgstr[1] \"\"\n")
        && write(folder + "forms-de.po", pluralHeader + pluralEntry + manyForms)
        && write(folder + "twoforms-default.po", pluralHeader + pluralEntry + "msgstr[0] \"\"\nmsgstr[1] \"\"\n")
        && write(folder + "twoforms-de.po", pluralHeader + pluralEntry + twoForms)
        && write(folder + "crowded-default.po", crowdedOriginal) && write(folder + "crowded-de.po", crowdedTranslation)
        && write(folder + "spread-default.po", spreadOriginal) && write(folder + "spread-de.po", spreadTranslation)
        && write(folder + "many-default.po", header + "msgid \"" + source + "\"\nmsgstr \"\"\n")
        && write(folder + "many-de.po", header + "msgid \"" + source + "\"\nmsgstr \"" + translated + "\"\n")
        && write(folder + "long-default.po", header + "msgid \"" + plain + "\"\nmsgstr \"\"\n")
        && write(folder + "long-de.po", header + "msgid \"" + plain + "\"\nmsgstr \"" + plainTranslated + "\"\n");
    if (!written) {
        std::cerr << "polyvet-bench-crafted: cannot write into " << argv[1] << "\n";
        return 2;
    }
    return 0;
}
