#include "MvArchiveUpdate.h"

#include <utility>

#include "engine/MvFileOutStream.h"
#include "engine/MvResultCode.h"
#include "MvTemporaryArchiveFile.h"
#include "MvArchiveUpdateAction.h"

MvArchiveUpdate::MvArchiveUpdate(std::string destination, Int32 itemCount, MvArchiveUpdateAction* action)
    : m_destination(std::move(destination)), m_itemCount(itemCount), m_action(action)
{
}

MvArchiveUpdate::~MvArchiveUpdate() = default;

HRESULT MvArchiveUpdate::Run()
{
    if (!m_handler) {
        return E_FAIL;
    }
    ApplyProperties();
    MvTemporaryArchiveFile temporary(m_destination);
    if (!temporary.IsCreated()) {
        return temporary.CreationError();
    }
    const HRESULT result = UpdateInto(temporary);
    if (result != S_OK) {
        return result;
    }
    return temporary.Commit();
}

HRESULT MvArchiveUpdate::UpdateInto(const MvTemporaryArchiveFile& temporary)
{
    const int descriptor = temporary.DuplicateDescriptor();
    if (descriptor == -1) {
        return MvResultCode::FromLastError();
    }
    const MvComRef<MvFileOutStream> stream(MvFileOutStream::Adopting(descriptor, m_destination));
    return m_handler->UpdateItems(stream.Get(), static_cast<UInt32>(m_itemCount), m_action.Get());
}

