/*
 * Replays a prefix already read from a one-pass stream, then passes reads on to that stream.
 * ReadPrefix pulls the bytes to look at, and the constructed stream serves them first. A single
 * read never mixes the two sources.
 */
#include "MvPrefixedInStream.h"

#include <algorithm>
#include <cstring>

MvPrefixedInStream::MvPrefixedInStream(std::string prefix, ISequentialInStream* rest)
    : m_prefix(std::move(prefix)), m_rest(rest)
{
}

std::string MvPrefixedInStream::ReadPrefix(ISequentialInStream* stream, std::size_t limit, HRESULT& result)
{
    std::string bytes(limit, '\0');
    std::size_t filled = 0;
    result = S_OK;
    while (filled < limit) {
        UInt32 processed = 0;
        result = stream->Read(&bytes[filled], static_cast<UInt32>(limit - filled), &processed);
        filled += processed;
        // Stops at the first error or zero-byte read (end of stream); bytes received before an
        // error are kept.
        if (result != S_OK || processed == 0) {
            break;
        }
    }
    // Trims the buffer to what arrived: with limit 64 and a 20-byte stream, 20 bytes are returned.
    bytes.resize(filled);
    return bytes;
}

HRESULT MvPrefixedInStream::QueryInterface(const GUID& iid, void** out)
{
    return MvAnswerQuery(iid, out, {{IID_ISequentialInStream, static_cast<ISequentialInStream*>(this)}});
}

HRESULT MvPrefixedInStream::Read(void* data, UInt32 size, UInt32* processedSize)
{
    // While prefix bytes remain, a read returns only prefix bytes, even if fewer than asked; the
    // next read goes to the rest.
    if (m_position < m_prefix.size()) {
        const auto count = static_cast<UInt32>(std::min<std::size_t>(size, m_prefix.size() - m_position));
        std::memcpy(data, m_prefix.data() + m_position, count);
        m_position += count;
        if (processedSize != nullptr) {
            *processedSize = count;
        }
        return S_OK;
    }
    return m_rest->Read(data, size, processedSize);
}
