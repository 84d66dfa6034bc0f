// The decoder on its own: recovering a name's bytes from the library's text,
// which formats are guessed at, and what each choice of name encoding does.
#include <gtest/gtest.h>

#include "archive/MvItemNameDecoder.h"

namespace {

// text is what the library gives. charsAreBytes says that each character below U+0100 stands for
// one byte. bytes is the expected result.
struct RecoveryCase {
    const char* label;
    std::wstring text;
    bool charsAreBytes;
    std::string bytes;
};

class RecoverBytes : public ::testing::TestWithParam<RecoveryCase> {};

TEST_P(RecoverBytes, GivesBackTheArchivesBytes)
{
    EXPECT_EQ(MvItemNameDecoder::RecoverBytes(GetParam().text, GetParam().charsAreBytes), GetParam().bytes);
}

// Examples: each U+EFxx gives the byte xx, so U+EFB1 becomes 0xB1 in either mode. Characters that
// are not escapes come back as their UTF-8 bytes, so é gives C3 A9, and U+0771 among escapes gives
// DD B1. The surrogate pair joins into one code point of four UTF-8 bytes. With charsAreBytes, é
// becomes the single byte 0xE9, while U+6F22 is above U+00FF and stays UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecoverBytes,
    ::testing::Values(
        // 报告 in GBK, as the library hands it over under UTF-8 and under C.
        RecoveryCase{"escapes", L"\uEFB1\uEFA8\uEFB8\uEFE6.txt", false, "\xb1\xa8\xb8\xe6.txt"},
        RecoveryCase{"escapes_among_decoded_characters", L"\uEFCA\uEFFD\uEFBE\u0771\uEFED", false,
                     "\xca\xfd\xbe\xdd\xb1\xed"},
        RecoveryCase{"characters_as_bytes", L"\u00b1\u00a8\u00b8\u00e6.txt", true, "\xb1\xa8\xb8\xe6.txt"},
        RecoveryCase{"characters_as_text", L"caf\u00e9", false, "caf\xc3\xa9"},
        RecoveryCase{"text_beyond_u0100_is_never_a_byte", L"\u6f22\u00e9", true, "\xe6\xbc\xa2\xe9"},
        RecoveryCase{"surrogate_pair", std::wstring{wchar_t(0xD840), wchar_t(0xDC00)}, false, "\xf0\xa0\x80\x80"},
        RecoveryCase{"escape_in_any_format", L"x\uEFFC.txt", false, "x\xfc.txt"}),
    [](const ::testing::TestParamInfo<RecoveryCase>& info) { return std::string(info.param.label); });

TEST(LegacyFormat, OnlyFormatsBornOnDosAndWindows)
{
    // Rar is accepted and Rar5 refused, so the whole name is matched, not a prefix.
    for (const wchar_t* name : {L"zip", L"Lzh", L"Cab", L"Arj", L"Rar"}) {
        EXPECT_TRUE(MvItemNameDecoder::IsLegacyFormat(name)) << name;
    }
    for (const wchar_t* name : {L"Rar5", L"tar", L"Cpio", L"7z", L"Iso"}) {
        EXPECT_FALSE(MvItemNameDecoder::IsLegacyFormat(name)) << name;
    }
}

// charset is what Charset() must report after decoding, and is empty when no charset was applied.
struct ChoiceCase {
    const char* label;
    MvNameEncoding choice;
    bool legacyFormat;
    std::vector<std::string> names;
    std::vector<std::string> decoded;
    std::string charset;
};

class DecodeAll : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(DecodeAll, DecodesWhatTheChoiceSays)
{
    // DecodeAll rewrites the names in place. Charset then tells which charset it applied, if any.
    MvItemNameDecoder decoder(GetParam().choice, GetParam().legacyFormat);
    std::vector<std::string> names = GetParam().names;
    decoder.DecodeAll(names);
    EXPECT_EQ(names, GetParam().decoded);
    EXPECT_EQ(decoder.Charset(), GetParam().charset);
}

const MvNameEncoding kAuto;
// Parse("none") yields this same mode. kAuto above is default-constructed.
const MvNameEncoding kNone{MvNameEncoding::Mode::None, ""};
const MvNameEncoding kBig5{MvNameEncoding::Mode::Charset, "BIG5"};
const MvNameEncoding kUtf16{MvNameEncoding::Mode::Charset, "UTF-16LE"};
// 報告 in Big5, whose bytes are also valid GB18030.
const std::string kBig5Name = "\xb3\xf8\xa7\x69.txt";

// Under auto in a legacy format, the GB18030 bytes are decoded and the name already in UTF-8
// passes unchanged. Outside legacy formats auto keeps the bytes. In the UTF-16LE case, decoding
// would remove NUL bytes, so the names stay as they were while the charset is still reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeAll,
    ::testing::Values(
        ChoiceCase{"auto_guesses_in_legacy_formats",
                   kAuto,
                   true,
                   {"\xb1\xa8\xb8\xe6.txt", "ok.txt", "\xe6\xbc\xa2.txt"},
                   {"报告.txt", "ok.txt", "漢.txt"},
                   "GB18030"},
        ChoiceCase{"auto_keeps_bytes_elsewhere", kAuto, false, {"\xb1\xa8.txt"}, {"\xb1\xa8.txt"}, ""},
        ChoiceCase{"none_keeps_bytes", kNone, true, {"\xb1\xa8.txt", "漢.txt"}, {"\xb1\xa8.txt", "漢.txt"}, ""},
        ChoiceCase{"named_charset_overrides_the_guess", kBig5, true, {kBig5Name}, {"報告.txt"}, "BIG5"},
        ChoiceCase{"named_charset_applies_to_every_format", kBig5, false, {kBig5Name}, {"報告.txt"}, "BIG5"},
        // Decoding must not take NUL bytes away (or add separators).
        ChoiceCase{"decoding_that_changes_the_structure_is_refused",
                   kUtf16,
                   true,
                   {std::string("/\0\xe9\0", 4)},
                   {std::string("/\0\xe9\0", 4)},
                   "UTF-16LE"},
        ChoiceCase{"all_utf8_needs_no_charset", kAuto, true, {"漢字.txt", "café"}, {"漢字.txt", "café"}, ""}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.label); });

TEST(NameEncoding, ParsesTheCommandLineForms)
{
    MvNameEncoding parsed;
    // Parse fills parsed and returns whether the text was accepted. "none" and "auto" are
    // keywords, and other text is taken as a charset name: CP932 is accepted, while a made-up name
    // and empty text are refused.
    ASSERT_TRUE(MvNameEncoding::Parse("none", parsed));
    EXPECT_EQ(parsed.mode, MvNameEncoding::Mode::None);
    ASSERT_TRUE(MvNameEncoding::Parse("CP932", parsed));
    EXPECT_EQ(parsed.mode, MvNameEncoding::Mode::Charset);
    EXPECT_EQ(parsed.charset, "CP932");
    ASSERT_TRUE(MvNameEncoding::Parse("auto", parsed));
    EXPECT_EQ(parsed.mode, MvNameEncoding::Mode::Auto);
    EXPECT_FALSE(MvNameEncoding::Parse("no-such-charset", parsed));
    EXPECT_FALSE(MvNameEncoding::Parse("", parsed));
}

}  // namespace
