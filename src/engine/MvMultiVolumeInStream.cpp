/*
 * Joins volumes into one seekable stream. AddVolume measures each volume by seeking to its end and
 * records its start as the running total, so starts ascend. Read finds the volume holding the
 * position by binary search and reads only within that volume, so one read never crosses a
 * boundary and may return fewer bytes than asked. Seek only moves the shared position; each Read
 * seeks the volume itself.
 */
#include "MvMultiVolumeInStream.h"

#include "MvSeekPosition.h"

#include <algorithm>

namespace {
constexpr UInt32 kSeekSet = 0;
constexpr UInt32 kSeekCurrent = 1;
constexpr UInt32 kSeekEnd = 2;
}  // namespace

HRESULT MvMultiVolumeInStream::AddVolume(IInStream* volume)
{
    UInt64 size = 0;
    // A failed size probe leaves the volume out and the total unchanged.
    const HRESULT sought = volume->Seek(0, kSeekEnd, &size);
    if (sought != S_OK) {
        return sought;
    }
    // Adopt takes over the reference added here, so this stream keeps the volume alive while the
    // caller keeps its own reference.
    volume->AddRef();
    m_volumes.push_back(Volume{MvComRef<IInStream>::Adopt(volume), m_size, size});
    m_size += size;
    return S_OK;
}

HRESULT MvMultiVolumeInStream::QueryInterface(const GUID& iid, void** out)
{
    return MvAnswerQuery(iid, out, {{IID_IInStream, static_cast<IInStream*>(this)}});
}

HRESULT MvMultiVolumeInStream::Read(void* data, UInt32 size, UInt32* processedSize)
{
    if (processedSize != nullptr) {
        *processedSize = 0;
    }
    if (size == 0 || m_position >= m_size) {
        return S_OK;
    }
    // The volume holding the position: the last one that starts at or before it.
    const auto after = std::upper_bound(m_volumes.begin(), m_volumes.end(), m_position,
                                        [](UInt64 position, const Volume& v) { return position < v.start; });
    // after - 1 is valid: m_position < m_size needs at least one volume, and the first starts at
    // 0. An empty volume shares its start with the next one and is passed over.
    const Volume& volume = *(after - 1);
    const UInt64 offset = m_position - volume.start;
    // With volumes of 100 and 50 bytes and position 120, the second volume is chosen, offset is 20
    // and at most 30 bytes are read.
    const auto wanted = static_cast<UInt32>(std::min<UInt64>(size, volume.size - offset));
    HRESULT result = volume.stream->Seek(static_cast<Int64>(offset), kSeekSet, nullptr);
    UInt32 processed = 0;
    if (result == S_OK) {
        result = volume.stream->Read(data, wanted, &processed);
    }
    // The position advances by what was actually read, even when the read fails.
    m_position += processed;
    if (processedSize != nullptr) {
        *processedSize = processed;
    }
    return result;
}

HRESULT MvMultiVolumeInStream::Seek(Int64 offset, UInt32 seekOrigin, UInt64* newPosition)
{
    return MvSeekPosition(offset, seekOrigin, m_position, m_size, m_position, newPosition);
}
