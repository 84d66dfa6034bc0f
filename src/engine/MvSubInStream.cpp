/*
 * Presents the bytes of a base stream from start onward as a stream of its own. It keeps its own
 * position and translates every read and every seek from the end into the base stream's
 * coordinates.
 */
#include "MvSubInStream.h"

#include "MvSeekPosition.h"

MvSubInStream::MvSubInStream(IInStream* base, UInt64 start) : m_base(base), m_start(start) {}

HRESULT MvSubInStream::QueryInterface(const GUID& iid, void** out)
{
    return MvAnswerQuery(iid, out, {{IID_IInStream, static_cast<IInStream*>(this)}});
}

HRESULT MvSubInStream::Read(void* data, UInt32 size, UInt32* processedSize)
{
    UInt32 processed = 0;
    // Seeking the base before each read means this stream never relies on the base's own position.
    HRESULT result = m_base->Seek(static_cast<Int64>(m_start + m_position), kMvSeekSet, nullptr);
    if (result == S_OK) {
        result = m_base->Read(data, size, &processed);
    }
    // Advances only by the bytes actually read, including after a failed read.
    m_position += processed;
    if (processedSize != nullptr) {
        *processedSize = processed;
    }
    return result;
}

HRESULT MvSubInStream::Seek(Int64 offset, UInt32 seekOrigin, UInt64* newPosition)
{
    UInt64 end = 0;
    if (seekOrigin == kMvSeekEnd) {
        const HRESULT sought = m_base->Seek(0, kMvSeekEnd, &end);
        if (sought != S_OK) {
            return sought;
        }
    }
    // If the base is no longer than start, this stream counts as empty and a seek from the end
    // counts from 0. For example, a base end of 100 and a start of 40 give an end of 60.
    return MvSeekPosition(offset, seekOrigin, m_position, end > m_start ? end - m_start : 0, m_position,
                          newPosition);
}
