// The pipe between the tar writer and its compressor: every byte arrives in
// order across threads, the end is seen as an empty read, and a failure on
// either side reaches the other instead of leaving it blocked.
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "compress/MvStreamPipe.h"
#include "engine/MvComRef.h"

namespace {

// Bytes vary with position and drift every 251 bytes, so a lost, repeated or reordered chunk
// changes the text; e.g. index 2 gives 262 & 0xFF = 6.
std::string Pattern(std::size_t size)
{
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        text[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
    }
    return text;
}

// Reads until the end or a failure; the failure, if any, in result.
std::string ReadAll(MvStreamPipe* pipe, HRESULT& result, UInt32 chunk)
{
    std::string data;
    std::string buffer(chunk, '\0');
    for (;;) {
        UInt32 got = 0;
        result = pipe->Read(buffer.data(), chunk, &got);
        // An S_OK read of zero bytes is the end of the stream; any other result ends the loop with
        // what arrived so far.
        if (result != S_OK || got == 0) {
            return data;
        }
        data.append(buffer.data(), got);
    }
}

TEST(MvStreamPipeTest, BytesArriveInOrderThroughASmallRing)
{
    struct Case {
        std::size_t capacity;
        UInt32 writeChunk;
        UInt32 readChunk;
    };
    // Capacities smaller than the chunks, down to a one-byte pipe, make both sides wait on each
    // other many times; chunks of 5 and 11 against 7 cross the wrap at uneven points.
    for (const Case& c : {Case{1, 7, 3}, Case{100, 1000, 33}, Case{4096, 65536, 65536}, Case{7, 5, 11}}) {
        const MvComRef<MvStreamPipe> pipe(new MvStreamPipe(c.capacity));
        const std::string sent = Pattern(200000);
        HRESULT writing = E_FAIL;
        std::thread writer([&] {
            for (std::size_t at = 0; at < sent.size(); at += c.writeChunk) {
                const auto size = static_cast<UInt32>(std::min<std::size_t>(c.writeChunk, sent.size() - at));
                UInt32 done = 0;
                writing = pipe->Write(sent.data() + at, size, &done);
                if (writing != S_OK || done != size) {
                    break;
                }
            }
            // Closing with the last write result gives the reader either a clean end on S_OK or
            // that same failure.
            pipe->CloseWriting(writing);
        });
        HRESULT reading = E_FAIL;
        const std::string received = ReadAll(pipe.Get(), reading, c.readChunk);
        // Joined only after the reader has drained everything, since a writer waiting on a full
        // pipe could not finish otherwise.
        writer.join();
        EXPECT_EQ(S_OK, writing);
        EXPECT_EQ(S_OK, reading);
        EXPECT_EQ(sent, received) << c.capacity;
    }
}

TEST(MvStreamPipeTest, WriterFailureReachesTheReader)
{
    const MvComRef<MvStreamPipe> pipe(new MvStreamPipe(16));
    std::thread writer([&] {
        UInt32 done = 0;
        pipe->Write("abc", 3, &done);
        pipe->CloseWriting(E_ABORT);
    });
    HRESULT reading = S_OK;
    // Chunks of 2: the three bytes written before the close still arrive before E_ABORT is
    // reported.
    const std::string received = ReadAll(pipe.Get(), reading, 2);
    writer.join();
    EXPECT_EQ("abc", received);
    EXPECT_EQ(E_ABORT, reading);
}

TEST(MvStreamPipeTest, ReaderFailureUnblocksAndFailsTheWriter)
{
    const HRESULT diskFull = MvResultFromErrno(28);
    for (const HRESULT closing : {diskFull, S_OK}) {
        const MvComRef<MvStreamPipe> pipe(new MvStreamPipe(8));
        HRESULT writing = S_OK;
        std::thread writer([&] {
            const std::string data = Pattern(1000);
            UInt32 done = 0;
            // 1000 bytes cannot fit in the 8-byte pipe, so this write stays blocked until the
            // reading side closes.
            writing = pipe->Write(data.data(), static_cast<UInt32>(data.size()), &done);
        });
        char first[4];
        UInt32 got = 0;
        // This read waits for the writer's first bytes, so the close below happens while the write
        // is under way.
        ASSERT_EQ(S_OK, pipe->Read(first, sizeof(first), &got));
        pipe->CloseReading(closing);
        writer.join();
        // Closing the reading side with S_OK still fails the pending write, as E_ABORT; a failure
        // code reaches the writer unchanged.
        EXPECT_EQ(closing == S_OK ? E_ABORT : closing, writing);
    }
}

}  // namespace
