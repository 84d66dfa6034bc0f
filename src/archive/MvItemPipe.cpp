/*
 * Runs the library's extraction of one item on its own thread and presents the item's bytes as a
 * seekable IInStream. A State shared by the thread and the reader holds the chunk queue, the flags
 * and one condition variable. Callback hands the extraction a Writer, which queues chunks up to
 * kBufferedBytes, and Take removes them on the reading side. Read and Seek move m_position. Reach
 * discards bytes to catch up, or stops the thread and launches a new extraction when the position
 * lies behind. Stop wakes both sides and joins the thread, and the destructor calls it.
 */
#include "MvItemPipe.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "engine/MvBoundaryGuard.h"
#include "engine/MvSeekPosition.h"

namespace {

namespace NResult = NArchive::NExtract::NOperationResult;

}  // namespace

// Hands the item's data into the shared buffer, waiting while it is full.
class MvItemPipe::Writer : public ISequentialOutStream, public MvIUnknownImpl<Writer> {
public:
    explicit Writer(std::shared_ptr<State> state) : m_state(std::move(state)) {}

    MV_IUNKNOWN_FORWARDERS(Writer)

    HRESULT Write(const void* data, UInt32 size, UInt32* processedSize) override
    {
        return MvBoundaryGuard([&]() -> HRESULT {
            if (processedSize != nullptr) {
                *processedSize = 0;
            }
            std::unique_lock<std::mutex> lock(m_state->lock);
            // Waits only while the buffer is at its limit. A whole write is then queued at once,
            // so buffered can go past kBufferedBytes by up to one write's size.
            m_state->changed.wait(lock, [this] { return m_state->stopped || m_state->buffered < kBufferedBytes; });
            if (m_state->stopped) {
                // Returning an error here ends the library's extraction, which is how Stop reaches
                // a writer that is blocked.
                return E_ABORT;
            }
            if (size != 0) {
                // Copies the data, because the library may reuse its buffer as soon as Write
                // returns.
                m_state->chunks.emplace_back(static_cast<const char*>(data), size);
                m_state->buffered += size;
                m_state->changed.notify_all();
            }
            if (processedSize != nullptr) {
                *processedSize = size;
            }
            return S_OK;
        });
    }

private:
    std::shared_ptr<State> m_state;
};

HRESULT MvItemPipe::Writer::QueryInterface(const GUID& iid, void** out)
{
    return MvAnswerQuery(iid, out, {{IID_ISequentialOutStream, static_cast<ISequentialOutStream*>(this)}});
}

// The extraction's callback: the one item goes to the writer, its result and
// any damage told outside it are noted, and a stop ends it at the next call.
class MvItemPipe::Callback : public IArchiveExtractCallback,
                             public IArchiveExtractCallbackMessage2,
                             public MvIUnknownImpl<Callback> {
public:
    explicit Callback(std::shared_ptr<State> state) : m_state(std::move(state)) {}

    MV_IUNKNOWN_FORWARDERS(Callback)

    HRESULT SetTotal(UInt64 /*total*/) override { return S_OK; }
    HRESULT SetCompleted(const UInt64* completeValue) override
    {
        if (completeValue != nullptr) {
            m_state->packedCompleted = *completeValue;
        }
        std::lock_guard<std::mutex> lock(m_state->lock);
        // A stop is also noticed here, between writes, so an extraction that is not writing still
        // ends soon.
        return m_state->stopped ? E_ABORT : S_OK;
    }
    HRESULT GetStream(UInt32 /*index*/, ISequentialOutStream** outStream, Int32 askExtractMode) override
    {
        return MvBoundaryGuard([&]() -> HRESULT {
            *outStream = nullptr;
            // Only an actual extraction gets a writer. Test and skip modes get a null stream, and
            // their data goes nowhere.
            if (askExtractMode == NArchive::NExtract::NAskMode::kExtract) {
                *outStream = MvComRef<Writer>(new Writer(m_state)).Detach();
            }
            return S_OK;
        });
    }
    HRESULT PrepareOperation(Int32 /*askExtractMode*/) override { return S_OK; }
    HRESULT SetOperationResult(Int32 opRes) override
    {
        NoteResult(opRes);
        return S_OK;
    }
    HRESULT ReportExtractResult(UInt32 /*indexType*/, UInt32 /*index*/, Int32 opRes) override
    {
        NoteResult(opRes);
        return S_OK;
    }

private:
    void NoteResult(Int32 opRes)
    {
        // Data after the end of the item is not treated as damage to the item itself.
        if (opRes != NResult::kOK && opRes != NResult::kDataAfterEnd) {
            std::lock_guard<std::mutex> lock(m_state->lock);
            m_state->damaged = true;
        }
    }

    std::shared_ptr<State> m_state;
};

HRESULT MvItemPipe::Callback::QueryInterface(const GUID& iid, void** out)
{
    return MvAnswerQuery(iid, out,
                         {
                             {IID_IArchiveExtractCallback, static_cast<IArchiveExtractCallback*>(this)},
                             {IID_IArchiveExtractCallbackMessage2, static_cast<IArchiveExtractCallbackMessage2*>(this)},
                         });
}

MvItemPipe::MvItemPipe(IInArchive* reader, UInt32 index) : m_reader(reader), m_index(index) {}

MvComRef<MvItemPipe> MvItemPipe::Start(IInArchive* reader, UInt32 index)
{
    MvComRef<MvItemPipe> pipe(new MvItemPipe(reader, index));
    return pipe->Launch() ? std::move(pipe) : MvComRef<MvItemPipe>();
}

bool MvItemPipe::Launch()
{
    auto state = std::make_shared<State>();
    IInArchive* reader = m_reader.Get();
    const UInt32 index = m_index;
    try {
        // The reader outlives the thread: the pipe holds it and joins the
        // thread before it lets go.
        m_thread = std::thread([state, reader, index] {
            const MvComRef<Callback> callback(new Callback(state));
            UInt32 item = index;
            // Blocks until the item is fully written, stopped, or failed. Each Write on the way
            // may wait for the reader.
            const HRESULT result = reader->Extract(&item, 1, 0, callback.Get());
            std::lock_guard<std::mutex> lock(state->lock);
            // A failure caused by Stop's abort does not mark the item damaged.
            if (result != S_OK && !state->stoppedEarly) {
                state->damaged = true;
            }
            // ended lets Take return 0 once the queue is empty, instead of waiting forever.
            state->ended = true;
            state->changed.notify_all();
        });
    } catch (const std::system_error&) {
        return false;
    }
    // Installed only once the thread exists. The new State and m_delivered = 0 mean reading begins
    // again at the item's start.
    m_state = std::move(state);
    m_delivered = 0;
    return true;
}

MvItemPipe::~MvItemPipe()
{
    Stop();
}

HRESULT MvItemPipe::QueryInterface(const GUID& iid, void** out)
{
    return MvAnswerQuery(iid, out, {{IID_IInStream, static_cast<IInStream*>(this)}});
}

std::size_t MvItemPipe::Take(char* data, std::size_t size)
{
    std::unique_lock<std::mutex> lock(m_state->lock);
    // Returns 0 only when the queue is empty and the extraction has ended or been stopped.
    m_state->changed.wait(lock, [this] { return !m_state->chunks.empty() || m_state->ended || m_state->stopped; });
    std::size_t copied = 0;
    while (copied < size && !m_state->chunks.empty()) {
        const std::string& front = m_state->chunks.front();
        // A read can end inside a chunk. offsetInFront remembers how much of the front chunk has
        // already been handed out.
        const std::size_t count = std::min<std::size_t>(size - copied, front.size() - m_state->offsetInFront);
        std::memcpy(data + copied, front.data() + m_state->offsetInFront, count);
        copied += count;
        m_state->offsetInFront += count;
        m_state->buffered -= count;
        if (m_state->offsetInFront == front.size()) {
            m_state->chunks.pop_front();
            m_state->offsetInFront = 0;
        }
    }
    // The writer, waiting at a full buffer, goes on only once half of it is
    // free: woken at every small read (a tar header is 512 bytes) it would
    // take turns with this thread chunk by chunk.
    if (m_state->buffered < kBufferedBytes / 2) {
        m_state->changed.notify_all();
    }
    m_delivered += copied;
    return copied;
}

HRESULT MvItemPipe::Reach()
{
    // The data cannot be read again, so going backwards restarts the extraction from the
    // beginning.
    if (m_position < m_delivered) {
        Stop();
        if (!Launch()) {
            return E_OUTOFMEMORY;
        }
    }
    // Sized to the gap but capped at kBufferedBytes. A zero gap makes the string empty and the
    // loop does not run.
    std::string skipped(std::min<UInt64>(m_position - m_delivered, kBufferedBytes), '\0');
    while (m_delivered < m_position) {
        const auto want = static_cast<std::size_t>(std::min<UInt64>(m_position - m_delivered, skipped.size()));
        // The item ended before the position. m_delivered stays below m_position, so Read returns
        // 0 bytes.
        if (Take(&skipped[0], want) == 0) {
            break;
        }
    }
    return S_OK;
}

HRESULT MvItemPipe::Read(void* data, UInt32 size, UInt32* processedSize)
{
    return MvBoundaryGuard([&]() -> HRESULT {
        if (processedSize != nullptr) {
            *processedSize = 0;
        }
        const HRESULT reached = Reach();
        if (reached != S_OK) {
            return reached;
        }
        // Past the item's end there is nothing.
        const std::size_t copied = m_delivered == m_position ? Take(static_cast<char*>(data), size) : 0;
        m_position += copied;
        if (processedSize != nullptr) {
            *processedSize = static_cast<UInt32>(copied);
        }
        return S_OK;
    });
}

HRESULT MvItemPipe::Seek(Int64 offset, UInt32 seekOrigin, UInt64* newPosition)
{
    return MvBoundaryGuard([&]() -> HRESULT {
        if (seekOrigin == kMvSeekEnd && !m_size) {
            // Learnt once, by reading on to the item's end.
            std::string skipped(kBufferedBytes, '\0');
            // Drains the item to its end. m_delivered then exceeds m_position, so the next Read
            // restarts the extraction through Reach.
            while (Take(&skipped[0], skipped.size()) != 0) {
            }
            m_size = m_delivered;
        }
        return MvSeekPosition(offset, seekOrigin, m_position, m_size.value_or(0), m_position, newPosition);
    });
}

void MvItemPipe::Stop()
{
    if (!m_state) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_state->lock);
        // Records whether the extraction was still running when stopped. The flag stays true once
        // set, even if Stop runs again.
        m_state->stoppedEarly = m_state->stoppedEarly || !m_state->ended;
        m_state->stopped = true;
        m_state->changed.notify_all();
    }
    // After the first join the thread is no longer joinable, so a second Stop, such as the
    // destructor's, only sets flags again.
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

bool MvItemPipe::Damaged() const
{
    std::lock_guard<std::mutex> lock(m_state->lock);
    // Damage reported after this pipe stopped the extraction early comes from the abort, not the
    // data, so it does not count.
    return m_state->damaged && !m_state->stoppedEarly;
}
