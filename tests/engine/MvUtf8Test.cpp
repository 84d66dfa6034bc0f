/*
 * Tests conversion between wide strings and UTF-8 against tables of byte-exact cases. Encoding
 * joins surrogate pairs and writes U+FFFD for anything it cannot encode. Decoding replaces
 * malformed bytes with U+FFFD. A strict check accepts only well-formed UTF-8, and a byte-keeping
 * escape pair round-trips any bytes at all. Each table drives a parameterised suite whose labels
 * become the test names.
 */
#include <gtest/gtest.h>

#include "engine/MvUtf8.h"

namespace {

struct WideToUtf8Case {
    const char* label;
    std::wstring wide;
    std::string utf8;
};

class MvUtf8FromWideTest : public ::testing::TestWithParam<WideToUtf8Case> {};

// With 4-byte wchar_t, a character beyond the BMP may come whole or as a surrogate pair; both must
// give the same four UTF-8 bytes.
TEST_P(MvUtf8FromWideTest, EncodesAsTheFileSystemExpects)
{
    EXPECT_EQ(mvutf8::FromWide(GetParam().wide), GetParam().utf8);
}

// A lone surrogate, a reversed pair and a value above 0x10FFFF each become EF BF BD, the UTF-8
// form of U+FFFD, once per bad unit, and the valid characters around them are kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, MvUtf8FromWideTest,
    ::testing::Values(
        WideToUtf8Case{"ascii", L"abc/def.txt", "abc/def.txt"},
        WideToUtf8Case{"chinese", L"\u4e2d\u6587", "\xe4\xb8\xad\xe6\x96\x87"},
        WideToUtf8Case{"beyond_bmp_whole", std::wstring(1, wchar_t(0x1F600)), "\xf0\x9f\x98\x80"},
        // The library hands such characters out as surrogate pairs.
        WideToUtf8Case{"beyond_bmp_as_pair", std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}, "\xf0\x9f\x98\x80"},
        WideToUtf8Case{"lone_high_surrogate", std::wstring{wchar_t(0xD83D), L'a'}, "\xef\xbf\xbd" "a"},
        WideToUtf8Case{"lone_low_surrogate", std::wstring{wchar_t(0xDE00)}, "\xef\xbf\xbd"},
        WideToUtf8Case{"reversed_pair", std::wstring{wchar_t(0xDE00), wchar_t(0xD83D)}, "\xef\xbf\xbd\xef\xbf\xbd"},
        WideToUtf8Case{"beyond_unicode", std::wstring{wchar_t(0x110000)}, "\xef\xbf\xbd"}),
    [](const ::testing::TestParamInfo<WideToUtf8Case>& info) { return std::string(info.param.label); });

struct Utf8ToWideCase {
    const char* label;
    std::string utf8;
    std::wstring wide;
};

class MvUtf8ToWideTest : public ::testing::TestWithParam<Utf8ToWideCase> {};

TEST_P(MvUtf8ToWideTest, DecodesAndReplacesInvalidBytes)
{
    // A whole malformed sequence gives one U+FFFD, not one per byte: the truncated two bytes, the
    // overlong C0 AF and the encoded surrogate ED A0 80 each become a single replacement.
    EXPECT_EQ(mvutf8::ToWide(GetParam().utf8), GetParam().wide);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MvUtf8ToWideTest,
    ::testing::Values(Utf8ToWideCase{"ascii", "a/b", L"a/b"},
                      Utf8ToWideCase{"four_bytes", "\xf0\x9f\x98\x80", std::wstring(1, wchar_t(0x1F600))},
                      Utf8ToWideCase{"stray_continuation", "a\x80z", L"a\uFFFDz"},
                      Utf8ToWideCase{"truncated_sequence", "\xe4\xb8", L"\uFFFD"},
                      Utf8ToWideCase{"overlong_slash", "\xc0\xaf", L"\uFFFD"},
                      Utf8ToWideCase{"encoded_surrogate", "\xed\xa0\x80", L"\uFFFD"},
                      Utf8ToWideCase{"latin1_byte", "caf\xe9", L"caf\uFFFD"}),
    [](const ::testing::TestParamInfo<Utf8ToWideCase>& info) { return std::string(info.param.label); });

struct ValidityCase {
    const char* label;
    std::string bytes;
    bool valid;
};

class MvUtf8IsValidTest : public ::testing::TestWithParam<ValidityCase> {};

TEST_P(MvUtf8IsValidTest, AcceptsOnlyWellFormedUtf8)
{
    // Overlong forms, encoded surrogates, code points above U+10FFFF and sequences cut off at the
    // end are rejected, while a literal U+FFFD is valid UTF-8.
    EXPECT_EQ(mvutf8::IsValid(GetParam().bytes), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MvUtf8IsValidTest,
    ::testing::Values(ValidityCase{"empty", "", true}, ValidityCase{"ascii", "a/b.txt", true},
                      ValidityCase{"chinese", "\xe6\x8a\xa5\xe5\x91\x8a", true},
                      ValidityCase{"four_bytes", "\xf0\xa0\x80\x80", true},
                      ValidityCase{"replacement_character_itself", "\xef\xbf\xbd", true},
                      ValidityCase{"gbk", "\xb1\xa8\xb8\xe6", false},
                      ValidityCase{"latin1_byte", "caf\xe9", false},
                      ValidityCase{"truncated_at_end", "\xe6\x8a", false},
                      ValidityCase{"overlong_slash", "\xc0\xaf", false},
                      ValidityCase{"encoded_surrogate", "\xed\xa0\x80", false},
                      ValidityCase{"beyond_unicode", "\xf4\x90\x80\x80", false}),
    [](const ::testing::TestParamInfo<ValidityCase>& info) { return std::string(info.param.label); });

// The byte escape and its inverse give any bytes back, UTF-8 or not.
TEST(MvUtf8KeepingBytesTest, RoundTripsAnyBytes)
{
    // The cases mix valid text with invalid bytes, add a trailing bad byte after a four-byte
    // character, and include an embedded NUL, which needs the explicit length 8 so that
    // std::string keeps it.
    const std::string cases[] = {
        "", "a/b.txt", "\xe6\x8a\xa5\xe5\x91\x8a", "dir_\xfe", "\xb1\xa8\xb8\xe6", "\xe6\x8a/x",
        "\xef\xbf\xbd", std::string("nul\0byte", 8), "\xf0\xa0\x80\x80\xff",
    };
    for (const std::string& bytes : cases) {
        EXPECT_EQ(mvutf8::FromWideKeepingBytes(mvutf8::ToWideKeepingBytes(bytes)), bytes);
    }
    // Here the wide character U+EFFE turns back into the single byte 0xFE, with the letters around
    // it unchanged.
    EXPECT_EQ(mvutf8::FromWideKeepingBytes(L"a\xEFFE" L"b"), "a\xfe" "b");
}

}  // namespace
