/*
 * Wraps a decoded stream so that a worker thread fills fixed-size blocks from it while Read copies
 * out blocks already filled. Both sides share a State in which blocks cycle from the empty pool to
 * the full queue and back under one mutex and condition variable, so no more than kBlocks buffers
 * exist per run. Seek and the destructor call Stop, which joins the thread before the source is
 * touched again; Seek then launches a fresh State from the source's new position.
 */
#include "MvReadAheadInStream.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "engine/MvBoundaryGuard.h"

MvReadAheadInStream::MvReadAheadInStream(MvDecodedStream* source) : m_source(source) {}

MvComRef<MvReadAheadInStream> MvReadAheadInStream::Start(MvDecodedStream* source)
{
    MvComRef<MvReadAheadInStream> stream(new MvReadAheadInStream(source));
    return stream->Launch() ? std::move(stream) : MvComRef<MvReadAheadInStream>();
}

MvReadAheadInStream::~MvReadAheadInStream()
{
    Stop();
}

HRESULT MvReadAheadInStream::QueryInterface(const GUID& iid, void** out)
{
    return MvAnswerQuery(iid, out, {{IID_IInStream, static_cast<IInStream*>(this)}});
}

bool MvReadAheadInStream::Launch()
{
    // Each launch gets a fresh State, so blocks and flags from a stopped run never mix with the
    // new one; the thread keeps its own shared_ptr to it.
    auto state = std::make_shared<State>();
    state->empty.resize(kBlocks);
    state->packedCompleted = m_source->PackedCompleted();
    // The source outlives the thread: this stream holds it and joins the
    // thread before it lets go.
    MvDecodedStream* source = m_source.Get();
    try {
        m_thread = std::thread([state, source] { ReadAhead(source, *state); });
    } catch (const std::system_error&) {
        return false;
    }
    m_state = std::move(state);
    return true;
}

void MvReadAheadInStream::ReadAhead(MvDecodedStream* source, State& state)
{
    for (;;) {
        Block block;
        {
            std::unique_lock<std::mutex> lock(state.lock);
            state.changed.wait(lock, [&state] { return state.stopped || !state.empty.empty(); });
            if (state.stopped) {
                return;
            }
            // The block is taken from the pool under the lock, then filled without it, so Read can
            // go on copying meanwhile.
            block = std::move(state.empty.back());
            state.empty.pop_back();
        }
        block.size = 0;
        HRESULT result = S_OK;
        // Fills the block completely unless the source fails or returns 0 bytes; e.g. with 300 KiB
        // left, one full 256 KiB block is queued, then a 44 KiB one that ends the run.
        while (block.size < kBlockBytes) {
            UInt32 got = 0;
            result = source->Read(block.bytes.get() + block.size, static_cast<UInt32>(kBlockBytes - block.size), &got);
            if (result != S_OK || got == 0) {
                break;
            }
            block.size += got;
        }
        state.packedCompleted = source->PackedCompleted();
        // A short block means the source ran out, and a failure also ends the run, after whatever
        // was read before it is queued.
        const bool atEnd = result != S_OK || block.size < kBlockBytes;
        std::lock_guard<std::mutex> lock(state.lock);
        // An empty last block is not queued, so Read sees ended with nothing full and returns the
        // stored failure, or S_OK with 0 bytes at a clean end.
        if (block.size != 0) {
            state.full.push_back(std::move(block));
        }
        if (atEnd) {
            state.failure = result;
            state.damaged = source->Damaged();
            state.cutShort = source->CutShort();
            state.ended = true;
        }
        state.changed.notify_all();
        if (atEnd) {
            return;
        }
    }
}

HRESULT MvReadAheadInStream::Read(void* data, UInt32 size, UInt32* processedSize)
{
    return MvBoundaryGuard([&]() -> HRESULT {
        if (processedSize != nullptr) {
            *processedSize = 0;
        }
        State& state = *m_state;
        std::unique_lock<std::mutex> lock(state.lock);
        // After a stop nothing more comes.
        state.changed.wait(lock, [&state] { return !state.full.empty() || state.ended || state.stopped; });
        std::size_t copied = 0;
        // Copies across as many full blocks as size allows, tracking how far into the front block
        // it is; each emptied block returns to the pool and wakes the thread.
        while (copied < size && !state.full.empty()) {
            Block& front = state.full.front();
            const std::size_t count = std::min<std::size_t>(size - copied, front.size - state.takenOfFront);
            std::memcpy(static_cast<unsigned char*>(data) + copied, front.bytes.get() + state.takenOfFront, count);
            copied += count;
            state.takenOfFront += count;
            if (state.takenOfFront == front.size) {
                state.empty.push_back(std::move(front));
                state.full.pop_front();
                state.takenOfFront = 0;
                state.changed.notify_all();
            }
        }
        m_position += copied;
        if (processedSize != nullptr) {
            *processedSize = static_cast<UInt32>(copied);
        }
        // The data before a failure is handed out first.
        return copied == 0 ? state.failure : S_OK;
    });
}

HRESULT MvReadAheadInStream::Seek(Int64 offset, UInt32 seekOrigin, UInt64* newPosition)
{
    return MvBoundaryGuard([&]() -> HRESULT {
        if (seekOrigin == kMvSeekCurrent && offset == 0) {
            if (newPosition != nullptr) {
                *newPosition = m_position;
            }
            return S_OK;
        }
        Stop();
        // The source stands where the thread stopped reading, not at the
        // position the reads have reached.
        if (seekOrigin == kMvSeekCurrent) {
            if (offset < 0 && static_cast<UInt64>(-offset) > m_position) {
                return E_FAIL;
            }
            // Converts to an absolute offset from m_position, e.g. at 1000 an offset of -200 seeks
            // to 800, because the source's own position is ahead by whatever was read ahead.
            offset = static_cast<Int64>(m_position + offset);
            seekOrigin = kMvSeekSet;
        }
        UInt64 position = 0;
        HRESULT sought = m_source->Seek(offset, seekOrigin, &position);
        if (sought == S_OK && !Launch()) {
            sought = E_OUTOFMEMORY;
        }
        if (sought != S_OK) {
            // No thread reads on: the reads fail from here.
            std::lock_guard<std::mutex> lock(m_state->lock);
            m_state->failure = sought;
            m_state->ended = true;
            return sought;
        }
        m_position = position;
        if (newPosition != nullptr) {
            *newPosition = position;
        }
        return S_OK;
    });
}

void MvReadAheadInStream::Stop()
{
    if (!m_state) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_state->lock);
        m_state->stopped = true;
        m_state->changed.notify_all();
    }
    // Joining means the thread no longer uses the source once Stop returns.
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

bool MvReadAheadInStream::Damaged() const
{
    std::lock_guard<std::mutex> lock(m_state->lock);
    // Reported only once the thread reached the data's end and copied the source's verdict.
    return m_state->ended && m_state->damaged;
}

bool MvReadAheadInStream::CutShort() const
{
    std::lock_guard<std::mutex> lock(m_state->lock);
    return m_state->ended && m_state->cutShort;
}
