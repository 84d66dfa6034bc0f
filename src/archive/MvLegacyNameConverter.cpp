/*
 * Decodes item names from a legacy character set to UTF-8 through MvIconv. For the Shift_JIS and
 * Chinese double-byte sets named by the charset, it first turns each "/" that follows a lead byte
 * back into 0x5C. Decode then refuses any result that is invalid UTF-8 or whose count of "/" or
 * NUL differs from the restored bytes.
 */
#include "MvLegacyNameConverter.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "engine/MvUtf8.h"

namespace {

using TrailBackslash = MvLegacyNameConverter::TrailBackslash;

TrailBackslash TrailBackslashOf(std::string charset)
{
    // Uppercased so that "sjis" and "SJIS" match the same set entry; a name in neither set gets
    // Never, and its bytes are not touched.
    std::transform(charset.begin(), charset.end(), charset.begin(),
                   [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
    static const std::set<std::string> kShiftJis = {"SHIFT_JIS", "SHIFT-JIS", "SJIS", "CP932", "MS_KANJI",
                                                    "WINDOWS-31J"};
    static const std::set<std::string> kChinese = {"GB18030", "GBK", "CP936", "BIG5", "BIG5-HKSCS", "CP950"};
    if (kShiftJis.count(charset) != 0) {
        return TrailBackslash::ShiftJis;
    }
    return kChinese.count(charset) != 0 ? TrailBackslash::Chinese : TrailBackslash::Never;
}

bool IsLeadByte(unsigned char byte, TrailBackslash kind)
{
    if (kind == TrailBackslash::ShiftJis) {
        return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    }
    return kind == TrailBackslash::Chinese && byte >= 0x81 && byte <= 0xFE;
}

// The library turns every 0x5C of an LHA name into "/", the second byte of a
// double-byte character (Shift_JIS 表 is 0x95 0x5C) included; a "/" right
// after a lead byte can only have been that second byte.
std::string RestoreTrailBackslashes(const std::string& bytes, TrailBackslash kind)
{
    std::string restored = bytes;
    std::size_t i = 0;
    while (i < restored.size()) {
        const auto byte = static_cast<unsigned char>(restored[i]);
        // A lead byte that is the last byte has no second byte to restore, so it is passed over
        // like a single byte.
        if (!IsLeadByte(byte, kind) || i + 1 >= restored.size()) {
            ++i;
            continue;
        }
        // Example: Shift_JIS 0x95 "/" becomes 0x95 0x5C and i moves on by 2. A Chinese lead byte
        // followed by a digit moves i by 4, so the third byte is never taken for a lead byte.
        const auto next = static_cast<unsigned char>(restored[i + 1]);
        if (next == '/') {
            restored[i + 1] = '\\';
        }
        // GB18030's four-byte characters have a digit second.
        i += (kind == TrailBackslash::Chinese && next >= '0' && next <= '9') ? 4 : 2;
    }
    return restored;
}

}  // namespace

MvLegacyNameConverter::MvLegacyNameConverter(const std::string& charset)
    : m_converter(charset), m_kind(TrailBackslashOf(charset))
{
}

std::string MvLegacyNameConverter::RestoreChineseTrailBackslashes(const std::string& bytes)
{
    return RestoreTrailBackslashes(bytes, TrailBackslash::Chinese);
}

bool MvLegacyNameConverter::Decode(const std::string& bytes, std::string& out)
{
    const std::string restored = m_kind == TrailBackslash::Never ? bytes : RestoreTrailBackslashes(bytes, m_kind);
    if (!m_converter.ToUtf8(restored, out) || !mvutf8::IsValid(out)) {
        return false;
    }
    // Counted against restored, not bytes: a "/" put back to 0x5C is no longer a separator, so a
    // conversion that adds or drops one is refused.
    for (const char structural : {'/', '\0'}) {
        if (std::count(restored.begin(), restored.end(), structural) !=
            std::count(out.begin(), out.end(), structural)) {
            return false;
        }
    }
    return true;
}
