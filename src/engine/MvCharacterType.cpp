/*
 * Switches only LC_CTYPE to a UTF-8 locale by trying candidates in order, undoing each one whose
 * code set is not UTF-8.
 */
#include "MvCharacterType.h"

#include <clocale>
#include <cstring>
#include <langinfo.h>

namespace mvlocale {

namespace {

// Tries one locale for LC_CTYPE; keeps it only when it is UTF-8.
bool TryCharacterType(const std::string& name, const std::string& previous)
{
    if (std::setlocale(LC_CTYPE, name.c_str()) == nullptr) {
        return false;
    }
    if (CharacterTypeIsUtf8()) {
        return true;
    }
    // Undoes a locale that loaded but is not UTF-8, so a failed try leaves the earlier one in
    // place.
    std::setlocale(LC_CTYPE, previous.c_str());
    return false;
}

}  // namespace

bool CharacterTypeIsUtf8()
{
    const char* codeset = ::nl_langinfo(CODESET);
    // Accepts exactly "UTF-8" or "utf8", compared case-sensitively.
    return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

std::string UseUtf8CharacterType(const std::vector<std::string>& preferred)
{
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    // Copied into a string because later setlocale calls may overwrite the returned text.
    const std::string previous = current != nullptr ? current : "C";
    std::vector<std::string> candidates = preferred;
    candidates.push_back("C.UTF-8");
    for (const std::string& name : candidates) {
        if (TryCharacterType(name, previous)) {
            const char* set = std::setlocale(LC_CTYPE, nullptr);
            return set != nullptr ? set : name;
        }
    }
    return std::string();
}

}  // namespace mvlocale
