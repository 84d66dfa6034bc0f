// Item names from archives made elsewhere: legacy code pages of Windows-made
// archives, UTF-8 with and without the ZIP flag, bytes that are UTF-8 in no
// way. Each archive is written byte for byte by the test, opened and
// extracted, and the extracted tree is compared with the names expected.
#include <gtest/gtest.h>

#include "MvArchiveTestSupport.h"
#include "MvRawNameArchives.h"
#include "MvRecordingDelegate.h"
#include "engine/MvCharacterType.h"

namespace {

using mvarchivetest::RawZipEntry;
using Tree = std::map<std::string, std::string>;
namespace fs = boost::filesystem;

struct NameCase {
    std::string label;
    std::string format;  // "zip", or a format of MakeRawArchive
    std::vector<RawZipEntry> entries;
    Tree expected;
    std::string charset;  // what the names not in UTF-8 are decoded from
};

void PrintTo(const NameCase& names, std::ostream* out)
{
    *out << names.label;
}

RawZipEntry Gbk(const std::string& name)
{
    return {name, "gbk", false, ""};
}

RawZipEntry Flagged(const std::string& name)
{
    return {name, "", true, ""};
}

RawZipEntry Raw(const std::string& name, const std::string& encoding = std::string())
{
    return {name, encoding, false, ""};
}

// A long list of GBK names, and the tree they make.
NameCase LongGbkList()
{
    NameCase names{"LongGbkList", "zip", {}, {}, "GB18030"};
    for (const std::string& name : mvarchivetest::ChineseOfficeNames()) {
        names.entries.push_back(Gbk(name));
        names.expected[name.substr(0, name.find('/'))] = "/";
        names.expected[name] = "x";
    }
    return names;
}

std::vector<NameCase> NameCases()
{
    const std::string sjisNames[] = {"表.txt", "ソフト/表示.txt", "日本語のファイル名.txt"};
    const std::string cyrillicNames[] = {"Привет мир.txt", "Документы/отчёт.doc"};
    const Tree cyrillicTree = {{"Привет мир.txt", "x"}, {"Документы", "/"}, {"Документы/отчёт.doc", "x"}};
    return {
        {"GbkWithDeepPathAndFolder",
         "zip",
         {Gbk("报告/"), Gbk("报告/数据表.txt"), Gbk("报告/二零二四年/第三季度/财务/数据表.xlsx"), Gbk("说明.txt")},
         {{"报告", "/"},
          {"报告/数据表.txt", "x"},
          {"报告/二零二四年", "/"},
          {"报告/二零二四年/第三季度", "/"},
          {"报告/二零二四年/第三季度/财务", "/"},
          {"报告/二零二四年/第三季度/财务/数据表.xlsx", "x"},
          {"说明.txt", "x"}},
         "GB18030"},
        {"Gb18030FourByteCharacters",
         "zip",
         {Raw("𠀀𠀁.txt", "gb18030"), Raw("报告.txt", "gb18030")},
         {{"𠀀𠀁.txt", "x"}, {"报告.txt", "x"}},
         "GB18030"},
        {"Big5",
         "zip",
         {Raw("報告/資料表.txt", "big5"), Raw("繁體中文說明.txt", "big5")},
         {{"報告", "/"}, {"報告/資料表.txt", "x"}, {"繁體中文說明.txt", "x"}},
         "BIG5"},
        // 表 is 0x95 0x5C and ソ 0x83 0x5C: the second byte is a backslash.
        {"ShiftJisWithBackslashSecondBytes",
         "zip",
         {Raw(sjisNames[0], "cp932"), Raw(sjisNames[1], "cp932"), Raw(sjisNames[2], "cp932")},
         {{"表.txt", "x"}, {"ソフト", "/"}, {"ソフト/表示.txt", "x"}, {"日本語のファイル名.txt", "x"}},
         "SHIFT_JIS"},
        {"Cp866", "zip", {Raw(cyrillicNames[0], "cp866"), Raw(cyrillicNames[1], "cp866")}, cyrillicTree, "IBM866"},
        {"Koi8r", "zip", {Raw(cyrillicNames[0], "koi8-r"), Raw(cyrillicNames[1], "koi8-r")}, cyrillicTree, "KOI8-R"},
        // "éa" in UTF-8 is C3 A9 61, which is also valid GBK.
        {"MixedAsciiGbkAndFlaggedUtf8",
         "zip",
         {Raw("readme.txt"),
          Gbk("报告/数据表.txt"),
          Gbk("新建文件夹/说明.doc"),
          Flagged("日本語.txt"),
          Flagged("café"),
          Flagged("éa")},
         {{"readme.txt", "x"},
          {"报告", "/"},
          {"报告/数据表.txt", "x"},
          {"新建文件夹", "/"},
          {"新建文件夹/说明.doc", "x"},
          {"日本語.txt", "x"},
          {"café", "x"},
          {"éa", "x"}},
         "GB18030"},
        {"UnicodePathField",
         "zip",
         {Gbk("报告.txt"), {"x_\xfc.bin", "", false, "ünicode.txt"}, Gbk("数据表.txt")},
         {{"报告.txt", "x"}, {"ünicode.txt", "x"}, {"数据表.txt", "x"}},
         "GB18030"},
        {"Utf8WithoutFlag",
         "zip",
         {Raw("漢字/説明.txt"), Raw("Ünïcödé.txt")},
         {{"漢字", "/"}, {"漢字/説明.txt", "x"}, {"Ünïcödé.txt", "x"}},
         ""},
        {"OneShortGbkName", "zip", {Gbk("报告.txt")}, {{"报告.txt", "x"}}, "GB18030"},
        // Short names, too short for the detection library to tell, given as
        // their bytes: each reads best in its own character set.
        {"ShortCp866",
         "zip",
         {Raw("\x94\xae\xe2\xae.jpg"), Raw("\x8c\xa8\xe0")},
         {{"Фото.jpg", "x"}, {"Мир", "x"}},
         "IBM866"},
        {"ShortKoi8r", "zip", {Raw("\xef\xd4\xde\xa3\xd4.doc")}, {{"Отчёт.doc", "x"}}, "KOI8-R"},
        {"ShortShiftJisKanji", "zip", {Raw("\x8e\xca\x90\x5e.jpg")}, {{"写真.jpg", "x"}}, "SHIFT_JIS"},
        {"ShortShiftJisKana", "zip", {Raw("\x83\x65\x83\x58\x83\x67.txt")}, {{"テスト.txt", "x"}}, "SHIFT_JIS"},
        {"ShortGbkBytes",
         "zip",
         {Raw("\xd5\xd5\xc6\xac/"), Raw("\xb9\xa4\xd7\xf7.doc")},
         {{"照片", "/"}, {"工作.doc", "x"}},
         "GB18030"},
        LongGbkList(),
        {"Big5List",
         "zip",
         {Raw("報告/資料表.txt", "big5"), Raw("繁體中文說明.txt", "big5"), Raw("會議記錄.doc", "big5"),
          Raw("財務/預算.xlsx", "big5"), Raw("照片/旅行.jpg", "big5")},
         {{"報告", "/"},
          {"報告/資料表.txt", "x"},
          {"繁體中文說明.txt", "x"},
          {"會議記錄.doc", "x"},
          {"財務", "/"},
          {"財務/預算.xlsx", "x"},
          {"照片", "/"},
          {"照片/旅行.jpg", "x"}},
         "BIG5"},
        {"TwoShortGbkNames",
         "zip",
         {Gbk("中文/"), Gbk("论文.doc")},
         {{"中文", "/"}, {"论文.doc", "x"}},
         "GB18030"},
        {"NameValidInNoEncodingKeepsItsBytes",
         "zip",
         {Gbk("报告.txt"), Gbk("数据表.txt"), Raw("bad\x80\xff.txt")},
         {{"报告.txt", "x"}, {"数据表.txt", "x"}, {"bad\x80\xff.txt", "x"}},
         "GB18030"},
        {"DecodedNamesStillObeyTheContainmentRules",
         "zip",
         {Gbk("../报告.txt"), Gbk("/数据/表.txt"), Gbk("说明/../../逃逸.txt"), Raw(std::string("\xb1\xa8\0\xb8\xe6.txt", 9))},
         // The library ends a name at a NUL, as 7z does.
         {{"报告.txt", "x"}, {"数据", "/"}, {"数据/表.txt", "x"}, {"说明", "/"}, {"说明/逃逸.txt", "x"}, {"报", "x"}},
         "GB18030"},
        {"LhaGbk",
         "lha",
         {Gbk("报告\\数据表.txt"), Gbk("说明.txt")},
         {{"报告", "/"}, {"报告/数据表.txt", "x"}, {"说明.txt", "x"}},
         "GB18030"},
        // The library turns every 0x5C of an LHA name into "/", second bytes too.
        {"LhaShiftJisWithBackslashSecondBytes",
         "lha",
         {Raw("表.txt", "cp932"), Raw("ソフト\\表示.txt", "cp932"), Raw("日本語のファイル名.txt", "cp932")},
         {{"表.txt", "x"}, {"ソフト", "/"}, {"ソフト/表示.txt", "x"}, {"日本語のファイル名.txt", "x"}},
         "SHIFT_JIS"},
        // Names in formats born elsewhere are never guessed at: bytes stay bytes.
        {"TarByteThatIsNotUtf8",
         "tar",
         {Raw("x\xfc.txt"), Raw("漢字.txt")},
         {{"x\xfc.txt", "x"}, {"漢字.txt", "x"}},
         ""},
        {"CpioUtf8", "cpio", {Raw("漢字.txt"), Raw("目录/文件.txt")}, {{"漢字.txt", "x"}, {"目录", "/"}, {"目录/文件.txt", "x"}}, ""},
    };
}

// The programs give themselves a UTF-8 character type before the library is
// loaded, and so does this suite: the library settles how it converts names
// when it is first used.
class Utf8CharacterType : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_FALSE(mvlocale::UseUtf8CharacterType().empty()); }
};

const ::testing::Environment* const kUtf8CharacterType =
    ::testing::AddGlobalTestEnvironment(new Utf8CharacterType);

class ItemNames : public ::testing::TestWithParam<NameCase> {
protected:
    void MakeArchive(const fs::path& archive) const
    {
        const NameCase& names = GetParam();
        if (names.format == "zip") {
            mvarchivetest::MakeRawZip(archive, names.entries);
            return;
        }
        std::vector<std::string> raw;
        for (const RawZipEntry& entry : names.entries) {
            raw.push_back(entry.name);
        }
        mvarchivetest::MakeRawArchive(archive, names.format, raw, names.entries.front().encoding);
    }

    mvtest::TempDir m_work;
};

TEST_P(ItemNames, ExtractedTreeCarriesTheNamesMeant)
{
    const NameCase& names = GetParam();
    const fs::path archive = m_work / ("names." + names.format);
    ASSERT_NO_FATAL_FAILURE(MakeArchive(archive));
    MvRecordingDelegate delegate;
    mvarchivetest::OpenOutcome opened = mvarchivetest::OpenArchive(archive, &delegate);
    ASSERT_EQ(opened.result, S_OK);
    EXPECT_EQ(opened.archive->NameCharset(), names.charset);
    EXPECT_EQ(mvarchivetest::ExtractArchive(*opened.archive, m_work / "dest", &delegate), S_OK);
    EXPECT_EQ(mvtest::Snapshot(m_work / "dest"), names.expected);
}

INSTANTIATE_TEST_SUITE_P(Archives, ItemNames, ::testing::ValuesIn(NameCases()),
                         [](const ::testing::TestParamInfo<NameCase>& info) { return info.param.label; });

}  // namespace
