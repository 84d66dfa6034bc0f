/*
 * Converts byte strings from a named character set to UTF-8 using one iconv descriptor. The
 * constructor opens it, the destructor closes it only when the open succeeded, and ToUtf8 reuses
 * it for each name after resetting its shift state.
 */
#include "MvIconv.h"

#include <cerrno>

MvIconv::MvIconv(const std::string& fromCharset) : m_descriptor(::iconv_open("UTF-8", fromCharset.c_str())) {}

MvIconv::~MvIconv()
{
    if (IsValid()) {
        ::iconv_close(m_descriptor);
    }
}

bool MvIconv::IsKnownCharset(const std::string& charset)
{
    // An empty name is refused before iconv_open is tried. The temporary converter closes its
    // descriptor at once.
    return !charset.empty() && MvIconv(charset).IsValid();
}

bool MvIconv::ToUtf8(const std::string& bytes, std::string& out)
{
    if (!IsValid()) {
        return false;
    }
    // Back to the initial shift state, so one name never leaks into the next.
    ::iconv(m_descriptor, nullptr, nullptr, nullptr, nullptr);
    // Starts at four output bytes per input byte plus slack, so 10 bytes get 56. A conversion that
    // still runs out of room grows below.
    out.assign(bytes.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* next = out.data();
    std::size_t outLeft = out.size();
    while (inLeft > 0) {
        if (::iconv(m_descriptor, &in, &inLeft, &next, &outLeft) == static_cast<std::size_t>(-1)) {
            // Any error other than a full output (an invalid or incomplete sequence) fails the
            // whole name. No bytes are skipped.
            if (errno != E2BIG) {
                return false;
            }
            const std::size_t used = static_cast<std::size_t>(next - out.data());
            // Doubles the buffer and resumes at the same output offset, because resize may move
            // the string's storage.
            out.resize(out.size() * 2);
            next = out.data() + used;
            outLeft = out.size() - used;
        }
    }
    // Flush whatever a stateful character set still holds.
    if (::iconv(m_descriptor, nullptr, nullptr, &next, &outLeft) == static_cast<std::size_t>(-1)) {
        return false;
    }
    out.resize(static_cast<std::size_t>(next - out.data()));
    return true;
}
