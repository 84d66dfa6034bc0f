// The naming rules of multi-volume sets: which file starts a set, which
// follows a volume, and what the set is called.
#include <gtest/gtest.h>

#include "archive/MvVolumeName.h"

namespace {

using Style = MvVolumeName::Style;

// One row: the input name, its expected style, the first volume's name, the next volume's name
// (empty when the name is no volume) and the set's stem.
struct NameCase {
    std::string name;
    Style style;
    std::string first;
    std::string next;
    std::string stem;
};

std::ostream& operator<<(std::ostream& out, const NameCase& nameCase)
{
    // gtest prints parameters through this, so a failing row is named by its input.
    return out << nameCase.name;
}

class MvVolumeNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(MvVolumeNameTest, FirstNextAndStem)
{
    // Each row checks all five accessors on one MvVolumeName. IsVolume must be true exactly when
    // the style is not None.
    const NameCase& c = GetParam();
    const MvVolumeName volume(c.name);
    EXPECT_EQ(volume.GetStyle(), c.style);
    EXPECT_EQ(volume.IsVolume(), c.style != Style::None);
    EXPECT_EQ(volume.First(), c.first);
    EXPECT_EQ(volume.Next(), c.next);
    EXPECT_EQ(volume.SetStem(), c.stem);
}

INSTANTIATE_TEST_SUITE_P(
    Names, MvVolumeNameTest,
    ::testing::Values(
        NameCase{"x.part1.rar", Style::RarPart, "x.part1.rar", "x.part2.rar", "x"},
        NameCase{"x.part07.rar", Style::RarPart, "x.part01.rar", "x.part08.rar", "x"},
        NameCase{"My Photos.PART0003.RAR", Style::RarPart, "My Photos.PART0001.RAR", "My Photos.PART0004.RAR",
                 "My Photos"},
        NameCase{"x.part9.rar", Style::RarPart, "x.part1.rar", "x.part10.rar", "x"},
        NameCase{"x.7z.002", Style::Numbered, "x.7z.001", "x.7z.003", "x"},
        NameCase{"x.zip.999", Style::Numbered, "x.zip.001", "x.zip.1000", "x"},
        NameCase{"movie.001", Style::Numbered, "movie.001", "movie.002", "movie"},
        NameCase{"x.z01", Style::ZipSplit, "x.zip", "x.z02", "x"},
        NameCase{"X.Z12", Style::ZipSplit, "X.ZIP", "X.Z13", "X"},
        NameCase{"x.r00", Style::RarOld, "x.rar", "x.r01", "x"},
        NameCase{"x.rar", Style::None, "x.rar", "", "x"},
        NameCase{"x.zip", Style::None, "x.zip", "", "x"},
        NameCase{"report.part.rar", Style::None, "report.part.rar", "", "report.part"},
        NameCase{".part1.rar", Style::None, ".part1.rar", "", ".part1"},
        NameCase{"x.7z.01", Style::None, "x.7z.01", "", "x.7z"},
        NameCase{"x.r5", Style::None, "x.r5", "", "x"},
        NameCase{"001", Style::None, "001", "", "001"},
        NameCase{"notes", Style::None, "notes", "", "notes"}));

}  // namespace
