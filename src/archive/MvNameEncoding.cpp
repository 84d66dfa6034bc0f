/*
 * Reads the user's option into out; "auto" and "none" are matched first, and out is left untouched
 * when the text fails.
 */
#include "MvNameEncoding.h"

#include "MvIconv.h"

bool MvNameEncoding::Parse(const std::string& text, MvNameEncoding& out)
{
    if (text == "auto") {
        out = MvNameEncoding();
        return true;
    }
    if (text == "none") {
        out = MvNameEncoding{Mode::None, std::string()};
        return true;
    }
    if (!MvIconv::IsKnownCharset(text)) {
        return false;
    }
    out = MvNameEncoding{Mode::Charset, text};
    return true;
}
