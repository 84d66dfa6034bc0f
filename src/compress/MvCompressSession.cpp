#include "MvCompressSession.h"

#include "../engine/MvFileBase.h"
#include "../engine/MvFileOutStream.h"
#include "MvTemporaryArchiveFile.h"
#include "MvUpdateCallback.h"

MvCompressSession::MvCompressSession(const wchar_t* destination, Int32 itemCount,
                                     MvUpdateCallback* updateCallback)
    : m_destination(destination), m_itemCount(itemCount), m_updateCallback(updateCallback)
{
    if (m_updateCallback != nullptr) {
        m_updateCallback->AddRef();
    }
}

MvCompressSession::~MvCompressSession()
{
    if (m_updateCallback != nullptr) {
        m_updateCallback->Release();
    }
    if (m_handler != nullptr) {
        m_handler->Release();
    }
}

HRESULT MvCompressSession::Compress()
{
    if (m_handler == nullptr) {
        return E_FAIL;
    }
    ApplyProperties();
    MvTemporaryArchiveFile temporary(MvFileBase::ToFileSystemPath(m_destination));
    if (!temporary.IsCreated()) {
        return E_FAIL;
    }
    const HRESULT result = UpdateInto(temporary.Path());
    if (result != S_OK) {
        return result;
    }
    return temporary.Commit() ? S_OK : E_FAIL;
}

HRESULT MvCompressSession::UpdateInto(const std::string& path)
{
    const MvComRef<MvFileOutStream> stream(new MvFileOutStream(path.c_str()));
    return m_handler->UpdateItems(stream.Get(), static_cast<UInt32>(m_itemCount), m_updateCallback);
}

void MvCompressSession::SetEachProperty(
    std::initializer_list<std::pair<const wchar_t*, MvPropVariant>> settings) const
{
    void* found = nullptr;
    m_handler->QueryInterface(IID_ISetProperties, &found);
    const auto properties = MvComRef<ISetProperties>::Adopt(static_cast<ISetProperties*>(found));
    if (!properties) {
        return;
    }
    for (const auto& [name, value] : settings) {
        const wchar_t* const names[] = {name};
        properties->SetProperties(names, &value, 1);
    }
}
