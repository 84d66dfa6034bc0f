// Which readers take which items: decided from what the opened archive
// reports, on archives made by 7z, tar and Python's zipfile during the run.
#include <algorithm>
#include <functional>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "MvArchiveTestSupport.h"
#include "archive/MvExtractPlan.h"
#include "engine/MvPropVariant.h"

namespace {

namespace fs = boost::filesystem;

class ExtractPlan : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::map<std::string, std::string> files;
        for (int i = 0; i < 7; ++i) {
            files["f" + std::to_string(i) + ".txt"] = std::string(3000 + 1000 * i, static_cast<char>('a' + i));
        }
        mvarchivetest::WriteTree(m_work / "src", files);
    }

    fs::path SevenZip(const std::string& name, const std::vector<std::string>& options)
    {
        std::vector<std::string> args{"a", "-bd", "-y"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back((m_work / name).string());
        args.push_back(".");
        mvtest::RunSevenZip(args, m_work / "src");
        return m_work / name;
    }

    fs::path Zip(const std::string& name, const std::vector<mvarchivetest::ZipEntry>& entries)
    {
        mvarchivetest::MakeZipWithPython(m_work / name, entries);
        return m_work / name;
    }

    // A single share, or none, is the single reader.
    static std::size_t ReaderCount(const MvExtractPlan& plan)
    {
        return plan.Shares().size() < 2 ? 1 : plan.Shares().size();
    }

    MvExtractPlan Plan(const fs::path& archive, unsigned readers)
    {
        m_opened = mvarchivetest::OpenArchive(archive, nullptr);
        EXPECT_EQ(m_opened.result, S_OK);
        MvExtractPlan::Limits limits;
        limits.readers = readers;
        return MvExtractPlan::Make(*m_opened.archive, limits);
    }

    // Every item exactly once, each share in ascending order.
    void ExpectEveryItemOnce(const MvExtractPlan& plan) const
    {
        std::multiset<UInt32> seen;
        for (const auto& share : plan.Shares()) {
            EXPECT_FALSE(share.empty());
            EXPECT_TRUE(std::is_sorted(share.begin(), share.end()));
            seen.insert(share.begin(), share.end());
        }
        std::multiset<UInt32> all;
        for (UInt32 i = 0; i < m_opened.archive->ItemCount(); ++i) {
            all.insert(i);
        }
        EXPECT_EQ(seen, all);
    }

    std::size_t ShareOf(const MvExtractPlan& plan, UInt32 index) const
    {
        for (std::size_t share = 0; share < plan.Shares().size(); ++share) {
            const auto& items = plan.Shares()[share];
            if (std::binary_search(items.begin(), items.end(), index)) {
                return share;
            }
        }
        ADD_FAILURE() << "item " << index << " in no share";
        return 0;
    }

    mvtest::TempDir m_work;
    mvarchivetest::OpenOutcome m_opened;
};

TEST_F(ExtractPlan, AZipIsSharedOutEvenlyByPackedSize)
{
    const MvExtractPlan plan = Plan(SevenZip("data.zip", {"-tzip", "-mx=0"}), 2);
    ASSERT_EQ(ReaderCount(plan), 2u);
    ExpectEveryItemOnce(plan);
    // Stored items of 3000 to 9000 bytes: the greedy shares differ by less than the largest.
    std::uint64_t loads[2] = {0, 0};
    for (std::size_t share = 0; share < 2; ++share) {
        for (const UInt32 index : plan.Shares()[share]) {
            MvPropVariant size;
            ASSERT_EQ(m_opened.archive->ReadProperty(index, kpidPackSize, &size), S_OK);
            ASSERT_EQ(size.vt, VT_UI8);
            loads[share] += size.uhVal;
        }
    }
    EXPECT_LE(std::max(loads[0], loads[1]) - std::min(loads[0], loads[1]), 9000u);
}

TEST_F(ExtractPlan, TheItemsOfOneSolidBlockStayTogether)
{
    const MvExtractPlan plan = Plan(SevenZip("blocks.7z", {"-t7z", "-ms=2f"}), 3);
    ASSERT_EQ(ReaderCount(plan), 3u);
    ExpectEveryItemOnce(plan);
    std::map<UInt32, std::set<std::size_t>> sharesOfBlock;
    for (UInt32 index = 0; index < m_opened.archive->ItemCount(); ++index) {
        MvPropVariant block;
        ASSERT_EQ(m_opened.archive->ReadProperty(index, kpidBlock, &block), S_OK);
        ASSERT_EQ(block.vt, VT_UI4);
        sharesOfBlock[block.ulVal].insert(ShareOf(plan, index));
    }
    EXPECT_EQ(sharesOfBlock.size(), 4u);
    for (const auto& [block, shares] : sharesOfBlock) {
        EXPECT_EQ(shares.size(), 1u) << "block " << block;
    }
}

TEST_F(ExtractPlan, ItemsAtTheSamePathStayInOneShare)
{
    const MvExtractPlan plan = Plan(Zip("twice.zip", {{"same.txt", "first"},
                                                      {"a.txt", "a"},
                                                      {"b.txt", "b"},
                                                      {"./same.txt", "second"},
                                                      {"c.txt", "c"}}),
                                    2);
    ASSERT_EQ(ReaderCount(plan), 2u);
    ExpectEveryItemOnce(plan);
    EXPECT_EQ(ShareOf(plan, 0), ShareOf(plan, 3));
}

struct SingleCase {
    std::string name;
    std::function<fs::path(ExtractPlan&)> make;
    unsigned readers;
};

void PrintTo(const SingleCase& c, std::ostream* out)
{
    *out << c.name;
}

class ExtractPlanSingle : public ExtractPlan, public ::testing::WithParamInterface<SingleCase> {
public:
    using ExtractPlan::SevenZip;
    using ExtractPlan::Zip;
    fs::path Tar()
    {
        const fs::path archive = m_work / "data.tar";
        EXPECT_EQ(mvtest::Run({"tar", "cf", archive.string(), "."}, (m_work / "src").string()).exitCode, 0);
        return archive;
    }
};

TEST_P(ExtractPlanSingle, KeepsOneReader)
{
    const SingleCase& c = GetParam();
    const MvExtractPlan plan = Plan(c.make(*this), c.readers);
    EXPECT_EQ(ReaderCount(plan), 1u);
    EXPECT_LE(plan.Shares().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Archives, ExtractPlanSingle,
    ::testing::Values(
        SingleCase{"tar", [](ExtractPlan& t) { return static_cast<ExtractPlanSingle&>(t).Tar(); }, 4},
        SingleCase{"one_solid_block",
                   [](ExtractPlan& t) { return static_cast<ExtractPlanSingle&>(t).SevenZip("one.7z", {"-t7z"}); }, 4},
        SingleCase{"a_zip_asked_for_one_reader",
                   [](ExtractPlan& t) { return static_cast<ExtractPlanSingle&>(t).SevenZip("one.zip", {"-tzip"}); },
                   1},
        SingleCase{"a_small_zip_left_to_the_machine",
                   [](ExtractPlan& t) { return static_cast<ExtractPlanSingle&>(t).SevenZip("small.zip", {"-tzip"}); },
                   0},
        // Which of the two wins depends on the order: one reader keeps it.
        SingleCase{"a_file_where_a_folder_must_be",
                   [](ExtractPlan& t) {
                       return static_cast<ExtractPlanSingle&>(t).Zip("clash.zip",
                                                                      {{"a", "file"}, {"b", "b"}, {"a/c", "below"}});
                   },
                   2}),
    [](const ::testing::TestParamInfo<SingleCase>& info) { return info.param.name; });

TEST_F(ExtractPlan, LeftToTheMachineALargeEnoughZipGetsEveryCore)
{
    if (std::thread::hardware_concurrency() < 2) {
        GTEST_SKIP() << "one core";
    }
    const fs::path archive = SevenZip("data.zip", {"-tzip", "-mx=0"});
    m_opened = mvarchivetest::OpenArchive(archive, nullptr);
    ASSERT_EQ(m_opened.result, S_OK);
    MvExtractPlan::Limits limits;
    limits.minimumPackedSize = 1000;
    const MvExtractPlan plan = MvExtractPlan::Make(*m_opened.archive, limits);
    EXPECT_EQ(ReaderCount(plan),
              std::min<std::size_t>({std::thread::hardware_concurrency(), MvExtractPlan::kMostReaders, 7}));
    ExpectEveryItemOnce(plan);
}

TEST(ExtractPlanDictionary, IsReadFromTheMethodText)
{
    const std::vector<std::pair<std::string, std::uint64_t>> cases{
        {"LZMA2:24", 16u << 20},       {"LZMA2:1536k", 1536u << 10}, {"LZMA:64m", 64u << 20},
        {"BCJ LZMA2:26 LZMA:20", 64u << 20}, {"PPMD:o6:mem24", 16u << 20}, {"LZMA", 64u << 20},
        {"Deflate", 0},                {"Copy", 0},                  {"", 0}};
    for (const auto& [method, dictionary] : cases) {
        EXPECT_EQ(MvExtractPlan::DictionaryOfMethod(method), dictionary) << method;
    }
}

}  // namespace
