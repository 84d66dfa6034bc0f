/*
 * Collects a symbolic link's target text across Write calls into one string, refusing any write
 * that would bring it to PATH_MAX bytes or more.
 */
#include "MvLinkTextStream.h"

#include <climits>
#include <cerrno>

#include "engine/MvBoundaryGuard.h"
#include "engine/MvResultCode.h"

HRESULT MvLinkTextStream::QueryInterface(const GUID& iid, void** out)
{
    return MvAnswerQuery(iid, out, {{IID_ISequentialOutStream, static_cast<ISequentialOutStream*>(this)}});
}

HRESULT MvLinkTextStream::Write(const void* data, UInt32 size, UInt32* processedSize)
{
    return MvBoundaryGuard([&]() -> HRESULT {
        if (processedSize != nullptr) {
            *processedSize = 0;
        }
        // With PATH_MAX 4096, a total of 4095 bytes is accepted and 4096 fails, with nothing
        // appended and processedSize left 0.
        if (m_text.size() + size >= PATH_MAX) {
            return MvResultCode::FromErrno(ENAMETOOLONG);
        }
        m_text.append(static_cast<const char*>(data), size);
        if (processedSize != nullptr) {
            *processedSize = size;
        }
        return S_OK;
    });
}
