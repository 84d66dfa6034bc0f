/*
 * Deflates the bytes given to Write into a gzip stream with zlib and collects the output in a
 * fixed buffer that is passed to the sink each time it fills. Write feeds input through Deflate
 * with Z_NO_FLUSH, and Deflate calls Drain whenever the buffer is full. Finish runs Deflate with
 * Z_FINISH and then drains what is left. The first failure is kept in m_result, and every later
 * Write and Finish returns it. Calls must be any number of Writes followed by Finish; a Write
 * after Finish fails.
 */
#include "MvGzipOutStream.h"

#include <algorithm>
#include <limits>

#include <zlib.h>

#include "engine/MvBoundaryGuard.h"

namespace {
// Large enough that the file sees few writes, small enough to stay in cache.
constexpr std::size_t kBufferSize = 256u * 1024u;
// 15 is deflate's largest window; adding 16 asks zlib for the gzip wrapper.
constexpr int kGzipWindowBits = 15 + 16;
// zlib's default memory level, the one deflateInit itself uses.
constexpr int kMemoryLevel = 8;
}  // namespace

// Owns the z_stream: deflateEnd runs however the stream ends.
struct MvGzipOutStream::Deflater {
    z_stream stream{};
    // Holds deflateInit2's result; only Z_OK means there is a stream for deflateEnd to free.
    int initialized = Z_STREAM_ERROR;

    explicit Deflater(int level)
    {
        initialized = deflateInit2(&stream, level, Z_DEFLATED, kGzipWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY);
    }
    ~Deflater()
    {
        if (initialized == Z_OK) {
            deflateEnd(&stream);
        }
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
};

MvGzipOutStream::MvGzipOutStream(ISequentialOutStream* sink, int level)
    : m_sink(sink), m_deflater(std::make_unique<Deflater>(ZlibLevel(level))), m_buffer(kBufferSize)
{
    // A stream that failed to start makes the object unusable: the mapped result stays in
    // m_result, so every Write and Finish returns it.
    if (m_deflater->initialized != Z_OK) {
        m_result = m_deflater->initialized == Z_MEM_ERROR ? E_OUTOFMEMORY : E_FAIL;
        return;
    }
    // The whole buffer is deflate's output space; Drain resets it the same way after each
    // emptying.
    m_deflater->stream.next_out = m_buffer.data();
    m_deflater->stream.avail_out = static_cast<uInt>(m_buffer.size());
}

MvGzipOutStream::~MvGzipOutStream() = default;

HRESULT MvGzipOutStream::QueryInterface(const GUID& iid, void** out)
{
    return MvAnswerQuery(iid, out, {{IID_ISequentialOutStream, static_cast<ISequentialOutStream*>(this)}});
}

int MvGzipOutStream::ZlibLevel(int level)
{
    const int clamped = std::clamp(level, 0, 9);
    // Worked values: 5 gives 6, 8 and 9 both give 9, 3 stays 3, -2 clamps to 0 and 12 clamps to 9.
    return clamped <= 3 ? clamped : std::min(9, clamped + 1);
}

HRESULT MvGzipOutStream::Write(const void* data, UInt32 size, UInt32* processedSize)
{
    return MvBoundaryGuard([&]() -> HRESULT {
        if (processedSize != nullptr) {
            *processedSize = 0;
        }
        if (m_result != S_OK) {
            return m_result;
        }
        if (m_finished) {
            return E_FAIL;
        }
        z_stream& stream = m_deflater->stream;
        // zlib 1.2 takes Bytef* for input it never modifies.
        stream.next_in = static_cast<Bytef*>(const_cast<void*>(data));
        stream.avail_in = size;
        const HRESULT result = Deflate(Z_NO_FLUSH);
        // With Z_NO_FLUSH, Deflate returns S_OK only once avail_in is 0, so all input was consumed
        // and no pointer into the caller's buffer may remain.
        stream.next_in = nullptr;
        if (result != S_OK) {
            return result;
        }
        if (processedSize != nullptr) {
            *processedSize = size;
        }
        return S_OK;
    });
}

HRESULT MvGzipOutStream::Finish()
{
    if (m_result != S_OK) {
        return m_result;
    }
    if (m_finished) {
        return S_OK;
    }
    // No further input, so Z_FINISH flushes what zlib holds and writes the trailer.
    m_deflater->stream.avail_in = 0;
    const HRESULT result = Deflate(Z_FINISH);
    if (result != S_OK) {
        return result;
    }
    // Z_STREAM_END can leave the last bytes in the buffer, so Drain still runs. If Drain fails,
    // m_result is set, and a later Finish returns that failure before it reaches the m_finished
    // check.
    m_finished = true;
    return Drain();
}

// Runs deflate until it has taken all input (Z_NO_FLUSH) or written the
// trailer (Z_FINISH), emptying the buffer into the sink whenever it fills.
HRESULT MvGzipOutStream::Deflate(int flush)
{
    z_stream& stream = m_deflater->stream;
    for (;;) {
        const int status = deflate(&stream, flush);
        // Z_BUF_ERROR is deliberately not a failure here: it only means deflate had nothing to do,
        // for example on a Write of 0 bytes.
        if (status == Z_STREAM_ERROR) {
            m_result = E_FAIL;
            return m_result;
        }
        if (status == Z_STREAM_END) {
            return S_OK;
        }
        // With a full buffer, deflate may have more output, so after emptying the buffer the loop
        // calls deflate again.
        if (stream.avail_out == 0) {
            const HRESULT drained = Drain();
            if (drained != S_OK) {
                return drained;
            }
            continue;
        }
        // Output room is left, so deflate stopped for want of input.
        if (flush == Z_NO_FLUSH && stream.avail_in == 0) {
            return S_OK;
        }
    }
}

HRESULT MvGzipOutStream::Drain()
{
    z_stream& stream = m_deflater->stream;
    // This is the number of bytes deflate has written since the last reset, for example 262144 -
    // 1000 = 261144.
    const std::size_t pending = m_buffer.size() - stream.avail_out;
    std::size_t done = 0;
    while (done < pending) {
        // The buffer is 256 KiB, so this is one chunk; the min only keeps the cast in range.
        const auto chunk = static_cast<UInt32>(std::min<std::size_t>(pending - done, std::numeric_limits<UInt32>::max()));
        UInt32 written = 0;
        HRESULT result = m_sink->Write(m_buffer.data() + done, chunk, &written);
        // A sink that reports success but takes nothing would make this loop spin forever, so it
        // counts as a failure.
        if (result == S_OK && written == 0) {
            result = E_FAIL;
        }
        if (result != S_OK) {
            m_result = result;
            return m_result;
        }
        done += written;
    }
    stream.next_out = m_buffer.data();
    stream.avail_out = static_cast<uInt>(m_buffer.size());
    return S_OK;
}
