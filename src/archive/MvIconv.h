// One iconv conversion from a named character set to UTF-8, strict: a byte
// sequence that the source character set does not define fails the whole
// conversion instead of being skipped or replaced.
#pragma once

#include <iconv.h>

#include <string>

class MvIconv {
public:
    explicit MvIconv(const std::string& fromCharset);
    ~MvIconv();
    MvIconv(const MvIconv&) = delete;
    MvIconv& operator=(const MvIconv&) = delete;

    bool IsValid() const { return m_descriptor != kInvalid; }
    // Converts the whole of bytes into out; false (out undefined) on any
    // invalid or incomplete sequence.
    bool ToUtf8(const std::string& bytes, std::string& out);

    // True when iconv knows the character set.
    static bool IsKnownCharset(const std::string& charset);

private:
    static inline const iconv_t kInvalid = reinterpret_cast<iconv_t>(-1);

    iconv_t m_descriptor;
};
