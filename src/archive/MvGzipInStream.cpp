/*
 * Presents the decompressed bytes of a gzip file as a seekable IInStream, inflating with zlib from
 * one reused input block. Open builds the stream, lets Rewind read the first block, and accepts it
 * only when that block starts with the gzip signature. Read and Seek move m_position. Decode
 * advances m_decoded and steps over member boundaries, Refill and EndOfFile feed input and
 * classify how the file ends, and SkipTo brings m_decoded to m_position, going back to the first
 * member when the target lies behind. Damage and truncation flags stay set until the next Rewind.
 */
#include "MvGzipInStream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include <zlib.h>

#include "engine/MvBoundaryGuard.h"
#include "engine/MvSeekPosition.h"

namespace {

// Reads of the file few enough to cost nothing beside inflating them; the
// block stays the only buffer, whatever the file's size.
constexpr std::size_t kInputBlock = 256u << 10;
// The largest piece a skip decodes at once.
constexpr std::size_t kSkipBlock = 256u << 10;
// 15 is deflate's largest window; adding 16 asks zlib for the gzip wrapper,
// whose trailer (CRC-32, size) it then checks.
constexpr int kGzipWindowBits = 15 + 16;
// The two bytes that every gzip member starts with. Open checks them, and Decode checks them again
// between members.
constexpr unsigned char kSignature[2] = {0x1f, 0x8b};

}  // namespace

// Owns the z_stream: inflateEnd runs however the stream ends.
struct MvGzipInStream::Inflater {
    z_stream stream{};
    // Holds inflateInit2's result, so only a stream that zlib actually set up is ended, and Open
    // can refuse a stream whose setup failed.
    int initialized = Z_STREAM_ERROR;

    Inflater() { initialized = inflateInit2(&stream, kGzipWindowBits); }
    ~Inflater()
    {
        if (initialized == Z_OK) {
            inflateEnd(&stream);
        }
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
};

MvGzipInStream::MvGzipInStream(IInStream* file)
    : m_file(file), m_inflater(std::make_unique<Inflater>()), m_input(new unsigned char[kInputBlock])
{
}

MvGzipInStream::~MvGzipInStream() = default;

MvComRef<MvGzipInStream> MvGzipInStream::Open(IInStream* file)
{
    MvComRef<MvGzipInStream> stream(new MvGzipInStream(file));
    // Rewind reads the first block of the file, which makes its leading bytes available to the
    // signature test below.
    if (stream->m_inflater->initialized != Z_OK || stream->Rewind() != S_OK) {
        return MvComRef<MvGzipInStream>();
    }
    const z_stream& z = stream->m_inflater->stream;
    // A file shorter than the signature fails here as well, so an empty file yields null rather
    // than an empty stream.
    if (z.avail_in < sizeof kSignature || std::memcmp(z.next_in, kSignature, sizeof kSignature) != 0) {
        return MvComRef<MvGzipInStream>();
    }
    return stream;
}

HRESULT MvGzipInStream::QueryInterface(const GUID& iid, void** out)
{
    return MvAnswerQuery(iid, out, {{IID_IInStream, static_cast<IInStream*>(this)}});
}

// Resets only the decoding side. m_position and m_size stay, so a backward seek followed by a read
// rewinds here and then decodes forward again to m_position.
HRESULT MvGzipInStream::Rewind()
{
    z_stream& z = m_inflater->stream;
    if (inflateReset(&z) != Z_OK) {
        return E_FAIL;
    }
    z.next_in = m_input.get();
    z.avail_in = 0;
    m_fileOffset = 0;
    m_decoded = 0;
    m_betweenMembers = false;
    m_ended = false;
    m_damaged = false;
    m_cutShort = false;
    bool more = false;
    return Refill(more);
}

HRESULT MvGzipInStream::Refill(bool& more)
{
    z_stream& z = m_inflater->stream;
    const std::size_t kept = z.avail_in;
    // Input that inflate has not yet consumed moves to the block's front, and the new read fills
    // the space after it. For example, between members with 1 byte left, that byte is kept and up
    // to kInputBlock - 1 more are read.
    std::memmove(m_input.get(), z.next_in, kept);
    z.next_in = m_input.get();
    UInt32 got = 0;
    // Seeks before every read, so the file's own position does not need to stay where the previous
    // read left it.
    HRESULT result = m_file->Seek(static_cast<Int64>(m_fileOffset), kMvSeekSet, nullptr);
    if (result == S_OK) {
        result = m_file->Read(m_input.get() + kept, static_cast<UInt32>(kInputBlock - kept), &got);
    }
    m_fileOffset += got;
    z.avail_in = static_cast<uInt>(kept + got);
    more = got != 0;
    return result;
}

void MvGzipInStream::EndOfFile()
{
    const z_stream& z = m_inflater->stream;
    // Inside a member, or one byte into the next one's signature.
    const bool cut = !m_betweenMembers || (z.avail_in != 0 && z.next_in[0] == kSignature[0]);
    m_damaged = m_damaged || cut;
    m_cutShort = m_cutShort || cut;
    m_ended = true;
}

HRESULT MvGzipInStream::Decode(unsigned char* data, std::size_t size, std::size_t& produced)
{
    z_stream& z = m_inflater->stream;
    produced = 0;
    while (produced < size && !m_ended) {
        // A signature is looked at whole.
        if (z.avail_in < (m_betweenMembers ? sizeof kSignature : 1u)) {
            bool more = false;
            const HRESULT read = Refill(more);
            if (read != S_OK) {
                return read;
            }
            if (!more) {
                EndOfFile();
            }
            continue;
        }
        if (m_betweenMembers) {
            if (std::memcmp(z.next_in, kSignature, sizeof kSignature) != 0) {
                // Bytes after the last member: the data ends with it.
                m_ended = true;
                break;
            }
            m_betweenMembers = false;
        }
        z.next_out = data + produced;
        // avail_out is a zlib uInt, so a request larger than it can hold is clamped here, and the
        // loop fills the rest on later passes.
        z.avail_out = static_cast<uInt>(std::min<std::size_t>(size - produced, std::numeric_limits<uInt>::max()));
        const uInt room = z.avail_out;
        const int status = inflate(&z, Z_NO_FLUSH);
        produced += room - z.avail_out;
        if (status == Z_STREAM_END) {
            // The member's CRC-32 and size matched; another may follow.
            inflateReset(&z);
            m_betweenMembers = true;
        } else if (status == Z_MEM_ERROR) {
            return E_OUTOFMEMORY;
        } else if (status != Z_OK && status != Z_BUF_ERROR) {
            m_damaged = true;
            m_ended = true;
        }
    }
    m_decoded += produced;
    return S_OK;
}

HRESULT MvGzipInStream::SkipTo(UInt64 target)
{
    if (target < m_decoded) {
        const HRESULT rewound = Rewind();
        if (rewound != S_OK) {
            return rewound;
        }
    }
    // Sized to the gap but capped, so decoding to the end (target UInt64 max, as a seek from the
    // end does) uses 256 KiB at a time. A zero gap makes the vector empty and the loop does not
    // run.
    std::vector<unsigned char> skipped(static_cast<std::size_t>(std::min<UInt64>(target - m_decoded, kSkipBlock)));
    // Stops early at the data's end, leaving m_decoded below target. Read then sees that the two
    // counters differ and returns 0 bytes.
    while (m_decoded < target && !m_ended) {
        const auto want = static_cast<std::size_t>(std::min<UInt64>(target - m_decoded, skipped.size()));
        std::size_t produced = 0;
        const HRESULT decoded = Decode(skipped.data(), want, produced);
        if (decoded != S_OK) {
            return decoded;
        }
    }
    return S_OK;
}

HRESULT MvGzipInStream::Read(void* data, UInt32 size, UInt32* processedSize)
{
    return MvBoundaryGuard([&]() -> HRESULT {
        if (processedSize != nullptr) {
            *processedSize = 0;
        }
        // Either a Seek moved m_position, or an earlier skip stopped short at the data's end.
        if (m_position != m_decoded) {
            const HRESULT reached = SkipTo(m_position);
            if (reached != S_OK) {
                return reached;
            }
        }
        std::size_t produced = 0;
        // Past the data's end there is nothing.
        if (m_decoded == m_position) {
            const HRESULT decoded = Decode(static_cast<unsigned char*>(data), size, produced);
            if (decoded != S_OK) {
                return decoded;
            }
        }
        m_position += produced;
        if (processedSize != nullptr) {
            *processedSize = static_cast<UInt32>(produced);
        }
        return S_OK;
    });
}

HRESULT MvGzipInStream::Seek(Int64 offset, UInt32 seekOrigin, UInt64* newPosition)
{
    return MvBoundaryGuard([&]() -> HRESULT {
        if (seekOrigin == kMvSeekEnd && !m_size) {
            // Learnt once, by decoding on to the data's end.
            const HRESULT reached = SkipTo(std::numeric_limits<UInt64>::max());
            if (reached != S_OK) {
                return reached;
            }
            m_size = m_decoded;
        }
        return MvSeekPosition(offset, seekOrigin, m_position, m_size.value_or(0), m_position, newPosition);
    });
}

UInt64 MvGzipInStream::PackedCompleted() const
{
    // Compressed bytes consumed so far: bytes read from the file minus those still waiting in the
    // block. For example, 262144 bytes read with 1000 unconsumed gives 261144.
    return m_fileOffset - m_inflater->stream.avail_in;
}
