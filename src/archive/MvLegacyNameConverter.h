// One legacy character set applied to item names: iconv's strict conversion,
// plus what the library did to double-byte names on its way (a second byte
// 0x5C turned into "/" in LHA names), and the rule that decoding never moves a
// name: a result that gained or lost a separator or a NUL is refused.
#pragma once

#include <string>

#include "MvIconv.h"

class MvLegacyNameConverter {
public:
    explicit MvLegacyNameConverter(const std::string& charset);

    bool IsValid() const { return m_converter.IsValid(); }
    // The name in UTF-8; false (out undefined) when it does not decode.
    bool Decode(const std::string& bytes, std::string& out);

    // bytes with every "/" right after a Chinese double-byte lead byte put
    // back to the 0x5C it was: what a detector of character pairs should see.
    static std::string RestoreChineseTrailBackslashes(const std::string& bytes);

    // Double-byte code pages whose second byte may be 0x5C, the DOS separator.
    enum class TrailBackslash { Never, ShiftJis, Chinese };

private:
    MvIconv m_converter;
    TrailBackslash m_kind;
};
