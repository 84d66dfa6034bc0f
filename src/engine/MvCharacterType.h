// The process's character type (LC_CTYPE). The archive library turns item
// names into wide text with the C library's multibyte functions, so it sees
// UTF-8 only when the character type is UTF-8; under any other it hands
// undecodable bytes over one character per byte.
#pragma once

#include <string>
#include <vector>

namespace mvlocale {

// Sets LC_CTYPE, and nothing else, to the first of the preferred locales whose
// character set is UTF-8 ("" stands for the user's environment), else to
// C.UTF-8. Returns the locale set, or "" when none could be set (the character
// type is then left as it was). setlocale is not thread-safe: call this at
// start-up, before any other thread runs.
std::string UseUtf8CharacterType(const std::vector<std::string>& preferred = {});

// True when the current character type is UTF-8.
bool CharacterTypeIsUtf8();

}  // namespace mvlocale
