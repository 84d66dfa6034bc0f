/*
 * A ring buffer guarded by one mutex and one condition variable. Write waits for free space and
 * copies in with Put; Read waits for data and copies out with Take; each notifies after every
 * change. The close calls set flags that wake the waiting side so that it returns. Bytes still in
 * the ring after writing closes are read before the writer's result is reported.
 */
#include "MvStreamPipe.h"

#include <algorithm>
#include <cstring>

#include "engine/MvBoundaryGuard.h"

// Capacity 0 becomes 1 so that the modulo below never divides by zero and Write can always make
// progress.
MvStreamPipe::MvStreamPipe(std::size_t capacity) : m_ring(capacity == 0 ? 1 : capacity)
{
}

HRESULT MvStreamPipe::QueryInterface(const GUID& iid, void** out)
{
    return MvAnswerQuery(iid, out,
                         {
                             {IID_ISequentialInStream, static_cast<ISequentialInStream*>(this)},
                             {IID_ISequentialOutStream, static_cast<ISequentialOutStream*>(this)},
                         });
}

std::size_t MvStreamPipe::Take(unsigned char* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size && m_used > 0) {
        // The ring's end bounds the chunk so memcpy never runs past it. For example, with ring 8,
        // start 6, used 4 and size 10, the first chunk is 2, start wraps to 0, and the next chunk
        // is 2.
        const std::size_t chunk = std::min({size - done, m_used, m_ring.size() - m_start});
        std::memcpy(data + done, m_ring.data() + m_start, chunk);
        m_start = (m_start + chunk) % m_ring.size();
        m_used -= chunk;
        done += chunk;
    }
    return done;
}

std::size_t MvStreamPipe::Put(const unsigned char* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size && m_used < m_ring.size()) {
        // end is the first free slot. For example, with ring 8, start 6 and used 2, end is 0,
        // which is below start, so 6 contiguous bytes are free.
        const std::size_t end = (m_start + m_used) % m_ring.size();
        const std::size_t contiguous = end >= m_start ? m_ring.size() - end : m_start - end;
        const std::size_t chunk = std::min({size - done, m_ring.size() - m_used, contiguous});
        std::memcpy(m_ring.data() + end, data + done, chunk);
        m_used += chunk;
        done += chunk;
    }
    return done;
}

HRESULT MvStreamPipe::Read(void* data, UInt32 size, UInt32* processedSize)
{
    return MvBoundaryGuard([&]() -> HRESULT {
        if (processedSize != nullptr) {
            *processedSize = 0;
        }
        if (size == 0) {
            return S_OK;
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_used > 0 || m_writingClosed; });
        // The ring is empty only after writing closed, so S_OK here means end of data with 0
        // bytes.
        if (m_used == 0) {
            return m_writingResult;
        }
        const std::size_t taken = Take(static_cast<unsigned char*>(data), size);
        lock.unlock();
        m_changed.notify_all();
        if (processedSize != nullptr) {
            *processedSize = static_cast<UInt32>(taken);
        }
        return S_OK;
    });
}

HRESULT MvStreamPipe::Write(const void* data, UInt32 size, UInt32* processedSize)
{
    return MvBoundaryGuard([&]() -> HRESULT {
        if (processedSize != nullptr) {
            *processedSize = 0;
        }
        const auto* bytes = static_cast<const unsigned char*>(data);
        std::size_t done = 0;
        while (done < size) {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [this] { return m_used < m_ring.size() || m_readingClosed; });
            // A closed reader is checked before any space: bytes still to write are dropped even
            // if room remains.
            if (m_readingClosed) {
                return m_readingResult != S_OK ? m_readingResult : E_ABORT;
            }
            done += Put(bytes + done, size - done);
            lock.unlock();
            m_changed.notify_all();
            // Updated after every round, so after a failure this shows how many bytes entered the
            // ring.
            if (processedSize != nullptr) {
                *processedSize = static_cast<UInt32>(done);
            }
        }
        return S_OK;
    });
}

void MvStreamPipe::CloseWriting(HRESULT result)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_writingClosed = true;
        m_writingResult = result;
    }
    m_changed.notify_all();
}

void MvStreamPipe::CloseReading(HRESULT result)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_readingClosed = true;
        m_readingResult = result;
    }
    m_changed.notify_all();
}
