/*
 * Serves a fixed byte string as a seekable input stream. Read copies from the current position and
 * advances it. Seek moves the position through MvSeekPosition, with the string's length as the
 * end.
 */
#include "MvMemoryInStream.h"

#include "MvSeekPosition.h"

#include <algorithm>
#include <cstring>

MvMemoryInStream::MvMemoryInStream(std::string bytes) : m_bytes(std::move(bytes)) {}

HRESULT MvMemoryInStream::QueryInterface(const GUID& iid, void** out)
{
    return MvAnswerQuery(iid, out, {{IID_IInStream, static_cast<IInStream*>(this)}});
}

HRESULT MvMemoryInStream::Read(void* data, UInt32 size, UInt32* processedSize)
{
    // A seek may leave the position past the end; then left is 0 and Read returns S_OK with 0
    // bytes. With 10 bytes, position 8 and size 4, count is 2.
    const UInt64 left = m_position < m_bytes.size() ? m_bytes.size() - m_position : 0;
    const auto count = static_cast<UInt32>(std::min<UInt64>(size, left));
    if (count != 0) {
        std::memcpy(data, m_bytes.data() + m_position, count);
    }
    m_position += count;
    if (processedSize != nullptr) {
        *processedSize = count;
    }
    return S_OK;
}

HRESULT MvMemoryInStream::Seek(Int64 offset, UInt32 seekOrigin, UInt64* newPosition)
{
    return MvSeekPosition(offset, seekOrigin, m_position, m_bytes.size(), m_position, newPosition);
}
