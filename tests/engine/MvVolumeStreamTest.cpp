// The streams that present a split file as one (volumes joined) and an
// archive behind other data as a file of its own (a view from an offset):
// every read and seek must give what the whole file would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MvTestSupport.h"
#include "engine/MvComRef.h"
#include "engine/MvFileInStream.h"
#include "engine/MvMultiVolumeInStream.h"
#include "engine/MvSubInStream.h"

namespace {

namespace fs = mvtest::fs;

constexpr UInt32 kSeekSet = 0;
constexpr UInt32 kSeekCurrent = 1;
constexpr UInt32 kSeekEnd = 2;

std::string Numbers(std::size_t size)
{
    std::string text;
    for (std::size_t i = 0; text.size() < size; ++i) {
        text += std::to_string(i) + ",";
    }
    return text.substr(0, size);
}

// Reads everything from the stream's current position, in reads of chunk bytes.
std::string ReadRest(IInStream* stream, UInt32 chunk)
{
    std::string all;
    std::string buffer(chunk, '\0');
    for (;;) {
        UInt32 processed = 0;
        EXPECT_EQ(stream->Read(buffer.data(), chunk, &processed), S_OK);
        if (processed == 0) {
            return all;
        }
        all.append(buffer, 0, processed);
    }
}

MvComRef<IInStream> FileStream(const fs::path& path)
{
    return MvComRef<IInStream>(new MvFileInStream(path.string().c_str()));
}

class MvVolumeStreamTest : public ::testing::Test {
protected:
    // The whole file cut into volumes of the given sizes (an empty one included).
    MvComRef<MvMultiVolumeInStream> Joined(const std::vector<std::size_t>& sizes)
    {
        MvComRef<MvMultiVolumeInStream> joined(new MvMultiVolumeInStream());
        std::size_t start = 0;
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            const fs::path volume = m_dir / ("v" + std::to_string(i));
            mvtest::WriteFile(volume, m_whole.substr(start, sizes[i]));
            start += sizes[i];
            EXPECT_EQ(joined->AddVolume(FileStream(volume).Get()), S_OK);
        }
        EXPECT_EQ(start, m_whole.size());
        return joined;
    }

    mvtest::TempDir m_dir;
    const std::string m_whole = Numbers(10000);
};

TEST_F(MvVolumeStreamTest, JoinedVolumesReadAsTheWholeFile)
{
    const MvComRef<MvMultiVolumeInStream> joined = Joined({4096, 0, 1, 5000, 903});
    for (UInt32 chunk : {1u, 7u, 4096u, 20000u}) {
        SCOPED_TRACE(chunk);
        ASSERT_EQ(joined->Seek(0, kSeekSet, nullptr), S_OK);
        EXPECT_EQ(ReadRest(joined.Get(), chunk), m_whole);
    }
}

TEST_F(MvVolumeStreamTest, JoinedVolumesSeekFromEveryOrigin)
{
    const MvComRef<MvMultiVolumeInStream> joined = Joined({4096, 5904});
    UInt64 position = 0;
    ASSERT_EQ(joined->Seek(-10, kSeekEnd, &position), S_OK);
    EXPECT_EQ(position, 9990u);
    EXPECT_EQ(ReadRest(joined.Get(), 4), m_whole.substr(9990));
    ASSERT_EQ(joined->Seek(4090, kSeekSet, &position), S_OK);
    ASSERT_EQ(joined->Seek(2, kSeekCurrent, &position), S_OK);
    EXPECT_EQ(position, 4092u);
    char across[8];
    UInt32 processed = 0;
    // One read stops at the volume's end; the next goes on in the next volume.
    ASSERT_EQ(joined->Read(across, sizeof across, &processed), S_OK);
    EXPECT_EQ(std::string(across, processed), m_whole.substr(4092, 4));
    ASSERT_EQ(joined->Read(across, sizeof across, &processed), S_OK);
    EXPECT_EQ(std::string(across, processed), m_whole.substr(4096, 8));
    EXPECT_NE(joined->Seek(-1, kSeekSet, nullptr), S_OK);
    ASSERT_EQ(joined->Seek(20000, kSeekSet, nullptr), S_OK);
    EXPECT_EQ(ReadRest(joined.Get(), 16), "");
}

TEST_F(MvVolumeStreamTest, AViewStartsWhereTheArchiveDoes)
{
    mvtest::WriteFile(m_dir / "whole", m_whole);
    const MvComRef<IInStream> base = FileStream(m_dir / "whole");
    MvComRef<MvSubInStream> view(new MvSubInStream(base.Get(), 1024));
    UInt64 position = 0;
    ASSERT_EQ(view->Seek(0, kSeekEnd, &position), S_OK);
    EXPECT_EQ(position, m_whole.size() - 1024);
    ASSERT_EQ(view->Seek(0, kSeekSet, nullptr), S_OK);
    EXPECT_EQ(ReadRest(view.Get(), 333), m_whole.substr(1024));
    ASSERT_EQ(view->Seek(-5, kSeekEnd, nullptr), S_OK);
    EXPECT_EQ(ReadRest(view.Get(), 2), m_whole.substr(m_whole.size() - 5));
    // The base's position belongs to the base's other users; the view keeps its own.
    ASSERT_EQ(base->Seek(0, kSeekSet, nullptr), S_OK);
    ASSERT_EQ(view->Seek(10, kSeekSet, nullptr), S_OK);
    ASSERT_EQ(base->Seek(5000, kSeekSet, nullptr), S_OK);
    char bytes[4];
    UInt32 processed = 0;
    ASSERT_EQ(view->Read(bytes, sizeof bytes, &processed), S_OK);
    EXPECT_EQ(std::string(bytes, processed), m_whole.substr(1034, 4));
    EXPECT_NE(view->Seek(-1, kSeekSet, nullptr), S_OK);
}

}  // namespace
