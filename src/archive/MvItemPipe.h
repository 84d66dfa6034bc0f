// One item of an opened archive as a stream read front to back while the
// library decodes it: the reader's Extract runs on a thread of its own and
// writes the item's data into a bounded buffer, from which Read takes it. It
// serves the compressed formats whose readers cannot hand an item out as a
// stream themselves (xz, bzip2, zstd, lzma, Z; gzip has MvGzipInStream), so
// that an archive inside them is read without the decoded data ever being
// stored: at most kBufferedBytes of it are held at any time, whatever the
// item's size.
//
// The stream also seeks, for readers that need to (cpio): forward by reading
// on, back by extracting the item again from its start, and to its end by
// reading all of it once to learn its size. Readers that read front to back
// never pay for that.
//
// The library's reader is used by the thread alone until the item's end, until
// Stop, or until the stream goes away (which stops and waits for it).
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "engine/MvComRef.h"
#include "engine/MvIUnknownImpl.h"
#include "engine/MvInterfaces.h"
#include "MvDecodedStream.h"

class MvItemPipe : public MvDecodedStream, public MvIUnknownImpl<MvItemPipe> {
public:
    static constexpr std::size_t kBufferedBytes = 4u << 20;

    // Starts extracting item index of reader (a reference is taken); null when
    // no thread could be had.
    static MvComRef<MvItemPipe> Start(IInArchive* reader, UInt32 index);
    ~MvItemPipe() override;

    MV_IUNKNOWN_FORWARDERS(MvItemPipe)

    // Waits for data; 0 bytes at the item's end (or after Stop).
    HRESULT Read(void* data, UInt32 size, UInt32* processedSize) override;
    HRESULT Seek(Int64 offset, UInt32 seekOrigin, UInt64* newPosition) override;

    // Ends the extraction early, if it still runs, and waits for its thread;
    // the reader is free again afterwards.
    void Stop() override;
    // After the item's end: the library reported it damaged or cut short, or
    // its extraction failed. False for an extraction that Stop ended early.
    bool Damaged() const override;
    // The wrapper's own flags tell it, once its reader is idle.
    bool CutShort() const override { return false; }
    // The packed bytes the reader has consumed so far, as it reports them;
    // any thread may ask.
    UInt64 PackedCompleted() const override { return m_state->packedCompleted; }

private:
    class Writer;
    class Callback;

    // What the extracting thread and the reading one share.
    struct State {
        // Guards every member below it up to packedCompleted.
        std::mutex lock;
        // Signalled when data arrives, is taken, or the extraction ends or is stopped.
        std::condition_variable changed;
        std::deque<std::string> chunks;
        std::size_t offsetInFront = 0;
        std::size_t buffered = 0;
        bool ended = false;
        bool stopped = false;
        // Stop came before the item's end: what the extraction then said is
        // no damage of the item's.
        bool stoppedEarly = false;
        bool damaged = false;
        // Written by the extracting thread, read by any.
        std::atomic<UInt64> packedCompleted{0};
    };

    MvItemPipe(IInArchive* reader, UInt32 index);
    // Starts the item's extraction from its start; false when no thread could be had.
    bool Launch();
    // Takes what the current extraction delivers next, waiting for it.
    std::size_t Take(char* data, std::size_t size);
    // Brings the extraction to m_position: on by reading, or again from the start.
    HRESULT Reach();

    MvComRef<IInArchive> m_reader;
    const UInt32 m_index;
    std::shared_ptr<State> m_state;
    std::thread m_thread;
    // The reading thread's own: where the next Read starts, how much the
    // current extraction has delivered, and the item's size once known.
    UInt64 m_position = 0;
    UInt64 m_delivered = 0;
    std::optional<UInt64> m_size;
};
