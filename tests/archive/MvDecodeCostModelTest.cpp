// The expected decoding time of an archive's units and the choice between one
// reader and several, on tables of units as 7z and ZIP archives report them.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive/MvDecodeCostModel.h"

namespace {

using Unit = MvDecodeCostModel::Unit;
using Group = MvDecodeCostModel::Group;

constexpr std::uint64_t kMiB = 1u << 20;

// 32 MiB of text logs as LZMA2 packs them, and of random bytes, which it stores.
Unit Text(std::uint64_t mib = 32, const std::string& method = "LZMA2:24")
{
    // Packed size is three tenths of the unpacked size, multiplied before dividing so the fraction
    // is not lost to integer division; 32 MiB gives 33,554,432 unpacked and 10,066,329 packed.
    return {mib * kMiB * 3 / 10, mib * kMiB, 4, method};
}

Unit Random(std::uint64_t mib = 32, const std::string& method = "LZMA2:24")
{
    // Packed size exceeds unpacked by 4096 bytes, so CodedBytes counts none of it as coded, as in
    // its 1100/1000 case.
    return {mib * kMiB + 4096, mib * kMiB, 4, method};
}

// One group per unit, so each unit may go to a different reader; a brace list of units makes a
// single group that cannot be split, as in one_group_of_several_blocks.
std::vector<Group> Each(const std::vector<Unit>& units)
{
    std::vector<Group> groups;
    for (const Unit& unit : units) {
        groups.push_back({unit});
    }
    return groups;
}

// The costliest coder in a chain sets the rate: filters and encryption add nothing ("AES-256
// Deflate" is 5), Store and Copy cost 0, and an empty or unlisted method such as "Imploded" or
// "ARM64" is priced like LZMA at 16.
TEST(DecodeCostModel, MethodCostsComeFromTheCostliestCoder)
{
    const std::vector<std::pair<std::string, double>> cases{
        {"LZMA2:24", 16},   {"LZMA:20", 16},     {"BCJ LZMA2:24", 16},  {"BCJ2 LZMA2:24 LZMA:20 LZMA:20", 16},
        {"Deflate", 5},     {"Deflate64", 5},    {"AES-256 Deflate", 5}, {"Store", 0},
        {"Copy", 0},        {"BZip2", 40},       {"PPMD:o6:mem24", 60},  {"7zAES LZMA2:24", 16},
        {"ARM64", 16},      {"", 16},            {"Imploded", 16}};
    for (const auto& [method, cost] : cases) {
        EXPECT_EQ(MvDecodeCostModel::CostPerCodedByte(method), cost) << method;
    }
}

TEST(DecodeCostModel, StoredDataIsNotCountedAsCoded)
{
    struct Case {
        std::uint64_t packed, unpacked, coded;
    };
    // The expected values fit a mix of coded data packed to 3/10 and stored data kept whole: 0.3c
    // + (1000 − c) = 650 gives c = 500; at 300 or below all 1000 bytes count, at 1000 or above
    // none.
    const std::vector<Case> cases{
        {1000, 1000, 0},      // stored as it is
        {1100, 1000, 0},      // random data with its headers
        {300, 1000, 1000},    // text
        {100, 1000, 1000},    // more than text: still all of it
        {650, 1000, 500},     // half text, half random
        {0, 0, 0},            // empty
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MvDecodeCostModel::CodedBytes(c.packed, c.unpacked), c.coded) << c.packed << "/" << c.unpacked;
    }
}

TEST(DecodeCostModel, CostFollowsUnpackedDataItemsAndMethod)
{
    // A block of random data is large when packed but costs little to decode.
    EXPECT_GT(MvDecodeCostModel::Cost(Text()), 8 * MvDecodeCostModel::Cost(Random()));
    EXPECT_GT(MvDecodeCostModel::Cost(Text(32, "PPMD:o6:mem24")), MvDecodeCostModel::Cost(Text(32, "BZip2")));
    EXPECT_GT(MvDecodeCostModel::Cost(Text(32, "BZip2")), MvDecodeCostModel::Cost(Text()));
    EXPECT_GT(MvDecodeCostModel::Cost(Text()), MvDecodeCostModel::Cost(Text(32, "Deflate")));
    EXPECT_GT(MvDecodeCostModel::Cost(Text(32, "Deflate")), MvDecodeCostModel::Cost(Random(32, "Store")));
    Unit half = Text(32);
    Unit whole = Text(64);
    // With items zeroed only data is priced, so doubling 32 MiB to 64 MiB must double the cost to
    // within 1.
    half.items = whole.items = 0;
    EXPECT_NEAR(MvDecodeCostModel::Cost(whole), 2 * MvDecodeCostModel::Cost(half), 1);
    // Items cost their files even when empty.
    EXPECT_GT(MvDecodeCostModel::Cost({0, 0, 1000, ""}), MvDecodeCostModel::Cost({0, 0, 10, ""}));
    EXPECT_GT(MvDecodeCostModel::Cost({0, 0, 1, ""}), 0);
}

// A piece is four dictionaries: LZMA2:18 is 4 × 256 KiB = 1 MiB and 1536k gives 6 MiB; from
// LZMA2:26 (64 MiB dictionaries) the piece stays at 256 MiB, which is also used when no size is
// given. LZMA, Deflate, PPMD and an empty method give 0, meaning not cut up.
TEST(DecodeCostModel, LzmaTwoStreamsAreDecodedInPiecesOfFourDictionaries)
{
    const std::vector<std::pair<std::string, std::uint64_t>> cases{
        {"LZMA2:18", kMiB},        {"LZMA2:20", 4 * kMiB},   {"LZMA2:22", 16 * kMiB}, {"LZMA2:1536k", 6 * kMiB},
        {"LZMA2:26", 256 * kMiB},  {"LZMA2:28", 256 * kMiB}, {"LZMA2", 256 * kMiB},   {"BCJ LZMA2:18", kMiB},
        {"LZMA:18", 0},            {"Deflate", 0},           {"PPMD:o6:mem24", 0},    {"", 0}};
    for (const auto& [method, piece] : cases) {
        EXPECT_EQ(MvDecodeCostModel::ThreadedPiece(method), piece) << method;
    }
}

TEST(DecodeCostModel, OnlyUnitsOfSeveralPiecesUseSeveralThreads)
{
    const MvDecodeCostModel model(8);
    EXPECT_EQ(model.UsableThreads(Text(), 8), 1u);   // 32 MiB, pieces of 64 MiB
    // LZMA2:18 cuts 32 MiB into 32 pieces of 1 MiB, so the cap is the thread count passed in (8,
    // then 3); 2 MiB gives two pieces and 2 threads, and with LZMA2:22 the 16 MiB piece covers it
    // all.
    EXPECT_EQ(model.UsableThreads(Text(32, "LZMA2:18"), 8), 8u);
    EXPECT_EQ(model.UsableThreads(Text(32, "LZMA2:18"), 3), 3u);
    EXPECT_EQ(model.UsableThreads(Text(2, "LZMA2:18"), 8), 2u);
    EXPECT_EQ(model.UsableThreads(Text(2, "LZMA2:22"), 8), 1u);
    EXPECT_EQ(model.UsableThreads(Text(32, "LZMA:18"), 8), 1u);
    EXPECT_EQ(model.UsableThreads(Text(32, "Deflate"), 8), 1u);
    // Eight threads over one unit divide its cost by eight.
    EXPECT_NEAR(model.Time({Text(32, "LZMA2:18")}, 8), MvDecodeCostModel::Cost(Text(32, "LZMA2:18")) / 8, 1);
}

TEST(DecodeCostModel, DictionariesAreReadFromTheMethodText)
{
    // LZMA2:26 gives 2^26 bytes, not the LZMA:20 after it; passing "LZMA2" restricts the search to
    // that coder, so LZMA:24 alone yields 0.
    EXPECT_EQ(MvDecodeCostModel::DictionaryOfMethod("BCJ LZMA2:26 LZMA:20"), 64 * kMiB);
    EXPECT_EQ(MvDecodeCostModel::DictionaryOfMethod("BCJ LZMA2:22 LZMA:24", "LZMA2"), 4 * kMiB);
    EXPECT_EQ(MvDecodeCostModel::DictionaryOfMethod("LZMA:24", "LZMA2"), 0u);
}

// mostReaders is the cap handed to Choose; readers and decoderThreads are the expected answer.
struct ChoiceCase {
    std::string name;
    unsigned cores;
    std::vector<Group> groups;
    unsigned mostReaders;
    unsigned readers;
    unsigned decoderThreads;
};

void PrintTo(const ChoiceCase& c, std::ostream* out)
{
    *out << c.name;
}

class DecodeCostChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(DecodeCostChoice, TakesTheFasterWay)
{
    const ChoiceCase& c = GetParam();
    const MvDecodeCostModel model(c.cores);
    const MvDecodeCostModel::Choice choice = model.Choose(c.groups, c.mostReaders);
    EXPECT_EQ(choice.readers, c.readers);
    EXPECT_EQ(choice.decoderThreads, c.decoderThreads);
    EXPECT_GT(choice.time, 0);
    // A one-reader choice carries no shares.
    if (choice.readers == 1) {
        EXPECT_TRUE(choice.shares.empty());
        return;
    }
    // Every group in exactly one share, and the choice never slower than one reader.
    std::vector<std::size_t> seen;
    ASSERT_EQ(choice.shares.size(), choice.readers);
    for (const auto& share : choice.shares) {
        EXPECT_FALSE(share.empty());
        seen.insert(seen.end(), share.begin(), share.end());
    }
    std::sort(seen.begin(), seen.end());
    std::vector<std::size_t> all(c.groups.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        all[i] = i;
    }
    EXPECT_EQ(seen, all);
    // Several readers must beat the one-reader time scaled by kRequiredGain.
    EXPECT_LT(choice.time, model.Choose(c.groups, 1).time * MvDecodeCostModel::kRequiredGain);
}

// Each group is a single Deflate item of 1000 bytes packed to 400, so per-item cost dominates:
// 2000 of them earn two readers, 20 do not.
std::vector<Group> ManySmallItems(std::size_t count)
{
    std::vector<Group> groups;
    for (std::size_t i = 0; i < count; ++i) {
        groups.push_back({{400, 1000, 1, "Deflate"}});
    }
    return groups;
}

// Every row whose answer is one reader expects 0 decoder threads.
INSTANTIATE_TEST_SUITE_P(
    Table, DecodeCostChoice,
    ::testing::Values(
        ChoiceCase{"two_text_blocks_two_cores", 2, Each({Text(), Text()}), 8, 2, 1},
        // Packed sizes would put the random block against the text one.
        ChoiceCase{"text_and_random_block", 2, Each({Text(), Random()}), 8, 1, 0},
        ChoiceCase{"text_and_random_blocks_alternating", 2,
                   Each({Text(16), Random(), Text(16), Random(), Text(16), Random(), Text(16), Random()}), 8, 2, 1},
        ChoiceCase{"one_block", 2, Each({Text(128)}), 8, 1, 0},
        ChoiceCase{"one_group_of_several_blocks", 2, {{Text(), Text(), Text()}}, 8, 1, 0},
        ChoiceCase{"asked_for_one_reader", 2, Each({Text(), Text()}), 1, 1, 0},
        ChoiceCase{"zip_of_big_files", 2, Each({Text(32, "Deflate"), Random(32, "Deflate"), Text(32, "Deflate"),
                                                    Random(32, "Deflate")}),
                   8, 2, 1},
        ChoiceCase{"zip_of_many_small_items", 2, ManySmallItems(2000), 8, 2, 1},
        ChoiceCase{"zip_of_a_few_small_items", 2, ManySmallItems(20), 8, 1, 0},
        ChoiceCase{"eight_cores_eight_zip_items", 8, Each(std::vector<Unit>(8, Text(32, "Deflate"))), 8, 8, 1},
        ChoiceCase{"eight_cores_at_most_four_readers", 8, Each(std::vector<Unit>(8, Text(32, "Deflate"))), 4, 4,
                   2},
        // The library's own threads on every core do as well as readers.
        ChoiceCase{"threaded_blocks_two_cores", 2, Each({Text(32, "LZMA2:18"), Text(32, "LZMA2:18")}), 8, 1, 0},
        ChoiceCase{"threaded_blocks_eight_cores", 8, Each(std::vector<Unit>(4, Text(32, "LZMA2:18"))), 8, 1, 0},
        // Blocks too small for the library to cut up: readers do better.
        ChoiceCase{"threaded_method_in_small_blocks", 4, Each(std::vector<Unit>(8, Text(2, "LZMA2:20"))), 8, 4, 1},
        ChoiceCase{"threaded_method_in_one_block_of_many", 2,
                   Each({Text(64, "LZMA2:18"), Text(2, "Deflate"), Text(2, "Deflate")}), 8, 1, 0}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return info.param.name; });

TEST(DecodeCostModel, SharesAreBalancedByTimeNotPackedSize)
{
    const MvDecodeCostModel model(2);
    // Groups 0 and 1 are the text blocks, 2 and 3 the random ones.
    const std::vector<Group> groups = Each({Text(), Text(), Random(), Random()});
    const MvDecodeCostModel::Choice choice = model.Share(groups, 2);
    ASSERT_EQ(choice.shares.size(), 2u);
    for (const auto& share : choice.shares) {
        EXPECT_EQ(std::count_if(share.begin(), share.end(), [](std::size_t group) { return group < 2; }), 1)
            << "one text block in each share";
    }
    EXPECT_EQ(choice.decoderThreads, 1u);
}

TEST(DecodeCostModel, ReadersAskedForAreGivenButNoMoreThanGroups)
{
    const MvDecodeCostModel model(2);
    EXPECT_EQ(model.Share(Each({Text(), Random()}), 2).readers, 2u);
    // Readers are capped by groups: five asked for two groups gives two, and one group gives one.
    EXPECT_EQ(model.Share(Each({Text(), Random()}), 5).readers, 2u);
    EXPECT_EQ(model.Share(Each({Text()}), 3).readers, 1u);
    // More readers than cores: one decoder thread each.
    EXPECT_EQ(model.Share(Each(std::vector<Unit>(6, Text())), 3).decoderThreads, 1u);
    // Decoder threads are cores divided among readers, rounded down: 2 / 3 gives at least one, 8 /
    // 3 gives 2.
    EXPECT_EQ(MvDecodeCostModel(8).Share(Each(std::vector<Unit>(6, Text())), 3).decoderThreads, 2u);
}

}  // namespace
