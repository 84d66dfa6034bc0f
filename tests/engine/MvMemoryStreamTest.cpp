// The streams over bytes already read: the start of a stream shown to the
// formats' content tests, the same bytes read again before the rest, and the
// one rule of where a Seek lands.
#include <gtest/gtest.h>

#include <string>

#include "engine/MvComRef.h"
#include "engine/MvMemoryInStream.h"
#include "engine/MvPrefixedInStream.h"
#include "engine/MvSeekPosition.h"
#include "MvTestSupport.h"

namespace {

// The stream must act like a file of the same ten bytes: reads run to the end whatever the read
// size, a seek may go past the end, and a seek before the start fails.
TEST(MemoryStream, ReadsSeeksAndEndsLikeAFile)
{
    const MvComRef<MvMemoryInStream> stream(new MvMemoryInStream("0123456789"));
    EXPECT_EQ(mvtest::ReadAll(stream.Get(), 3), "0123456789");
    UInt64 position = 0;
    // Counting from the end of ten bytes, -4 lands at 10 - 4 = 6, and the new position is written
    // through the last argument.
    EXPECT_EQ(stream->Seek(-4, kMvSeekEnd, &position), S_OK);
    EXPECT_EQ(position, 6u);
    EXPECT_EQ(mvtest::ReadAll(stream.Get(), 100), "6789");
    // A position past the end is allowed; reading there gives no bytes instead of an error.
    EXPECT_EQ(stream->Seek(20, kMvSeekSet, &position), S_OK);
    EXPECT_EQ(mvtest::ReadAll(stream.Get(), 4), "");
    // From 20, an offset of -21 would land at -1, before the start, so the seek fails and the
    // reported position keeps its earlier value of 20.
    EXPECT_EQ(stream->Seek(-21, kMvSeekCurrent, &position), E_FAIL);
    EXPECT_EQ(position, 20u);
}

TEST(PrefixedStream, ReadsTheTakenBytesThenTheRest)
{
    const MvComRef<MvMemoryInStream> source(new MvMemoryInStream("abcdefghijklmnop"));
    // The taken counts cover nothing, one byte, part of the data, exactly all 16 bytes, and more
    // than the source holds; for 40 the prefix just stops at 16 bytes and the result is still
    // S_OK.
    for (const std::size_t taken : {0u, 1u, 5u, 16u, 40u}) {
        // The previous round's replay read the source to its end, so it is rewound before the next
        // prefix is taken.
        source->Seek(0, kMvSeekSet, nullptr);
        HRESULT result = E_FAIL;
        const std::string prefix = MvPrefixedInStream::ReadPrefix(source.Get(), taken, result);
        EXPECT_EQ(result, S_OK);
        EXPECT_EQ(prefix, std::string("abcdefghijklmnop").substr(0, taken)) << taken;
        // ReadPrefix has already moved the source past the prefix, so the replay gives the prefix
        // first and then the source from there, with no byte lost or repeated.
        const MvComRef<MvPrefixedInStream> replay(new MvPrefixedInStream(prefix, source.Get()));
        EXPECT_EQ(mvtest::ReadAll(replay.Get(), 3), "abcdefghijklmnop") << taken;
    }
}

TEST(SeekPosition, CountsFromEachOriginAndNeverBeforeTheStart)
{
    struct Case {
        Int64 offset;
        UInt32 origin;
        HRESULT result;
        UInt64 position;
    };
    // With the current position at 10 and the size at 100: -3 from current gives 7; -10 gives
    // exactly 0 and is allowed; -11 gives -1 and fails; 2 from the end gives 102, past the end but
    // allowed; -101 from the end fails; origin 3 is unknown and fails.
    const Case cases[] = {
        {5, kMvSeekSet, S_OK, 5},       {-3, kMvSeekCurrent, S_OK, 7}, {-10, kMvSeekCurrent, S_OK, 0},
        {-11, kMvSeekCurrent, E_FAIL, 99}, {2, kMvSeekEnd, S_OK, 102},  {-100, kMvSeekEnd, S_OK, 0},
        {-101, kMvSeekEnd, E_FAIL, 99},  {0, 3, E_FAIL, 99},
    };
    for (const Case& c : cases) {
        // Starting at 99 lets each failing case show that a failed seek leaves the position
        // untouched.
        UInt64 position = 99;
        UInt64 reported = 0;
        EXPECT_EQ(MvSeekPosition(c.offset, c.origin, 10, 100, position, &reported), c.result) << c.offset;
        EXPECT_EQ(position, c.position) << c.offset << " " << c.origin;
        if (c.result == S_OK) {
            EXPECT_EQ(reported, c.position);
        }
    }
}

}  // namespace
