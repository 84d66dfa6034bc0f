// Turns the item names of one archive, as the library hands them over, into
// the bytes of the file names to write.
//
// What the library hands over (read off 7z.so 26.02): under a UTF-8 character
// type it decodes every name as UTF-8, whatever the archive says about it, and
// hands each byte that is not part of a valid sequence over as the escape
// character U+EF80 + byte. Under any other character type the formats whose
// names carry no encoding (ZIP, LHA, CAB, ARJ, RAR 2/3) come one character per
// byte, U+0000-U+00FF, even for ZIP names flagged UTF-8; names the library
// decodes itself (a ZIP Unicode path field, shown as "up" among the item's
// characteristics) are real text in either case. The ZIP UTF-8 flag itself is
// not reported by the library.
//
// So the original bytes come back losslessly first; then a name that is valid
// UTF-8 stays UTF-8, and the rest are decoded with one legacy character set
// per archive, chosen from all of them together, or are written as they are.
#pragma once

#include <string>
#include <vector>

#include "MvNameCharsetGuess.h"
#include "MvNameEncoding.h"

class MvItemNameDecoder {
public:
    // legacyFormat: the archive's format was born on DOS or Windows, where names
    // are in the system's code page.
    MvItemNameDecoder(const MvNameEncoding& choice, bool legacyFormat);

    // The original bytes of a name: escape characters become their byte; with
    // charsAreBytes every other character (all below U+0100) is one byte too;
    // otherwise characters are written in UTF-8.
    static std::string RecoverBytes(const std::wstring& text, bool charsAreBytes);

    // True when a format of this library name keeps names in a DOS or Windows
    // code page without saying which.
    static bool IsLegacyFormat(const std::wstring& formatName);

    // Decodes, in place, every name that is not valid UTF-8 with the character
    // set chosen for all of them; a name that does not decode keeps its bytes.
    void DecodeAll(std::vector<std::string>& names);

    // The character set chosen by the last DecodeAll, "" when none was used.
    const std::string& Charset() const { return m_charset; }
    // How the last DecodeAll guessed; sure, with no candidates, when it did
    // not guess (names all UTF-8, a character set given, a format not guessed at).
    const MvNameCharsetGuess& Guess() const { return m_guess; }

private:
    MvNameEncoding m_choice;
    bool m_legacyFormat;
    std::string m_charset;
    MvNameCharsetGuess m_guess;
};
