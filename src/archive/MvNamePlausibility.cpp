#include "MvNamePlausibility.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "engine/MvUtf8.h"
#include "MvCommonCharacters.h"

namespace {

using Script = MvNamePlausibility::Script;

// The weights are rough log-odds. A common ideograph is worth more in GB2312's
// 3,755 than in Big5's 5,401 or JIS's 2,965 among fewer double-byte codes;
// a rare one counts against a reading more than a common one counts for it,
// since real names are made of common characters. Kana, which Chinese and
// Cyrillic bytes seldom produce, are strong evidence for Japanese.
struct IdeographWeights {
    MvCommonCharacters::Block block;
    double common;
    double rare;
};
constexpr IdeographWeights kSimplified{MvCommonCharacters::Block::Gb2312Level1, 1.85, -3.7};
constexpr IdeographWeights kTraditional{MvCommonCharacters::Block::Big5Frequent, 0.7, -2.5};
constexpr IdeographWeights kKanji{MvCommonCharacters::Block::JisLevel1, 0.85, -2.2};
constexpr double kKana = 2.0;
constexpr double kKanaOutsideJapanese = -1.0;
constexpr double kHangul = 0.5;
constexpr double kHanjaInKorean = -1.0;
constexpr double kCjkPunctuation = 1.0;
constexpr double kHalfwidthKatakana = -0.5;
constexpr double kStraySign = -1.5;
// Cyrillic, per letter above ASCII: in a lower-case or capitalized word, in a
// word all in capitals (seldom in names, often in two random bytes), alone,
// and in a word no language writes.
constexpr double kCyrillicInWord = 0.5;
constexpr double kCyrillicInCapitals = 0.3;
constexpr double kCyrillicAlone = 0.2;
constexpr double kCyrillicMisfit = -1.5;
constexpr double kTypographicSign = 0.2;
// Western letters are plausible only beside ASCII letters (café, Müller).
constexpr double kLatinInWord = 0.3;
constexpr double kLatinAlone = -0.5;
// A word longer than this without a vowel is not Russian.
constexpr int kLongestConsonantRun = 4;

bool InRange(wchar_t c, char32_t first, char32_t last)
{
    const auto code = static_cast<char32_t>(c);
    return code >= first && code <= last;
}

bool IsIdeograph(wchar_t c)
{
    return InRange(c, 0x3400, 0x4DBF) || InRange(c, 0x4E00, 0x9FFF) || InRange(c, 0xF900, 0xFAFF) ||
           InRange(c, 0x20000, 0x3FFFF);
}

bool IsCyrillic(wchar_t c)
{
    return InRange(c, 0x0400, 0x0481) || InRange(c, 0x048A, 0x04FF);
}

bool IsCyrillicUpper(wchar_t c)
{
    if (InRange(c, 0x0400, 0x042F)) {
        return true;
    }
    // Beyond the basic alphabet capitals and small letters alternate.
    return InRange(c, 0x0460, 0x04FF) && (c % 2) == 0;
}

bool IsCyrillicVowel(wchar_t c)
{
    static const std::wstring kVowels = L"аеёиоуыэюяєіїАЕЁИОУЫЭЮЯЄІЇ";
    return kVowels.find(c) != std::wstring::npos;
}

bool IsLatinLetter(wchar_t c)
{
    return (InRange(c, 0x00C0, 0x024F) && c != 0x00D7 && c != 0x00F7);
}

bool IsAsciiLetter(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

bool IsLetter(wchar_t c)
{
    return IsAsciiLetter(c) || IsCyrillic(c) || IsLatinLetter(c);
}

bool IsTypographicSign(wchar_t c)
{
    static const std::wstring kSigns = L"«»№—–…“”„";
    return kSigns.find(c) != std::wstring::npos;
}

// A non-ASCII sign other than the typographic ones spoils the word it touches:
// Chinese bytes read as Windows-1251 give words glued to "±" or "§".
bool Spoils(wchar_t c)
{
    return c >= 0x80 && !IsLetter(c) && !IsTypographicSign(c);
}

// All in small letters, all in capitals, or a capital then small letters; with
// a vowel when longer than one letter, and no more consonants in a row than
// Russian puts together.
bool IsPlausibleCyrillicWord(const std::wstring& word)
{
    if (!std::all_of(word.begin(), word.end(), IsCyrillic)) {
        return false;
    }
    const auto upper = static_cast<std::size_t>(std::count_if(word.begin(), word.end(), IsCyrillicUpper));
    const bool capitalized = upper == 1 && IsCyrillicUpper(word.front());
    if (upper != 0 && upper != word.size() && !capitalized) {
        return false;
    }
    if (word.size() > 1 && std::none_of(word.begin(), word.end(), IsCyrillicVowel)) {
        return false;
    }
    int consonants = 0;
    for (const wchar_t c : word) {
        consonants = IsCyrillicVowel(c) ? 0 : consonants + 1;
        if (consonants > kLongestConsonantRun) {
            return false;
        }
    }
    return true;
}

double WeighCyrillicWord(const std::wstring& word, bool spoiled)
{
    const auto high = static_cast<double>(std::count_if(word.begin(), word.end(), [](wchar_t c) { return c >= 0x80; }));
    if (high == 0) {
        return 0;
    }
    if (spoiled || !IsPlausibleCyrillicWord(word)) {
        return kCyrillicMisfit * high;
    }
    if (word.size() == 1) {
        return kCyrillicAlone;
    }
    const bool capitals = std::all_of(word.begin(), word.end(), IsCyrillicUpper);
    return (capitals ? kCyrillicInCapitals : kCyrillicInWord) * high;
}

}  // namespace

MvNamePlausibility::Script MvNamePlausibility::ScriptOf(const std::string& charset)
{
    static const std::map<std::string, Script> kScripts = {
        {"GB18030", Script::SimplifiedChinese}, {"GBK", Script::SimplifiedChinese},
        {"GB2312", Script::SimplifiedChinese},  {"CP936", Script::SimplifiedChinese},
        {"HZ-GB-2312", Script::SimplifiedChinese}, {"ISO-2022-CN", Script::SimplifiedChinese},
        {"BIG5", Script::TraditionalChinese},   {"BIG5-HKSCS", Script::TraditionalChinese},
        {"CP950", Script::TraditionalChinese},  {"EUC-TW", Script::TraditionalChinese},
        {"SHIFT_JIS", Script::Japanese},        {"CP932", Script::Japanese},
        {"EUC-JP", Script::Japanese},           {"ISO-2022-JP", Script::Japanese},
        {"EUC-KR", Script::Korean},             {"UHC", Script::Korean},
        {"CP949", Script::Korean},              {"ISO-2022-KR", Script::Korean},
        {"IBM866", Script::Cyrillic},           {"CP866", Script::Cyrillic},
        {"IBM855", Script::Cyrillic},           {"KOI8-R", Script::Cyrillic},
        {"KOI8-U", Script::Cyrillic},           {"WINDOWS-1251", Script::Cyrillic},
        {"CP1251", Script::Cyrillic},           {"ISO-8859-5", Script::Cyrillic},
        {"MAC-CYRILLIC", Script::Cyrillic},
    };
    std::string upper = charset;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
    const auto found = kScripts.find(upper);
    return found == kScripts.end() ? Script::Latin : found->second;
}

double MvNamePlausibility::Weigh(Script script, const std::string& text)
{
    const std::wstring wide = mvutf8::ToWide(text);
    switch (script) {
    case Script::Cyrillic:
        return WeighCyrillic(wide);
    case Script::Latin:
        return WeighLatin(wide);
    default:
        return WeighCjk(script, wide);
    }
}

double MvNamePlausibility::WeighCjk(Script script, const std::wstring& text)
{
    double evidence = 0;
    for (const wchar_t c : text) {
        if (c < 0x80) {
            continue;
        }
        if (IsIdeograph(c)) {
            if (script == Script::Korean) {
                evidence += kHanjaInKorean;
                continue;
            }
            const IdeographWeights& weights = script == Script::SimplifiedChinese    ? kSimplified
                                              : script == Script::TraditionalChinese ? kTraditional
                                                                                     : kKanji;
            evidence += MvCommonCharacters::Contains(weights.block, static_cast<char32_t>(c)) ? weights.common
                                                                                              : weights.rare;
        } else if (InRange(c, 0x3041, 0x30FF)) {
            evidence += script == Script::Japanese ? kKana : kKanaOutsideJapanese;
        } else if (InRange(c, 0x3000, 0x303F) || InRange(c, 0xFF01, 0xFF5E)) {
            evidence += kCjkPunctuation;
        } else if (InRange(c, 0xAC00, 0xD7A3)) {
            evidence += script == Script::Korean ? kHangul : kStraySign;
        } else if (InRange(c, 0xFF61, 0xFF9F)) {
            evidence += kHalfwidthKatakana;
        } else {
            evidence += kStraySign;
        }
    }
    return evidence;
}

double MvNamePlausibility::WeighCyrillic(const std::wstring& text)
{
    double evidence = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (!IsLetter(text[i])) {
            if (text[i] >= 0x80) {
                evidence += IsTypographicSign(text[i]) ? kTypographicSign : kStraySign;
            }
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && IsLetter(text[end])) {
            ++end;
        }
        const bool spoiled = (i > 0 && Spoils(text[i - 1])) || (end < text.size() && Spoils(text[end]));
        evidence += WeighCyrillicWord(text.substr(i, end - i), spoiled);
        i = end;
    }
    return evidence;
}

double MvNamePlausibility::WeighLatin(const std::wstring& text)
{
    double evidence = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c < 0x80) {
            continue;
        }
        if (!IsLatinLetter(c)) {
            evidence += kStraySign;
            continue;
        }
        const bool besideAscii =
            (i > 0 && IsAsciiLetter(text[i - 1])) || (i + 1 < text.size() && IsAsciiLetter(text[i + 1]));
        evidence += besideAscii ? kLatinInWord : kLatinAlone;
    }
    return evidence;
}
