// A bounded in-memory pipe between two writers of the library running on two
// threads: one writes into it (as its output stream), the other reads from it
// (as an item's data). The tar writer feeds the gzip or xz writer through it,
// so no intermediate .tar ever reaches the disk. Either side may close with a
// failure, which the other side then receives instead of blocking forever.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

#include "engine/MvIUnknownImpl.h"
#include "engine/MvInterfaces.h"

class MvStreamPipe : public ISequentialInStream,
                     public ISequentialOutStream,
                     public MvIUnknownImpl<MvStreamPipe> {
public:
    explicit MvStreamPipe(std::size_t capacity);

    MV_IUNKNOWN_FORWARDERS(MvStreamPipe)

    // Blocks until some bytes are there (gives up to size of them), the
    // writing side has finished (0 bytes, S_OK) or failed (its result).
    HRESULT Read(void* data, UInt32 size, UInt32* processedSize) override;
    // Blocks until every byte is taken; after the reading side closed, its
    // failure (E_ABORT when it closed without one).
    HRESULT Write(const void* data, UInt32 size, UInt32* processedSize) override;

    // The writing side is done: S_OK is the end of the data, anything else a
    // failure the reader gets.
    void CloseWriting(HRESULT result);
    // The reading side is done and reads no more.
    void CloseReading(HRESULT result);

private:
    std::size_t Take(unsigned char* data, std::size_t size);
    std::size_t Put(const unsigned char* data, std::size_t size);

    // Guards every member below; m_changed is signalled on every change.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<unsigned char> m_ring;
    std::size_t m_start = 0;
    std::size_t m_used = 0;
    bool m_writingClosed = false;
    HRESULT m_writingResult = S_OK;
    bool m_readingClosed = false;
    HRESULT m_readingResult = S_OK;
};
