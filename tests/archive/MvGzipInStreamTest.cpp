// zlib's decoding of gzip files that gzip makes during the run (Python's
// members are read through a whole tarball's extraction): several members,
// bytes after the last one, and every kind of damage, which must end the data
// as damaged and never as a clean end.
#include <gtest/gtest.h>

#include "archive/MvGzipInStream.h"
#include "archive/MvReadAheadInStream.h"
#include "engine/MvMemoryInStream.h"
#include "MvTestSupport.h"

namespace {

namespace fs = boost::filesystem;

// Text that deflates well, then bytes that gzip stores: more than one block
// read ahead.
std::string Content(unsigned seed)
{
    std::string bytes;
    for (int line = 0; line < 4000; ++line) {
        bytes += "line " + std::to_string(line * seed) + " of the notes\n";
    }
    std::uint32_t state = seed;
    for (std::size_t i = 0; i < MvReadAheadInStream::kBlockBytes * 3 / 2; ++i) {
        state = state * 1664525u + 1013904223u;
        bytes += static_cast<char>(state >> 24);
    }
    return bytes;
}

struct GzipCase {
    const char* name;
    // Makes gzip.out in the folder from a.txt and b.txt.
    const char* command;
    // What decodes: "a", "ab", or "" for no gzip at all.
    const char* decoded;
    bool damaged;
    bool cutShort;
    // Bytes after the last member, which are not read as part of it.
    std::uint64_t after = 0;
};

class GzipInStream : public ::testing::TestWithParam<GzipCase> {
protected:
    void SetUp() override
    {
        mvtest::WriteFile(m_dir / "a.txt", Content(3));
        mvtest::WriteFile(m_dir / "b.txt", Content(7));
        mvtest::MustRun({"sh", "-c", GetParam().command}, m_dir.Path().string());
    }

    std::string Expected() const
    {
        std::string expected;
        for (const char* name = GetParam().decoded; *name != '\0'; ++name) {
            expected += Content(*name == 'a' ? 3 : 7);
        }
        return expected;
    }

    mvtest::TempDir m_dir;
};

// The gzip file's data, inflated on the reading thread or read ahead on
// another; null when the file is no gzip file.
MvComRef<MvDecodedStream> Decoder(IInStream* file, bool ahead)
{
    const MvComRef<MvGzipInStream> gzip = MvGzipInStream::Open(file);
    if (!gzip || !ahead) {
        return MvComRef<MvDecodedStream>(gzip.Get());
    }
    return MvComRef<MvDecodedStream>(MvReadAheadInStream::Start(gzip.Get()).Get());
}

TEST_P(GzipInStream, DecodesOrTellsTheDamage)
{
    const MvComRef<MvMemoryInStream> file(new MvMemoryInStream(mvtest::ReadFile(m_dir / "gzip.out")));
    const std::string expected = Expected();
    for (const bool ahead : {false, true}) {
        const MvComRef<MvDecodedStream> decoder = Decoder(file.Get(), ahead);
        if (*GetParam().decoded == '\0') {
            EXPECT_FALSE(decoder);
            continue;
        }
        ASSERT_TRUE(decoder);
        // Small reads as a tar's headers, large ones as its data.
        for (const UInt32 size : {512u, 1u << 20}) {
            ASSERT_EQ(decoder->Seek(0, kMvSeekSet, nullptr), S_OK);
            const std::string decoded = mvtest::ReadAll(decoder.Get(), size);
            EXPECT_EQ(decoder->Damaged(), GetParam().damaged) << size << " " << ahead;
            EXPECT_EQ(decoder->CutShort(), GetParam().cutShort) << size << " " << ahead;
            if (!GetParam().damaged) {
                EXPECT_EQ(decoded, expected) << size << " " << ahead;
                EXPECT_EQ(decoder->PackedCompleted() + GetParam().after, fs::file_size(m_dir / "gzip.out"));
            } else {
                // What came before the damage, and never more than the whole.
                EXPECT_LE(decoded.size(), expected.size());
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, GzipInStream,
    ::testing::Values(
        GzipCase{"one_member", "gzip -c a.txt > gzip.out", "a", false, false},
        GzipCase{"two_members", "gzip -c a.txt > gzip.out && gzip -1 -c b.txt >> gzip.out", "ab", false, false},
        // A tape's padding after the member.
        GzipCase{"zero_padding", "gzip -c a.txt > gzip.out && head -c 3000 /dev/zero >> gzip.out", "a", false,
                 false, 3000},
        GzipCase{"cut", "gzip -c a.txt | head -c 40000 > gzip.out", "a", true, true},
        GzipCase{"cut_in_trailer", "gzip -c a.txt > g && head -c $(($(stat -c %s g) - 3)) g > gzip.out", "a", true,
                 true},
        GzipCase{"cut_in_second_signature", "gzip -c a.txt > gzip.out && printf '\\037' >> gzip.out", "a", true, true},
        GzipCase{"cut_in_second_member", "gzip -c a.txt > gzip.out && gzip -c b.txt | head -c 100 >> gzip.out", "ab",
                 true, true},
        GzipCase{"wrong_crc",
                 "gzip -c a.txt > gzip.out && printf '\\377' | dd of=gzip.out bs=1 seek=$(($(stat -c %s gzip.out) - 8))"
                 " conv=notrunc 2>/dev/null",
                 "a", true, false},
        GzipCase{"wrong_size",
                 "gzip -c a.txt > gzip.out && printf '\\377' | dd of=gzip.out bs=1 seek=$(($(stat -c %s gzip.out) - 3))"
                 " conv=notrunc 2>/dev/null",
                 "a", true, false},
        GzipCase{"flipped_data", "gzip -c a.txt > gzip.out && printf 'X' | dd of=gzip.out bs=1 seek=200000 conv=notrunc"
                 " 2>/dev/null",
                 "a", true, false},
        GzipCase{"not_gzip", "cp a.txt gzip.out", "", false, false}),
    [](const ::testing::TestParamInfo<GzipCase>& info) { return std::string(info.param.name); });

// A reader that seeks (cpio) goes back and to the end.
class GzipInStreamSeek : public ::testing::TestWithParam<bool> {};

TEST_P(GzipInStreamSeek, SeeksBackAndToTheEnd)
{
    mvtest::TempDir dir;
    mvtest::WriteFile(dir / "a.txt", Content(5));
    mvtest::MustRun({"sh", "-c", "gzip -c a.txt > a.gz"}, dir.Path().string());
    const MvComRef<MvMemoryInStream> file(new MvMemoryInStream(mvtest::ReadFile(dir / "a.gz")));
    const MvComRef<MvDecodedStream> gzip = Decoder(file.Get(), GetParam());
    ASSERT_TRUE(gzip);
    const std::string content = Content(5);

    UInt64 end = 0;
    ASSERT_EQ(gzip->Seek(0, kMvSeekEnd, &end), S_OK);
    EXPECT_EQ(end, content.size());
    ASSERT_EQ(gzip->Seek(-100, kMvSeekEnd, nullptr), S_OK);
    std::string tail(200, '\0');
    UInt32 got = 0;
    ASSERT_EQ(gzip->Read(&tail[0], 200, &got), S_OK);
    EXPECT_EQ(tail.substr(0, got), content.substr(content.size() - 100));

    ASSERT_EQ(gzip->Seek(70000, kMvSeekSet, nullptr), S_OK);
    std::string middle(1000, '\0');
    ASSERT_EQ(gzip->Read(&middle[0], 1000, &got), S_OK);
    EXPECT_EQ(middle.substr(0, got), content.substr(70000, got));
    EXPECT_GT(got, 0u);
    UInt64 position = 0;
    ASSERT_EQ(gzip->Seek(0, kMvSeekCurrent, &position), S_OK);
    EXPECT_EQ(position, 70000u + got);
    EXPECT_FALSE(gzip->Damaged());
}

INSTANTIATE_TEST_SUITE_P(Decoders, GzipInStreamSeek, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "read_ahead" : "inflating");
                         });

}  // namespace
