// The split output: writes and seeks across volume boundaries land in the
// right volume at the right offset, nothing is named before Commit, and
// Commit names exactly the volumes the size needs.
#include <string>

#include <gtest/gtest.h>

#include "MvCompressTestSupport.h"
#include "compress/MvVolumeOutStream.h"
#include "engine/MvComRef.h"

namespace {

namespace fs = boost::filesystem;
using mvcompresstest::FolderNames;

// A failed assertion returns only from this helper, not from the calling test.
void Write(MvVolumeOutStream* stream, const std::string& data)
{
    UInt32 done = 0;
    ASSERT_EQ(S_OK, stream->Write(data.data(), static_cast<UInt32>(data.size()), &done));
    ASSERT_EQ(data.size(), done);
}

TEST(MvVolumeOutStreamTest, VolumeNamesHaveThreeDigitsAtLeast)
{
    // The index is zero-based and the number one-based, padded to three digits and growing past
    // them: 999 gives .1000.
    EXPECT_EQ("a.7z.001", MvVolumeOutStream::VolumeName("a.7z", 0));
    EXPECT_EQ("d/a.zip.010", MvVolumeOutStream::VolumeName("d/a.zip", 9));
    EXPECT_EQ("a.7z.1000", MvVolumeOutStream::VolumeName("a.7z", 999));
}

TEST(MvVolumeOutStreamTest, WritesAndSeeksCrossVolumesAndCommitNamesThem)
{
    mvtest::TempDir dir;
    const std::string destination = (dir / "s.7z").string();
    {
        const MvComRef<MvVolumeOutStream> stream(new MvVolumeOutStream(destination, 4));
        // With 4-byte volumes the ten bytes lie as 0123|4567|89. Seeking to 2 and writing abcd
        // overwrites 23|45 across the first boundary, giving 01ab|cd67|89, and XY at the end
        // completes 89XY.
        Write(stream.Get(), "0123456789");
        UInt64 position = 0;
        ASSERT_EQ(S_OK, stream->Seek(2, kMvSeekSet, &position));
        Write(stream.Get(), "abcd");
        ASSERT_EQ(S_OK, stream->Seek(0, kMvSeekEnd, &position));
        EXPECT_EQ(10u, position);
        Write(stream.Get(), "XY");
        // Nothing has a name yet.
        EXPECT_TRUE(FolderNames(dir.Path()).empty());
        ASSERT_EQ(S_OK, stream->Commit());
    }
    EXPECT_EQ((std::vector<std::string>{"s.7z.001", "s.7z.002", "s.7z.003"}), FolderNames(dir.Path()));
    EXPECT_EQ("01ab", mvtest::ReadFile(dir / "s.7z.001"));
    EXPECT_EQ("cd67", mvtest::ReadFile(dir / "s.7z.002"));
    EXPECT_EQ("89XY", mvtest::ReadFile(dir / "s.7z.003"));
}

TEST(MvVolumeOutStreamTest, WithoutCommitNothingStaysAndEarlierVolumesKeepTheirBytes)
{
    mvtest::TempDir dir;
    // A volume of an earlier set, which must survive an abandoned write.
    mvtest::WriteFile(dir / "s.zip.001", "earlier");
    {
        const MvComRef<MvVolumeOutStream> stream(new MvVolumeOutStream((dir / "s.zip").string(), 3));
        // 28 bytes at 3 per volume would need ten volumes, none of which may be left behind
        // without Commit.
        Write(stream.Get(), "a new set of several volumes");
    }
    EXPECT_EQ((std::vector<std::string>{"s.zip.001"}), FolderNames(dir.Path()));
    EXPECT_EQ("earlier", mvtest::ReadFile(dir / "s.zip.001"));
}

TEST(MvVolumeOutStreamTest, CommitRemovesTheRestOfALongerEarlierSet)
{
    mvtest::TempDir dir;
    // .004 is missing, so the old set runs from .001 to .003 and .005 stands apart.
    for (const char* name : {"s.7z.001", "s.7z.002", "s.7z.003", "s.7z.005"}) {
        mvtest::WriteFile(dir / name, "old");
    }
    const MvComRef<MvVolumeOutStream> stream(new MvVolumeOutStream((dir / "s.7z").string(), 4));
    // Five bytes at 4 per volume need two volumes, so the old .003 is removed as the rest of the
    // earlier set.
    Write(stream.Get(), "12345");
    ASSERT_EQ(S_OK, stream->Commit());
    // .005 is no continuation of .002: a gap ends a set.
    EXPECT_EQ((std::vector<std::string>{"s.7z.001", "s.7z.002", "s.7z.005"}), FolderNames(dir.Path()));
    EXPECT_EQ("1234", mvtest::ReadFile(dir / "s.7z.001"));
    EXPECT_EQ("5", mvtest::ReadFile(dir / "s.7z.002"));
}

TEST(MvVolumeOutStreamTest, MissingFolderFailsTheFirstWriteWithItsErrno)
{
    mvtest::TempDir dir;
    const MvComRef<MvVolumeOutStream> stream(new MvVolumeOutStream((dir / "no" / "s.7z").string(), 4));
    UInt32 done = 0;
    // The missing folder shows only at the first write, as ENOENT wrapped in a result code.
    EXPECT_EQ(MvResultFromErrno(ENOENT), stream->Write("x", 1, &done));
}

}  // namespace
