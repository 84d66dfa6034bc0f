// The arithmetic behind the progress windows' texts: the speed and the time
// left from timed samples, the wording of the time left, and names shortened
// in their middle to a number of columns.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "desktop/MvMiddleElision.h"
#include "desktop/MvTimeLeftText.h"
#include "desktop/MvTransferRate.h"

namespace {

// Samples are pairs of elapsed seconds and bytes done, added in order; an empty optional means no
// value may be reported, and a total of 0 stands for an unknown size.
struct RateCase {
    const char* name;
    std::vector<std::pair<double, std::uint64_t>> samples;
    std::optional<double> perSecond;
    std::uint64_t total;
    std::optional<double> secondsLeft;
};

// gtest prints the parameter with this, so a failure names its case instead of dumping raw bytes.
void PrintTo(const RateCase& c, std::ostream* out)
{
    *out << c.name;
}

class TransferRate : public testing::TestWithParam<RateCase> {};

TEST_P(TransferRate, SpeedAndTimeLeft)
{
    const RateCase& c = GetParam();
    MvTransferRate rate;
    for (const auto& sample : c.samples) {
        rate.Add(sample.first, sample.second);
    }
    // Presence is compared first so that a value reported where none is expected, or the reverse,
    // fails even when the numbers are not compared.
    EXPECT_EQ(rate.PerSecond().has_value(), c.perSecond.has_value());
    if (c.perSecond && rate.PerSecond()) {
        // EXPECT_DOUBLE_EQ allows a difference of a few units in the last place.
        EXPECT_DOUBLE_EQ(*rate.PerSecond(), *c.perSecond);
    }
    EXPECT_EQ(rate.SecondsLeft(c.total).has_value(), c.secondsLeft.has_value());
    if (c.secondsLeft && rate.SecondsLeft(c.total)) {
        EXPECT_DOUBLE_EQ(*rate.SecondsLeft(c.total), *c.secondsLeft);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TransferRate,
    testing::Values(RateCase{"nothing_yet", {}, std::nullopt, 1000, std::nullopt},
                    RateCase{"one_sample", {{0, 0}}, std::nullopt, 1000, std::nullopt},
                    RateCase{"too_short_to_tell", {{0, 0}, {1, 100}}, std::nullopt, 1000, std::nullopt},
                    RateCase{"steady", {{0, 0}, {1, 100}, {2, 200}}, 100.0, 1000, 8.0},
                    // The start's burst has left the window.
                    RateCase{"recent_seconds_only", {{0, 0}, {1, 1000}, {6, 1500}, {7, 1600}}, 100.0, 2000, 4.0},
                    RateCase{"new_attempt_starts_afresh", {{0, 0}, {2, 200}, {3, 50}, {5, 250}}, 100.0, 450, 2.0},
                    RateCase{"stalled", {{0, 100}, {2, 100}}, 0.0, 1000, std::nullopt},
                    RateCase{"total_unknown", {{0, 0}, {2, 200}}, 100.0, 0, std::nullopt},
                    RateCase{"total_reached", {{0, 0}, {2, 200}}, 100.0, 200, std::nullopt}),
    [](const testing::TestParamInfo<RateCase>& info) { return std::string(info.param.name); });

struct TimeLeftCase {
    double seconds;
    const char* wording;
};

class TimeLeftText : public testing::TestWithParam<TimeLeftCase> {};

TEST_P(TimeLeftText, RoundsUpCoarserTheLongerItIs)
{
    EXPECT_EQ(MvTimeLeftText::Wording(GetParam().seconds), GetParam().wording) << GetParam().seconds;
}

INSTANTIATE_TEST_SUITE_P(Cases, TimeLeftText,
                         testing::Values(TimeLeftCase{0, "剩余约 5 秒"}, TimeLeftCase{3, "剩余约 5 秒"},
                                         TimeLeftCase{41, "剩余约 45 秒"}, TimeLeftCase{55, "剩余约 55 秒"},
                                         TimeLeftCase{56, "剩余约 1 分"}, TimeLeftCase{75.2, "剩余约 1 分 20 秒"},
                                         TimeLeftCase{80, "剩余约 1 分 20 秒"},
                                         TimeLeftCase{3590, "剩余约 59 分 50 秒"},
                                         TimeLeftCase{3600, "剩余约 1 小时"},
                                         TimeLeftCase{3725, "剩余约 1 小时 3 分"}));

struct ElisionCase {
    const char* text;
    std::size_t columns;
    const char* elided;
};

class MiddleElision : public testing::TestWithParam<ElisionCase> {};

TEST_P(MiddleElision, KeepsTheStartAndTheExtensionWithinTheColumns)
{
    const ElisionCase& c = GetParam();
    // Besides the exact text, the result's Width must not exceed the columns asked for.
    const std::string elided = MvMiddleElision::Elide(c.text, c.columns);
    EXPECT_EQ(elided, c.elided);
    EXPECT_LE(MvMiddleElision::Width(elided), c.columns);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MiddleElision,
    testing::Values(ElisionCase{"short.zip", 20, "short.zip"},
                    ElisionCase{"exactly10c", 10, "exactly10c"},
                    ElisionCase{"abcdefghijklmnopqrstuvwxyz.txt", 16, "abcde…vwxyz.txt"},
                    // Wide characters count two columns; the odd one left over goes to the end.
                    ElisionCase{"项目资料第一季度汇总报告最终版.docx", 20, "项目资…最终版.docx"},
                    ElisionCase{"archive.verylongextension", 12, "archi…nsion"},
                    // A dot in a folder's name is no extension.
                    ElisionCase{"dir.v2/file", 8, "dir…ile"},
                    // Too narrow for the extension and a little of the name.
                    ElisionCase{"abcdefghij.docx", 8, "abc…ocx"},
                    ElisionCase{".hiddenfilename_long", 10, ".hid…long"}));

}  // namespace
