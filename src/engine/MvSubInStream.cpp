#include "MvSubInStream.h"

namespace {
constexpr UInt32 kSeekSet = 0;
constexpr UInt32 kSeekCurrent = 1;
constexpr UInt32 kSeekEnd = 2;
}  // namespace

MvSubInStream::MvSubInStream(IInStream* base, UInt64 start) : m_base(base), m_start(start) {}

HRESULT MvSubInStream::QueryInterface(const GUID& iid, void** out)
{
    return MvAnswerQuery(iid, out, {{IID_IInStream, static_cast<IInStream*>(this)}});
}

HRESULT MvSubInStream::Read(void* data, UInt32 size, UInt32* processedSize)
{
    UInt32 processed = 0;
    HRESULT result = m_base->Seek(static_cast<Int64>(m_start + m_position), kSeekSet, nullptr);
    if (result == S_OK) {
        result = m_base->Read(data, size, &processed);
    }
    m_position += processed;
    if (processedSize != nullptr) {
        *processedSize = processed;
    }
    return result;
}

HRESULT MvSubInStream::Seek(Int64 offset, UInt32 seekOrigin, UInt64* newPosition)
{
    Int64 base = 0;
    if (seekOrigin == kSeekCurrent) {
        base = static_cast<Int64>(m_position);
    } else if (seekOrigin == kSeekEnd) {
        UInt64 end = 0;
        const HRESULT sought = m_base->Seek(0, kSeekEnd, &end);
        if (sought != S_OK) {
            return sought;
        }
        base = end > m_start ? static_cast<Int64>(end - m_start) : 0;
    } else if (seekOrigin != kSeekSet) {
        return E_FAIL;
    }
    if (offset < 0 && -offset > base) {
        return E_FAIL;
    }
    m_position = static_cast<UInt64>(base + offset);
    if (newPosition != nullptr) {
        *newPosition = m_position;
    }
    return S_OK;
}
