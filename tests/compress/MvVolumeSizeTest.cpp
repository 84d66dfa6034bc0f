// Volume sizes as typed in the create window and given to mvarc: binary units,
// a fraction, any case, and refusal of whatever is no size.
#include <gtest/gtest.h>

#include "compress/MvVolumeSize.h"

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

TEST(VolumeSize, ReadsWhatPeopleType)
{
    const struct {
        const char* text;
        std::uint64_t plainUnit;
        std::uint64_t bytes;
    } cases[] = {
        {"700 MB", 1, 700 * kMiB},
        {"1.5 GB", 1, 1536 * kMiB},
        {"1,5 GB", 1, 1536 * kMiB},
        {"4 GB", 1, 4096 * kMiB},
        {"100 MB", 1, 100 * kMiB},
        {"650m", 1, 650 * kMiB},
        {"2G", 1, 2048 * kMiB},
        {"  64 KiB ", 1, 64 * 1024},
        {"512k", 1, 512 * 1024},
        {"1 tb", 1, 1024 * 1024 * kMiB},
        {"1000 b", 1, 1000},
        {"1000", 1, 1000},
        {"700", kMiB, 700 * kMiB},
        {".5 MB", 1, kMiB / 2},
        {"0.1 MB", 1, 104858},  // 104857.6 rounded
    };
    for (const auto& c : cases) {
        const auto bytes = MvVolumeSize::Parse(c.text, c.plainUnit);
        ASSERT_TRUE(bytes.has_value()) << c.text;
        EXPECT_EQ(*bytes, c.bytes) << c.text;
    }
}

TEST(VolumeSize, RefusesWhatIsNoSize)
{
    for (const char* text : {"", "MB", "0", "0 MB", "-1 MB", "1 XB", "1 MBB", "1.2.3 MB", "abc", "1 M B x",
                             "18446744073709551616", "20000000 TB", "."}) {
        EXPECT_FALSE(MvVolumeSize::Parse(text, 1).has_value()) << text;
    }
}

}  // namespace
