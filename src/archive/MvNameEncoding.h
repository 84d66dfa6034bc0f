// How the names of an archive's items that are not UTF-8 become file names:
// guessed per archive (auto), left as the archive's bytes (none), or decoded
// from a character set the user names.
#pragma once

#include <string>

struct MvNameEncoding {
    enum class Mode { Auto, None, Charset };

    Mode mode = Mode::Auto;
    std::string charset;  // iconv's name, for Mode::Charset only

    // "auto", "none" or a character set that iconv knows; false otherwise.
    static bool Parse(const std::string& text, MvNameEncoding& out);
};
