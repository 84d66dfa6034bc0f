/*
 * Encodes and decodes UTF-8 by hand: Append writes one code point and DecodeOne reads one
 * sequence, and every conversion here is built from these two. Bad input becomes U+FFFD rather
 * than failing. The exception is ToWideKeepingBytes, where a byte that starts no valid sequence
 * becomes U+EF00 plus the byte, so that FromWideKeepingBytes can restore the original bytes.
 * FromWide joins UTF-16 surrogate pairs found in wide strings into single code points before
 * encoding them.
 */
#include "MvUtf8.h"

#include <cstdint>

namespace mvutf8 {

namespace {
constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char32_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

bool IsEncodable(char32_t c)
{
    // Surrogates have no UTF-8 form of their own, so they are excluded along with anything past
    // U+10FFFF.
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

}  // namespace

void Append(std::string& out, char32_t c)
{
    if (!IsEncodable(c)) {
        c = kReplacement;
    }
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        // Two bytes carry 11 bits: U+00E9 gives C3 A9.
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        // Three bytes carry 16 bits, enough for the whole basic plane.
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        // Four bytes carry 21 bits, enough for U+10FFFF.
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

namespace {

// Decodes one sequence starting at bytes[pos]; advances pos past what was used.
char32_t DecodeOne(const std::string& bytes, std::size_t& pos)
{
    // pos moves past the lead byte even when the sequence then fails, so every call consumes at
    // least one byte and the caller always makes progress.
    const auto lead = static_cast<unsigned char>(bytes[pos++]);
    if (lead < 0x80) {
        return lead;
    }
    int continuation = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    // The high bits of the lead byte tell how many continuation bytes follow, and its remaining
    // bits start the value.
    if ((lead & 0xE0) == 0xC0) {
        continuation = 1;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        continuation = 2;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        continuation = 3;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        // A lone continuation byte (80 to BF) or a lead byte of F8 and above starts no sequence.
        return kReplacement;
    }
    for (int i = 0; i < continuation; ++i) {
        if (pos >= bytes.size()) {
            return kReplacement;
        }
        const auto next = static_cast<unsigned char>(bytes[pos]);
        // A byte that is not a continuation byte is left unread, so the next call starts from it.
        if ((next & 0xC0) != 0x80) {
            return kReplacement;
        }
        value = (value << 6) | (next & 0x3F);
        ++pos;
    }
    // minimum rejects overlong forms: C0 80 decodes to 0, which is below 0x80, so it gives U+FFFD.
    if (value < minimum || !IsEncodable(value)) {
        return kReplacement;
    }
    return value;
}
}  // namespace

std::string FromWide(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Casting through uint32_t keeps a wchar_t value as its bits, whatever the signedness of
        // wchar_t.
        const auto c = static_cast<char32_t>(static_cast<std::uint32_t>(text[i]));
        // The library keeps text as UTF-16 inside and hands characters beyond
        // U+FFFF out as surrogate pairs even in its 4-byte wide strings.
        if (IsHighSurrogate(c) && i + 1 < text.size()) {
            const auto next = static_cast<char32_t>(static_cast<std::uint32_t>(text[i + 1]));
            if (IsLowSurrogate(next)) {
                // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200, which is U+1F600.
                Append(out, 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00));
                ++i;
                continue;
            }
        }
        // An unpaired surrogate reaches Append and becomes U+FFFD.
        Append(out, c);
    }
    return out;
}

bool IsValid(const std::string& bytes)
{
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[pos]);
        if (lead < 0x80) {
            ++pos;
            continue;
        }
        const std::size_t start = pos;
        // A replacement character that stands in the input itself is valid.
        if (DecodeOne(bytes, pos) == kReplacement && bytes.compare(start, 3, "\xef\xbf\xbd") != 0) {
            return false;
        }
    }
    return true;
}

std::string FromWide(const wchar_t* text)
{
    // A null pointer gives an empty string instead of a wstring built from null.
    return text == nullptr ? std::string() : FromWide(std::wstring(text));
}

std::wstring ToWideKeepingBytes(const std::string& bytes)
{
    std::wstring out;
    out.reserve(bytes.size());
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t start = pos;
        const char32_t c = DecodeOne(bytes, pos);
        // A replacement that the bytes did not spell out marks a broken
        // sequence: its lead byte is kept, and the rest decoded afresh.
        const bool spelled = pos - start == 3 && bytes.compare(start, 3, "\xEF\xBF\xBD") == 0;
        if (c == kReplacement && !spelled) {
            // A lead byte 0xC3 left without its continuation becomes U+EFC3; only bytes of 0x80
            // and above can fail, so escapes stay within U+EF80..U+EFFF.
            out.push_back(static_cast<wchar_t>(kByteEscapeBase + static_cast<unsigned char>(bytes[start])));
            pos = start + 1;
        } else {
            out.push_back(static_cast<wchar_t>(c));
        }
    }
    return out;
}

std::string FromWideKeepingBytes(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    for (const wchar_t wide : text) {
        const auto c = static_cast<char32_t>(static_cast<std::uint32_t>(wide));
        // Every character in the escape range becomes one byte, whether or not it came from an
        // escape.
        if (c >= kFirstByteEscape && c <= kLastByteEscape) {
            out.push_back(static_cast<char>(c - kByteEscapeBase));
        } else {
            Append(out, c);
        }
    }
    return out;
}

std::wstring ToWide(const std::string& bytes)
{
    std::wstring out;
    out.reserve(bytes.size());
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        // Unlike ToWideKeepingBytes, a broken sequence here becomes one U+FFFD for everything
        // DecodeOne consumed.
        out.push_back(static_cast<wchar_t>(DecodeOne(bytes, pos)));
    }
    return out;
}

}  // namespace mvutf8
