// The guess at the character set of names that are not UTF-8, on names given
// byte for byte: short Russian, Japanese and Chinese names read in their own
// character set, sure where no other reading comes close, unsure where one
// does; the frequent-character blocks it weighs Chinese and Japanese by.
#include <iconv.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "MvRawNameArchives.h"
#include "archive/MvCommonCharacters.h"
#include "archive/MvNameCharsetGuess.h"
#include "archive/MvNamePlausibility.h"

namespace {

// names holds raw bytes; charset is what Charset() and the first candidate must both be; sure is
// what IsSure() must report.
struct GuessCase {
    const char* label;
    std::vector<std::string> names;
    std::string charset;
    bool sure;
};

void PrintTo(const GuessCase& guess, std::ostream* out)
{
    *out << guess.label;
}

MvNameCharsetGuess Guess(const std::vector<std::string>& names)
{
    // The pointers refer into the caller's vector, so that vector must outlive the call to Make.
    std::vector<const std::string*> pointers;
    for (const std::string& name : names) {
        pointers.push_back(&name);
    }
    return MvNameCharsetGuess::Make(pointers);
}

// UTF-8 text in charset, through iconv.
std::string Encode(const std::string& text, const char* charset)
{
    // The output buffer is four times the input's size, and the bytes left unused are cut off at
    // the end. For example, 报告.txt is 10 bytes of UTF-8, so the buffer is 40 bytes; as GBK it
    // takes 8 bytes, outLeft is left at 32, and the string is resized to 8.
    const iconv_t converter = ::iconv_open(charset, "UTF-8");
    EXPECT_NE(converter, reinterpret_cast<iconv_t>(-1));
    std::string out(text.size() * 4, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* next = out.data();
    std::size_t outLeft = out.size();
    // A single call converts the whole text; a character the target set cannot hold makes iconv
    // return -1, which fails the test.
    EXPECT_NE(::iconv(converter, &in, &inLeft, &next, &outLeft), static_cast<std::size_t>(-1)) << text;
    ::iconv_close(converter);
    out.resize(out.size() - outLeft);
    return out;
}

std::vector<std::string> LongGbkList()
{
    std::vector<std::string> names;
    for (const std::string& name : mvarchivetest::ChineseOfficeNames()) {
        // Each UTF-8 name becomes its GBK bytes; the expected answer for these is GB18030.
        names.push_back(Encode(name, "GBK"));
    }
    return names;
}

std::vector<std::string> Big5List()
{
    std::vector<std::string> names;
    for (const char* name : {"報告/資料表.txt", "繁體中文說明.txt", "會議記錄.doc", "財務/預算.xlsx", "照片/旅行.jpg"}) {
        // Traditional characters, converted to Big5 bytes, which the guess must name BIG5 and be
        // sure of.
        names.push_back(Encode(name, "BIG5"));
    }
    return names;
}

class NameCharsetGuess : public ::testing::TestWithParam<GuessCase> {};

TEST_P(NameCharsetGuess, ReadsTheNamesInTheirOwnCharacterSet)
{
    const MvNameCharsetGuess guess = Guess(GetParam().names);
    EXPECT_EQ(guess.Charset(), GetParam().charset);
    EXPECT_EQ(guess.IsSure(), GetParam().sure);
    // The check passes only if the chosen charset is also ranked first among the candidates.
    ASSERT_FALSE(guess.Candidates().empty());
    EXPECT_EQ(guess.Candidates().front(), GetParam().charset);
}

INSTANTIATE_TEST_SUITE_P(
    Names, NameCharsetGuess,
    ::testing::Values(
        // Фото.jpg, Мир
        GuessCase{"short_cp866", {"\x94\xae\xe2\xae.jpg", "\x8c\xa8\xe0"}, "IBM866", true},
        // Отчёт.doc
        GuessCase{"short_koi8r", {"\xef\xd4\xde\xa3\xd4.doc"}, "KOI8-R", true},
        // Фото, Мои файлы
        GuessCase{"two_short_koi8r", {"\xe6\xcf\xd4\xcf", "\xed\xcf\xc9 \xc6\xc1\xca\xcc\xd9"}, "KOI8-R", true},
        // Привет.txt, отчёт.doc
        GuessCase{"short_windows1251", {"\xcf\xf0\xe8\xe2\xe5\xf2.txt", "\xee\xf2\xf7\xb8\xf2.doc"}, "WINDOWS-1251",
                  true},
        // 写真.jpg: kanji only, common in Japanese, rare as Chinese
        GuessCase{"short_shift_jis_kanji", {"\x8e\xca\x90\x5e.jpg"}, "SHIFT_JIS", true},
        // テスト.txt
        GuessCase{"short_shift_jis_kana", {"\x83\x65\x83\x58\x83\x67.txt"}, "SHIFT_JIS", true},
        // 資料/, 会議.doc
        GuessCase{"two_short_shift_jis", {"\x8e\x91\x97\xbf/", "\x89\xef\x8b\x63.doc"}, "SHIFT_JIS", true},
        // 报告.txt
        GuessCase{"short_gbk", {"\xb1\xa8\xb8\xe6.txt"}, "GB18030", true},
        // 照片/, 工作.doc
        GuessCase{"two_short_gbk", {"\xd5\xd5\xc6\xac/", "\xb9\xa4\xd7\xf7.doc"}, "GB18030", true},
        GuessCase{"long_gbk_list", LongGbkList(), "GB18030", true},
        GuessCase{"big5_list", Big5List(), "BIG5", true},
        // план.txt in KOI8-R is also 刑廖 in GBK, two common characters: the
        // guess stays with Chinese, and says it is unsure.
        GuessCase{"koi8r_that_reads_as_common_chinese", {"\xd0\xcc\xc1\xce.txt"}, "GB18030", false}),
    [](const ::testing::TestParamInfo<GuessCase>& info) { return std::string(info.param.label); });

TEST(NameCharsetGuessCandidates, AreTheCharacterSetsThatDecodeEveryName)
{
    // 0x80 is no character of GB18030 or Big5; the single-byte code pages
    // read every byte.
    const MvNameCharsetGuess guess = Guess({"\xd0\xcc\xc1\xce.txt", "\x80\xe0.txt"});
    // The first name is the KOI8-R plan bytes, which GBK also reads; the 0x80 in the second name
    // is what rules out both Chinese sets.
    const std::vector<std::string>& candidates = guess.Candidates();
    for (const char* absent : {"GB18030", "BIG5"}) {
        EXPECT_EQ(std::find(candidates.begin(), candidates.end(), absent), candidates.end()) << absent;
    }
    for (const char* present : {"IBM866", "KOI8-R", "IBM437"}) {
        EXPECT_NE(std::find(candidates.begin(), candidates.end(), present), candidates.end()) << present;
    }
}

TEST(NameCharsetGuessCandidates, AnUndecodableNameDoesNotOverturnAClearReading)
{
    // Two names read cleanly as GBK; the third holds bytes that decode in no candidate, and
    // GB18030 must still come first.
    const MvNameCharsetGuess guess =
        Guess({"\xb1\xa8\xb8\xe6.txt", "\xca\xfd\xbe\xdd\xb1\xed.txt", "bad\x80\xff.txt"});
    EXPECT_EQ(guess.Charset(), "GB18030");
    EXPECT_EQ(guess.Candidates().front(), "GB18030");
}

TEST(NameCharsetGuessCandidates, NoNamesNoGuess)
{
    // With no names there is no charset, the guess counts as sure, and the candidate list is
    // empty.
    const MvNameCharsetGuess guess = Guess({});
    EXPECT_EQ(guess.Charset(), "");
    EXPECT_TRUE(guess.IsSure());
    EXPECT_TRUE(guess.Candidates().empty());
}

TEST(CommonCharacters, BlocksAreTheStandardsFrequentCharacters)
{
    using Block = MvCommonCharacters::Block;
    // The simplified 报 is in GB2312 level 1 and the traditional 報 is not; Big5's frequent block is
    // the other way round. 発 is in JIS level 1 only, and the rare 丂 and the ASCII a are in neither
    // block tested for them.
    EXPECT_TRUE(MvCommonCharacters::Contains(Block::Gb2312Level1, U'的'));
    EXPECT_TRUE(MvCommonCharacters::Contains(Block::Gb2312Level1, U'报'));
    EXPECT_FALSE(MvCommonCharacters::Contains(Block::Gb2312Level1, U'報'));
    EXPECT_FALSE(MvCommonCharacters::Contains(Block::Gb2312Level1, U'丂'));
    EXPECT_TRUE(MvCommonCharacters::Contains(Block::Big5Frequent, U'報'));
    EXPECT_FALSE(MvCommonCharacters::Contains(Block::Big5Frequent, U'报'));
    EXPECT_TRUE(MvCommonCharacters::Contains(Block::JisLevel1, U'発'));
    EXPECT_FALSE(MvCommonCharacters::Contains(Block::Gb2312Level1, U'発'));
    EXPECT_FALSE(MvCommonCharacters::Contains(Block::JisLevel1, U'a'));
}

TEST(NamePlausibility, CyrillicWordsOfOneCaseWithVowelsAreEvidence)
{
    using Script = MvNamePlausibility::Script;
    // ScriptOf takes charset names in either case, as the lower-case koi8-r shows.
    EXPECT_EQ(MvNamePlausibility::ScriptOf("koi8-r"), Script::Cyrillic);
    EXPECT_EQ(MvNamePlausibility::ScriptOf("GB18030"), Script::SimplifiedChinese);
    EXPECT_EQ(MvNamePlausibility::ScriptOf("IBM437"), Script::Latin);
    // Words all in one case that have vowels weigh above zero. Mixed case, symbols, or a run of
    // consonants with no vowel weigh below zero. Kana weighs as evidence for Japanese and against
    // Simplified Chinese.
    EXPECT_GT(MvNamePlausibility::Weigh(Script::Cyrillic, "Отчёт.doc"), 0);
    EXPECT_GT(MvNamePlausibility::Weigh(Script::Cyrillic, "ДОКУМЕНТ"), 0);
    EXPECT_LT(MvNamePlausibility::Weigh(Script::Cyrillic, "оТЧёт"), 0);
    EXPECT_LT(MvNamePlausibility::Weigh(Script::Cyrillic, "±Ёёж"), 0);
    EXPECT_LT(MvNamePlausibility::Weigh(Script::Cyrillic, "вствтк"), 0);
    EXPECT_GT(MvNamePlausibility::Weigh(Script::Japanese, "テスト"), 0);
    EXPECT_LT(MvNamePlausibility::Weigh(Script::SimplifiedChinese, "テスト"), 0);
    EXPECT_GT(MvNamePlausibility::Weigh(Script::SimplifiedChinese, "报告（一）"), 0);
    EXPECT_LT(MvNamePlausibility::Weigh(Script::SimplifiedChinese, "丂丄"), 0);
}

}  // namespace
