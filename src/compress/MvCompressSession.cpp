#include "MvCompressSession.h"

#include "engine/MvFileBase.h"
#include "engine/MvFileOutStream.h"
#include "engine/MvResultCode.h"
#include "MvTemporaryArchiveFile.h"
#include "MvUpdateCallback.h"

MvCompressSession::MvCompressSession(const wchar_t* destination, Int32 itemCount,
                                     MvUpdateCallback* updateCallback)
    : m_destination(destination),
      m_itemCount(itemCount),
      m_updateCallback(updateCallback),
      m_destinationBytes(MvFileBase::ToFileSystemPath(m_destination))
{
}

MvCompressSession::~MvCompressSession() = default;

HRESULT MvCompressSession::Compress()
{
    if (!m_handler) {
        return E_FAIL;
    }
    ApplyProperties();
    MvTemporaryArchiveFile temporary(m_destinationBytes);
    if (!temporary.IsCreated()) {
        return temporary.CreationError();
    }
    const HRESULT result = UpdateInto(temporary);
    if (result != S_OK) {
        return result;
    }
    return temporary.Commit();
}

HRESULT MvCompressSession::UpdateInto(const MvTemporaryArchiveFile& temporary)
{
    const int descriptor = temporary.DuplicateDescriptor();
    if (descriptor == -1) {
        return MvResultCode::FromLastError();
    }
    const MvComRef<MvFileOutStream> stream(MvFileOutStream::Adopting(descriptor, m_destinationBytes));
    return m_handler->UpdateItems(stream.Get(), static_cast<UInt32>(m_itemCount), m_updateCallback.Get());
}

