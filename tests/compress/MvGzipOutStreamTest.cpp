// The gzip layer of tar.gz: what goes in comes out of GNU gzip unchanged at
// every size and level, the sink may take bytes a few at a time, and the
// sink's failure (a full disk keeps its errno) is what the writer gets.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compress/MvGzipOutStream.h"
#include "engine/MvComRef.h"
#include "engine/MvIUnknownImpl.h"
#include "engine/MvResultCode.h"
#include "MvTestSupport.h"

namespace {

namespace fs = mvtest::fs;

// Keeps what it is given, at most maxChunk bytes per call, and fails with
// failure once it holds failAfter bytes.
class RecordingSink : public ISequentialOutStream, public MvIUnknownImpl<RecordingSink> {
public:
    RecordingSink(UInt32 maxChunk, std::size_t failAfter, HRESULT failure)
        : m_maxChunk(maxChunk), m_failAfter(failAfter), m_failure(failure)
    {
    }

    MV_IUNKNOWN_FORWARDERS(RecordingSink)

    HRESULT Write(const void* data, UInt32 size, UInt32* processedSize) override
    {
        *processedSize = 0;
        if (m_bytes.size() >= m_failAfter) {
            return m_failure;
        }
        const std::size_t chunk = std::min<std::size_t>({size, m_maxChunk, m_failAfter - m_bytes.size()});
        m_bytes.append(static_cast<const char*>(data), chunk);
        *processedSize = static_cast<UInt32>(chunk);
        return S_OK;
    }

    const std::string& Bytes() const { return m_bytes; }

private:
    const UInt32 m_maxChunk;
    const std::size_t m_failAfter;
    const HRESULT m_failure;
    std::string m_bytes;
};

HRESULT RecordingSink::QueryInterface(const GUID& iid, void** out)
{
    return MvAnswerQuery(iid, out, {{IID_ISequentialOutStream, static_cast<ISequentialOutStream*>(this)}});
}

// Blocks of generated text and of pseudo-random bytes in turn, as a tree of
// sources and binaries gives.
std::string MixedData(std::size_t size)
{
    std::string data;
    data.reserve(size);
    std::uint32_t state = 12345;
    while (data.size() < size) {
        for (int line = 0; line < 200 && data.size() < size; ++line) {
            data += "line " + std::to_string(line * 7919 % 1000) + " of some compressible text\n";
        }
        for (int i = 0; i < 8192 && data.size() < size; ++i) {
            state = state * 1664525u + 1013904223u;
            data.push_back(static_cast<char>(state >> 24));
        }
    }
    data.resize(size);
    return data;
}

// Writes data in pieces of uneven sizes, as the tar writer does.
HRESULT WriteInPieces(MvGzipOutStream* gzip, const std::string& data)
{
    static const std::size_t kPieces[] = {1, 511, 4096, 100000, 3};
    std::size_t done = 0;
    for (std::size_t i = 0; done < data.size(); ++i) {
        const std::size_t piece = std::min(kPieces[i % 5], data.size() - done);
        UInt32 processed = 0;
        const HRESULT result = gzip->Write(data.data() + done, static_cast<UInt32>(piece), &processed);
        if (result != S_OK) {
            return result;
        }
        EXPECT_EQ(piece, processed);
        done += piece;
    }
    return S_OK;
}

TEST(MvGzipOutStreamTest, GzipReadsBackEverySizeAndLevel)
{
    struct Case {
        std::size_t size;
        int level;
        UInt32 sinkChunk;
    };
    const Case cases[] = {
        {0, 5, 1u << 20},         {1, 5, 1u << 20},          {64 * 1024, 0, 1u << 20},
        {64 * 1024, 5, 7},        {5u << 20, 1, 1u << 20},   {5u << 20, 5, 1000},
        {5u << 20, 9, 1u << 20},  {5u << 20, 0, 65536},
    };
    mvtest::TempDir dir;
    for (const Case& c : cases) {
        const std::string label = std::to_string(c.size) + " bytes, level " + std::to_string(c.level);
        const std::string data = MixedData(c.size);
        const MvComRef<RecordingSink> sink(new RecordingSink(c.sinkChunk, SIZE_MAX, S_OK));
        {
            const MvComRef<MvGzipOutStream> gzip(new MvGzipOutStream(sink.Get(), c.level));
            ASSERT_EQ(S_OK, WriteInPieces(gzip.Get(), data)) << label;
            ASSERT_EQ(S_OK, gzip->Finish()) << label;
        }
        const std::string& bytes = sink->Bytes();
        ASSERT_GE(bytes.size(), 18u) << label;
        // The header as `tar czf` writes it: deflate, no name, time 0, Unix.
        EXPECT_EQ(std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00", 8), bytes.substr(0, 8)) << label;
        EXPECT_EQ('\x03', bytes[9]) << label;
        const fs::path file = dir / "out.gz";
        mvtest::WriteFile(file, bytes);
        mvtest::MustRun({"gzip", "-t", file.string()});
        const mvtest::CommandResult unpacked = mvtest::Run({"sh", "-c", "gzip -dc \"$1\" > \"$1.out\"", "sh",
                                                            file.string()});
        ASSERT_EQ(0, unpacked.exitCode) << label << unpacked.output;
        EXPECT_TRUE(mvtest::ReadFile(file.string() + ".out") == data) << label;
        // Level 0 stores: the output is the input plus gzip's framing.
        if (c.level == 0) {
            EXPECT_GT(bytes.size(), data.size()) << label;
        } else if (c.size >= 64 * 1024) {
            EXPECT_LT(bytes.size(), data.size()) << label;
        }
    }
}

TEST(MvGzipOutStreamTest, SinkFailureReachesTheWriterAndStays)
{
    const HRESULT diskFull = MvResultCode::FromErrno(ENOSPC);
    struct Case {
        std::size_t failAfter;
        HRESULT failure;
        HRESULT expected;
    };
    const Case cases[] = {
        {0, diskFull, diskFull},
        {300 * 1024, diskFull, diskFull},
        {300 * 1024, E_ABORT, E_ABORT},
        // A sink that takes nothing and says nothing is a failure too.
        {1000, S_OK, E_FAIL},
    };
    const std::string data = MixedData(2u << 20);
    for (const Case& c : cases) {
        const MvComRef<RecordingSink> sink(new RecordingSink(1u << 20, c.failAfter, c.failure));
        const MvComRef<MvGzipOutStream> gzip(new MvGzipOutStream(sink.Get(), 0));
        HRESULT result = WriteInPieces(gzip.Get(), data);
        if (result == S_OK) {
            result = gzip->Finish();
        }
        EXPECT_EQ(c.expected, result) << c.failAfter;
        UInt32 processed = 1;
        EXPECT_EQ(c.expected, gzip->Write("x", 1, &processed)) << c.failAfter;
        EXPECT_EQ(0u, processed);
        EXPECT_EQ(c.expected, gzip->Finish()) << c.failAfter;
        EXPECT_LE(sink->Bytes().size(), c.failAfter);
    }
}

TEST(MvGzipOutStreamTest, LevelsMapOntoZlib)
{
    const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {3, 3}, {5, 6}, {7, 8}, {9, 9}, {-1, 0}, {12, 9}};
    for (const auto& [morvel, zlib] : cases) {
        EXPECT_EQ(zlib, MvGzipOutStream::ZlibLevel(morvel)) << morvel;
    }
}

}  // namespace
