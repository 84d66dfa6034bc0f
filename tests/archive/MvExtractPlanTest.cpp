// Which readers take which items: decided from what the opened archive
// reports, on archives made by 7z, tar and Python's zipfile during the run.
#include <algorithm>
#include <functional>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "MvArchiveTestSupport.h"
#include "archive/MvExtractPlan.h"
#include "archive/MvExtractSession.h"
#include "engine/MvPropVariant.h"

namespace {

namespace fs = boost::filesystem;

// Every test starts from seven files, f0.txt to f6.txt, each one letter repeated 3000 + 1000*i
// times: f0 has 3000 'a's and f6 has 9000 'g's.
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

    // Runs 7z a quietly from inside src with the given options and writes the archive into the
    // work folder.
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

    // Keeps the opened archive in m_opened so the checks below can read its item count and
    // properties; a second call replaces it.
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
        // A multiset, so an item placed in two shares shows up as a mismatch against the set of
        // all indexes.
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

    // binary_search relies on each share being sorted, which ExpectEveryItemOnce checks; if no
    // share holds the item, a failure is recorded and 0 is returned.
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

TEST_F(ExtractPlan, AZipIsSharedOutEvenly)
{
    // -mx=0 stores the items without compression, so each packed size equals the file's length.
    const MvExtractPlan plan = Plan(SevenZip("data.zip", {"-tzip", "-mx=0"}), 2);
    ASSERT_EQ(ReaderCount(plan), 2u);
    ExpectEveryItemOnce(plan);
    // Stored items of 3000 to 9000 bytes, where the items cost more than
    // their bytes: the greedy shares differ by less than the largest.
    std::uint64_t loads[2] = {0, 0};
    for (std::size_t share = 0; share < 2; ++share) {
        for (const UInt32 index : plan.Shares()[share]) {
            MvPropVariant size;
            ASSERT_EQ(m_opened.archive->ReadProperty(index, kpidPackSize, &size), S_OK);
            ASSERT_EQ(size.vt, VT_UI8);
            loads[share] += size.uhVal;
        }
    }
    // The packed sizes are summed per share; the bound 9000 is the length of the largest file, f6.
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
        // Collects the shares each block's items landed in; a block split across readers would
        // show more than one share.
        sharesOfBlock[block.ulVal].insert(ShareOf(plan, index));
    }
    EXPECT_EQ(sharesOfBlock.size(), 4u);
    for (const auto& [block, shares] : sharesOfBlock) {
        EXPECT_EQ(shares.size(), 1u) << "block " << block;
    }
}

TEST_F(ExtractPlan, ItemsAtTheSamePathStayInOneShare)
{
    // "same.txt" and "./same.txt" name one path, so items 0 and 3 must stay in one share and keep
    // their archive order.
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
    // Builds the archive through the fixture, so it lands in that test's work folder.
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
    // Archives src with the system tar, run from inside src.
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
    // A single reader means at most one share, not an empty share list padded out.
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
                       // The lambda receives an ExtractPlan&, but the object under test is an
                       // ExtractPlanSingle, so this downcast is valid.
                       return static_cast<ExtractPlanSingle&>(t).Zip("clash.zip",
                                                                      {{"a", "file"}, {"b", "b"}, {"a/c", "below"}});
                   },
                   2}),
    [](const ::testing::TestParamInfo<SingleCase>& info) { return info.param.name; });

TEST(ExtractPlanDictionary, IsReadFromTheMethodText)
{
    // Expected sizes: ":24" is 2^24 bytes (16 MiB), a "k" or "m" suffix multiplies by 1024 or
    // 2^20, a chain yields its largest (26 beats 20, giving 64 MiB), "mem24" gives PPMd's 16 MiB,
    // plain LZMA is expected to give 64 MiB, and methods without a dictionary give 0.
    const std::vector<std::pair<std::string, std::uint64_t>> cases{
        {"LZMA2:24", 16u << 20},       {"LZMA2:1536k", 1536u << 10}, {"LZMA:64m", 64u << 20},
        {"BCJ LZMA2:26 LZMA:20", 64u << 20}, {"PPMD:o6:mem24", 16u << 20}, {"LZMA", 64u << 20},
        {"Deflate", 0},                {"Copy", 0},                  {"", 0}};
    for (const auto& [method, dictionary] : cases) {
        EXPECT_EQ(MvExtractPlan::DictionaryOfMethod(method), dictionary) << method;
    }
}

// ---- The choice against the cost model, the tree against 7z x ---------------

// Text logs and random data of the sizes given, in files of 512 KiB.
const char* const kCostTreeWriter = R"PY(
import os, random, sys
root, text_files, noise_files = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rng = random.Random(7)
words = ["".join(rng.choices("etaoinshrdlu", k=rng.randint(2, 9))) for _ in range(3000)]
os.makedirs(os.path.join(root, "logs"))
os.makedirs(os.path.join(root, "noise"))
for i in range(text_files):
    with open(os.path.join(root, "logs", "day%02d.log" % i), "w") as out:
        size = 0
        while size < 512 * 1024:
            line = "%06d %s\n" % (size, " ".join(rng.choices(words, k=12)))
            out.write(line)
            size += len(line)
for i in range(noise_files):
    with open(os.path.join(root, "noise", "blob%02d.bin" % i), "wb") as out:
        out.write(rng.randbytes(512 * 1024))
)PY";

// The units of an archive as `7z l -slt` lists them, grouped as the plan
// must group them: a 7z block's items together, every other item alone.
std::vector<MvDecodeCostModel::Group> UnitsListedBySevenZip(const fs::path& archive)
{
    // Parsing starts at the first "----------" line, which skips the archive header. Each "Path =
    // " line starts a new item, and every "key = value" line after it is stored on that item.
    const mvtest::CommandResult listed = mvtest::Run({"7z", "l", "-slt", archive.string()});
    EXPECT_EQ(listed.exitCode, 0) << listed.output;
    std::vector<std::map<std::string, std::string>> items;
    std::istringstream lines(listed.output.substr(listed.output.find("----------")));
    for (std::string line; std::getline(lines, line);) {
        if (line.compare(0, 7, "Path = ") == 0) {
            items.emplace_back();
        }
        const std::size_t equals = line.find(" = ");
        if (!items.empty() && equals != std::string::npos) {
            items.back()[line.substr(0, equals)] = line.substr(equals + 3);
        }
    }
    // A missing or empty field reads as 0, for example the sizes of a folder item.
    auto number = [](const std::map<std::string, std::string>& item, const char* key) -> std::uint64_t {
        const auto found = item.find(key);
        return found == item.end() || found->second.empty() ? 0 : std::stoull(found->second);
    };
    std::vector<MvDecodeCostModel::Group> groups;
    std::map<std::string, std::size_t> groupOfBlock;
    // Items with a non-empty Block share a group, which takes the Method of its first item; other
    // items each get a group of their own. Three items in block "0", for example, give one unit
    // with items = 3 and their sizes summed.
    for (const auto& item : items) {
        const auto block = item.find("Block");
        const bool inBlock = block != item.end() && !block->second.empty();
        std::size_t group = groups.size();
        if (inBlock && groupOfBlock.count(block->second) != 0) {
            group = groupOfBlock[block->second];
        } else {
            const auto method = item.find("Method");
            groups.push_back({{0, 0, 0, method == item.end() ? std::string() : method->second}});
            if (inBlock) {
                groupOfBlock[block->second] = group;
            }
        }
        MvDecodeCostModel::Unit& unit = groups[group].front();
        unit.packed += number(item, "Packed Size");
        unit.unpacked += number(item, "Size");
        unit.items += 1;
    }
    return groups;
}

// One archive recipe: how many text and noise files to write, the 7z options, and optionally the
// reader count the model must pick.
struct ChoiceCase {
    std::string name;
    int textFiles;
    int noiseFiles;
    std::vector<std::string> options;  // 7z a's
    // 0: whatever the model says; otherwise the readers the model must choose.
    unsigned readers;
};

void PrintTo(const ChoiceCase& c, std::ostream* out)
{
    *out << c.name;
}

class ExtractPlanChoice : public ::testing::TestWithParam<ChoiceCase> {
protected:
    // Writes the tree with the Python script, then archives it with 7z; the .zip name is used only
    // when the options include -tzip.
    fs::path Make(const ChoiceCase& c)
    {
        const fs::path tree = m_work / "tree";
        const mvtest::CommandResult made = mvtest::RunPython(
            kCostTreeWriter, {tree.string(), std::to_string(c.textFiles), std::to_string(c.noiseFiles)});
        EXPECT_EQ(made.exitCode, 0) << made.output;
        const bool zip = std::find(c.options.begin(), c.options.end(), "-tzip") != c.options.end();
        const fs::path archive = m_work / (zip ? "made.zip" : "made.7z");
        std::vector<std::string> args{"a", "-bd", "-y"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(archive.string());
        args.push_back(".");
        mvtest::RunSevenZip(args, tree);
        return archive;
    }

    mvtest::TempDir m_work;
};

TEST_P(ExtractPlanChoice, IsTheCostModelsAndGivesTheTreeOfSevenZip)
{
    const ChoiceCase& c = GetParam();
    const fs::path archive = Make(c);
    const mvarchivetest::OpenOutcome opened = mvarchivetest::OpenArchive(archive, nullptr);
    ASSERT_EQ(opened.result, S_OK);

    // The model on what 7z itself lists, for two cores whatever the machine.
    const std::vector<MvDecodeCostModel::Group> groups = UnitsListedBySevenZip(archive);
    // The expected choice comes from the cost model applied to 7z's own listing with two cores, so
    // it does not depend on the test machine.
    const MvDecodeCostModel::Choice expected = MvDecodeCostModel(2).Choose(groups, 2);
    if (c.readers != 0) {
        EXPECT_EQ(expected.readers, c.readers);
    }
    MvExtractPlan::Limits limits;
    // No reader limit, no minimum packed size and two cores match the model call above, so the
    // plan must reach the same readers and decoder threads.
    limits.readers = 0;
    limits.minimumPackedSize = 0;
    limits.cores = 2;
    const MvExtractPlan plan = MvExtractPlan::Make(*opened.archive, limits);
    // Zero or one share counts as one reader, as ReaderCount does.
    const std::size_t planned = plan.Shares().size() < 2 ? 1 : plan.Shares().size();
    EXPECT_EQ(planned, expected.readers);
    EXPECT_EQ(plan.DecoderThreads(), expected.decoderThreads);

    // The session's own plan on this machine, and the tree it gives.
    const MvExtractPlan machinePlan = MvExtractPlan::Make(*opened.archive, MvExtractPlan::Limits());
    MvExtractSession session(archive.string(), nullptr);
    session.SetDestination((m_work / "ours").string());
    ASSERT_EQ(session.Run(), MvExtractSession::Verdict::Succeeded);
    EXPECT_EQ(session.ReadersUsed(), std::max<std::size_t>(1, machinePlan.Shares().size()));
    const mvtest::CommandResult reference = mvtest::SevenZipExtract(archive, m_work / "theirs");
    ASSERT_EQ(reference.exitCode, 0) << reference.output;
    // Our extraction must give the same tree as 7z x, whatever number of readers was used.
    EXPECT_EQ(mvtest::Snapshot(m_work / "ours"), mvtest::Snapshot(m_work / "theirs"));
}

// A readers value of 0 checks only that the plan agrees with the model; other values also fix the
// model's choice.
INSTANTIATE_TEST_SUITE_P(
    Archives, ExtractPlanChoice,
    ::testing::Values(
        ChoiceCase{"zip_deflate", 6, 6, {"-tzip", "-mx=5"}, 2},
        ChoiceCase{"zip_store", 6, 6, {"-tzip", "-mx=0"}, 0},
        ChoiceCase{"zip_bzip2", 4, 0, {"-tzip", "-mm=BZip2"}, 2},
        ChoiceCase{"seven_zip_one_block", 6, 6, {"-t7z", "-mx=1", "-ms=on"}, 1},
        ChoiceCase{"seven_zip_text_blocks", 8, 0, {"-t7z", "-mx=3", "-ms=2f"}, 2},
        // Dictionaries of 256 KiB: the library decodes each block on both cores itself.
        ChoiceCase{"seven_zip_fast_level_blocks", 8, 0, {"-t7z", "-mx=1", "-ms=2f"}, 1},
        // Packed sizes would set the noise against the logs.
        ChoiceCase{"seven_zip_text_block_and_noise_block", 4, 4, {"-t7z", "-mx=1", "-ms=4f"}, 1},
        ChoiceCase{"seven_zip_not_solid", 6, 6, {"-t7z", "-mx=3", "-ms=off"}, 2},
        ChoiceCase{"seven_zip_ppmd_blocks", 4, 0, {"-t7z", "-m0=PPMd", "-ms=2f"}, 2},
        ChoiceCase{"seven_zip_copy", 2, 4, {"-t7z", "-m0=Copy", "-ms=off"}, 1},
        ChoiceCase{"seven_zip_deflate_not_solid", 3, 3, {"-t7z", "-m0=Deflate", "-ms=off"}, 0}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return info.param.name; });

}  // namespace
