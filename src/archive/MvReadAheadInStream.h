// Another decoded stream read ahead on a thread of its own, so that decoding
// the next blocks and writing out the items of the data already decoded run
// at the same time: with gzip, decoding is most of a tarball's cost, and the
// writes of the files in it take the rest. A few blocks are held at most,
// whatever the data's size.
//
// Seeking stops the thread, lets the source seek (it knows how), and starts
// reading ahead again from there. The source is the thread's alone while it
// runs; it is free again after Stop or the data's end.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/MvComRef.h"
#include "engine/MvIUnknownImpl.h"
#include "MvDecodedStream.h"

class MvReadAheadInStream : public MvDecodedStream, public MvIUnknownImpl<MvReadAheadInStream> {
public:
    // Small enough that the blocks held stay in cache between the threads.
    static constexpr std::size_t kBlockBytes = 256u << 10;
    static constexpr std::size_t kBlocks = 4;

    // Starts reading source ahead (a reference is taken); null when no
    // thread could be had.
    static MvComRef<MvReadAheadInStream> Start(MvDecodedStream* source);
    ~MvReadAheadInStream() override;

    MV_IUNKNOWN_FORWARDERS(MvReadAheadInStream)

    // Waits for data; 0 bytes at the data's end; the source's failure to read.
    HRESULT Read(void* data, UInt32 size, UInt32* processedSize) override;
    HRESULT Seek(Int64 offset, UInt32 seekOrigin, UInt64* newPosition) override;

    void Stop() override;
    bool Damaged() const override;
    bool CutShort() const override;
    // Any thread may ask; it runs ahead of the reads by the blocks held.
    UInt64 PackedCompleted() const override { return m_state ? m_state->packedCompleted.load() : 0; }

private:
    struct Block {
        // Left uninitialised: a small file's data touches only the pages it fills.
        std::unique_ptr<unsigned char[]> bytes{new unsigned char[kBlockBytes]};
        std::size_t size = 0;
    };

    // What the reading-ahead thread and the reading one share.
    struct State {
        // Guards every member below it up to packedCompleted.
        std::mutex lock;
        // Signalled when a block is filled or freed, and at the data's end or a stop.
        std::condition_variable changed;
        std::deque<Block> full;
        std::vector<Block> empty;
        // How much of the front block the reads have taken.
        std::size_t takenOfFront = 0;
        bool ended = false;
        bool stopped = false;
        HRESULT failure = S_OK;
        // The source's verdict, copied at the data's end.
        bool damaged = false;
        bool cutShort = false;
        // Written by the thread, read by any.
        std::atomic<UInt64> packedCompleted{0};
    };

    explicit MvReadAheadInStream(MvDecodedStream* source);
    // Starts the thread from the source's current position; false when no
    // thread could be had.
    bool Launch();
    // The thread's work: blocks of the source until its end or a stop.
    static void ReadAhead(MvDecodedStream* source, State& state);

    MvComRef<MvDecodedStream> m_source;
    std::shared_ptr<State> m_state;
    std::thread m_thread;
    // The reading thread's own: where the next Read starts.
    UInt64 m_position = 0;
};
