/*
 * Recovers an archive's item names as raw bytes and then decodes those that are not valid UTF-8
 * with one character set for the whole archive. RecoverBytes undoes how the library handed each
 * name over, and IsLegacyFormat decides whether the decoder may guess a set. DecodeAll then
 * chooses the set, either given by the user or guessed from all undecoded names together, and
 * converts each name with MvLegacyNameConverter. Charset and Guess report the last DecodeAll.
 */
#include "MvItemNameDecoder.h"

#include <algorithm>
#include <cstdint>

#include "engine/MvUtf8.h"
#include "MvLegacyNameConverter.h"

MvItemNameDecoder::MvItemNameDecoder(const MvNameEncoding& choice, bool legacyFormat)
    : m_choice(choice), m_legacyFormat(legacyFormat)
{
}

std::string MvItemNameDecoder::RecoverBytes(const std::wstring& text, bool charsAreBytes)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Goes through uint32 so a wchar_t is taken by its value, never sign-extended, before the
        // range tests.
        const auto c = static_cast<char32_t>(static_cast<std::uint32_t>(text[i]));
        if (c >= mvutf8::kFirstByteEscape && c <= mvutf8::kLastByteEscape) {
            bytes.push_back(static_cast<char>(c - mvutf8::kByteEscapeBase));
        } else if (c < 0x80 || (charsAreBytes && c < 0x100)) {
            bytes.push_back(static_cast<char>(c));
        } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                   text[i + 1] <= 0xDFFF) {
            // The library hands characters beyond U+FFFF over as surrogate pairs.
            const auto low = static_cast<char32_t>(text[++i]);
            // Joins a surrogate pair into one code point. For example, D83D DE00 gives 0x10000 +
            // (0x3D << 10) + 0x200 = U+1F600, written as four UTF-8 bytes.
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

void MvItemNameDecoder::DecodeAll(std::vector<std::string>& names)
{
    // Resets both results first, so Charset and Guess never carry over from a previous archive.
    m_charset.clear();
    m_guess = MvNameCharsetGuess();
    std::vector<std::string*> undecoded;
    for (std::string& name : names) {
        if (!mvutf8::IsValid(name)) {
            undecoded.push_back(&name);
        }
    }
    // With no undecoded names, every name stays UTF-8, and with mode None the bytes are written as
    // they are.
    if (undecoded.empty() || m_choice.mode == MvNameEncoding::Mode::None) {
        return;
    }
    if (m_choice.mode == MvNameEncoding::Mode::Charset) {
        m_charset = m_choice.charset;
    } else if (m_legacyFormat) {
        m_guess = MvNameCharsetGuess::Make(std::vector<const std::string*>(undecoded.begin(), undecoded.end()));
        m_charset = m_guess.Charset();
    }
    // A format that is not legacy under automatic mode gets no guess and ends here with its names
    // kept as bytes.
    if (m_charset.empty()) {
        return;
    }
    MvLegacyNameConverter converter(m_charset);
    std::string decoded;
    for (std::string* name : undecoded) {
        // A name that fails to convert keeps its original bytes. The others take the decoded text
        // by swap.
        if (converter.Decode(*name, decoded)) {
            name->swap(decoded);
        }
    }
}
