#include "MvItemNameDecoder.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <set>

#include "engine/MvUtf8.h"
#include "MvCharsetDetector.h"
#include "MvIconv.h"

namespace {

// The detector has seen enough after this much; an archive of a million names
// costs no more than one of thousands.
constexpr std::size_t kSampleLimit = 256 * 1024;
// What most archives without a stated encoding hold here, and the answer when
// the detector is unsure.
const char* const kFallbackCharset = "GB18030";

// The detection library answers short samples with a guess (a single-byte
// character set for two Chinese words, say); measured on file names, it names
// a Cyrillic code page for Chinese text up to about 15 bytes above 0x7F and
// some other single-byte code page up to about 30. Multi-byte answers were
// never wrong that way.
constexpr std::size_t kCyrillicEvidence = 16;
constexpr std::size_t kSingleByteEvidence = 32;

bool IsMultiByteCharset(const std::string& charset)
{
    static const std::set<std::string> kMultiByte = {"GB18030",   "GB2312",      "GBK",         "BIG5",
                                                     "EUC-TW",    "SHIFT_JIS",   "EUC-JP",      "EUC-KR",
                                                     "UHC",       "ISO-2022-JP", "ISO-2022-KR", "ISO-2022-CN",
                                                     "HZ-GB-2312"};
    return kMultiByte.count(charset) != 0;
}

bool IsCyrillicCharset(const std::string& charset)
{
    static const std::set<std::string> kCyrillic = {"IBM866", "IBM855",     "KOI8-R",      "KOI8-U",
                                                    "WINDOWS-1251", "ISO-8859-5", "MAC-CYRILLIC"};
    return kCyrillic.count(charset) != 0;
}

bool IsConfident(const std::string& charset, std::size_t highBytes)
{
    if (IsMultiByteCharset(charset)) {
        return true;
    }
    return highBytes >= (IsCyrillicCharset(charset) ? kCyrillicEvidence : kSingleByteEvidence);
}

// Double-byte code pages whose second byte may be 0x5C, the DOS separator.
enum class TrailBackslash { Never, ShiftJis, Chinese };

TrailBackslash TrailBackslashOf(std::string charset)
{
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
        if (!IsLeadByte(byte, kind) || i + 1 >= restored.size()) {
            ++i;
            continue;
        }
        const auto next = static_cast<unsigned char>(restored[i + 1]);
        if (next == '/') {
            restored[i + 1] = '\\';
        }
        // GB18030's four-byte characters have a digit second.
        i += (kind == TrailBackslash::Chinese && next >= '0' && next <= '9') ? 4 : 2;
    }
    return restored;
}

// Decodes one name; refuses a result that gained or lost a separator or a NUL
// beyond the restored second bytes, so decoding never changes where a name lands.
bool DecodeName(MvIconv& converter, TrailBackslash kind, const std::string& bytes, std::string& out)
{
    const std::string restored = kind == TrailBackslash::Never ? bytes : RestoreTrailBackslashes(bytes, kind);
    if (!converter.ToUtf8(restored, out) || !mvutf8::IsValid(out)) {
        return false;
    }
    for (const char structural : {'/', '\0'}) {
        if (std::count(restored.begin(), restored.end(), structural) !=
            std::count(out.begin(), out.end(), structural)) {
            return false;
        }
    }
    return true;
}

std::size_t CountDecoded(const std::string& charset, const std::vector<std::string*>& names)
{
    MvIconv converter(charset);
    if (!converter.IsValid()) {
        return 0;
    }
    const TrailBackslash kind = TrailBackslashOf(charset);
    std::size_t decoded = 0;
    std::string out;
    for (const std::string* name : names) {
        decoded += DecodeName(converter, kind, *name, out) ? 1 : 0;
    }
    return decoded;
}

std::string Sample(const std::vector<std::string*>& names, std::size_t& highBytes)
{
    std::string sample;
    for (const std::string* name : names) {
        if (sample.size() + name->size() + 1 > kSampleLimit) {
            break;
        }
        // Only the detector sees this: it judges character pairs, and a pair
        // that the library split at 0x5C looks like no character at all.
        sample += RestoreTrailBackslashes(*name, TrailBackslash::Chinese);
        sample += '\n';
    }
    highBytes = static_cast<std::size_t>(
        std::count_if(sample.begin(), sample.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }));
    return sample;
}

}  // namespace

MvItemNameDecoder::MvItemNameDecoder(const MvNameEncoding& choice, bool legacyFormat)
    : m_choice(choice), m_legacyFormat(legacyFormat)
{
}

std::string MvItemNameDecoder::RecoverBytes(const std::wstring& text, bool charsAreBytes)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<char32_t>(static_cast<std::uint32_t>(text[i]));
        if (c >= mvutf8::kFirstByteEscape && c <= mvutf8::kLastByteEscape) {
            bytes.push_back(static_cast<char>(c - mvutf8::kByteEscapeBase));
        } else if (c < 0x80 || (charsAreBytes && c < 0x100)) {
            bytes.push_back(static_cast<char>(c));
        } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                   text[i + 1] <= 0xDFFF) {
            // The library hands characters beyond U+FFFF over as surrogate pairs.
            const auto low = static_cast<char32_t>(text[++i]);
            mvutf8::Append(bytes, 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
        } else {
            mvutf8::Append(bytes, c);
        }
    }
    return bytes;
}

bool MvItemNameDecoder::IsLegacyFormat(const std::wstring& formatName)
{
    std::wstring lower = formatName;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; });
    // "rar" is RAR 2/3; RAR 5 ("rar5") keeps its names in UTF-8.
    return lower == L"zip" || lower == L"lzh" || lower == L"cab" || lower == L"arj" || lower == L"rar";
}

std::string MvItemNameDecoder::ChooseCharset(const std::vector<std::string*>& undecoded) const
{
    std::size_t highBytes = 0;
    const std::string sample = Sample(undecoded, highBytes);
    std::string answer = MvCharsetDetector().Detect(sample);
    // The names are not UTF-8, whatever the detector says.
    if (answer == "UTF-8" || answer == "ASCII") {
        answer.clear();
    }
    std::vector<std::string> candidates;
    if (!answer.empty() && IsConfident(answer, highBytes)) {
        candidates = {answer, kFallbackCharset};
    } else {
        candidates = {kFallbackCharset};
        if (!answer.empty()) {
            candidates.push_back(answer);
        }
    }
    std::string best;
    std::size_t bestCount = 0;
    for (const std::string& candidate : candidates) {
        const std::size_t count = CountDecoded(candidate, undecoded);
        if (count == undecoded.size()) {
            return candidate;
        }
        if (count > bestCount) {
            best = candidate;
            bestCount = count;
        }
    }
    return best;
}

void MvItemNameDecoder::DecodeAll(std::vector<std::string>& names)
{
    m_charset.clear();
    std::vector<std::string*> undecoded;
    for (std::string& name : names) {
        if (!mvutf8::IsValid(name)) {
            undecoded.push_back(&name);
        }
    }
    if (undecoded.empty() || m_choice.mode == MvNameEncoding::Mode::None) {
        return;
    }
    if (m_choice.mode == MvNameEncoding::Mode::Charset) {
        m_charset = m_choice.charset;
    } else if (m_legacyFormat) {
        m_charset = ChooseCharset(undecoded);
    }
    if (m_charset.empty()) {
        return;
    }
    MvIconv converter(m_charset);
    const TrailBackslash kind = TrailBackslashOf(m_charset);
    std::string decoded;
    for (std::string* name : undecoded) {
        if (DecodeName(converter, kind, *name, decoded)) {
            name->swap(decoded);
        }
    }
}
