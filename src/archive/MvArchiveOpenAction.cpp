#include "MvArchiveOpenAction.h"

#include <utility>

#include "../engine/MvArchiveEngine.h"
#include "../engine/MvFileBase.h"
#include "../engine/MvUtf8.h"
#include "MvArchive.h"

MvArchiveOpenAction::MvArchiveOpenAction(const std::wstring& path, MvArchiveOpenActionDelegate* delegate)
    : MvArchiveOpenAction(MvFileBase::ToFileSystemPath(path), delegate)
{
}

MvArchiveOpenAction::MvArchiveOpenAction(std::string path, MvArchiveOpenActionDelegate* delegate)
    : m_path(std::move(path)), m_delegate(delegate)
{
}

HRESULT MvArchiveOpenAction::Run()
{
    const MvArchiveFormat* format = nullptr;
    IInArchive* reader = nullptr;
    UInt64 archiveSize = 0;
    const HRESULT opened = MvArchiveEngine::Instance().OpenArchive(m_path, this, &format, &reader, &archiveSize);
    if (opened == S_OK) {
        m_archive = new MvArchive(mvutf8::ToWide(m_path), format, reader, archiveSize);
    }
    return opened;
}

HRESULT MvArchiveOpenAction::QueryInterface(const GUID& iid, void** out)
{
    if (MvIsEqualGuid(iid, IID_IArchiveOpenCallback)) {
        return MvHandOutInterface(static_cast<IArchiveOpenCallback*>(this), out);
    }
    if (MvIsEqualGuid(iid, IID_IArchiveOpenSetSubArchiveName)) {
        return MvHandOutInterface(static_cast<IArchiveOpenSetSubArchiveName*>(this), out);
    }
    if (MvIsEqualGuid(iid, IID_IProgress)) {
        // The open callback's first two methods serve as its progress interface.
        return MvHandOutInterface(static_cast<IArchiveOpenCallback*>(this), out);
    }
    if (MvIsEqualGuid(iid, IID_ICryptoGetTextPassword)) {
        return MvHandOutInterface(static_cast<ICryptoGetTextPassword*>(this), out);
    }
    if (MvIsEqualGuid(iid, IID_ICryptoGetTextPassword2)) {
        return MvHandOutInterface(static_cast<ICryptoGetTextPassword2*>(this), out);
    }
    return E_NOTIMPL;
}

HRESULT MvArchiveOpenAction::SetTotal(const UInt64* files, const UInt64* bytes)
{
    return m_delegate ? m_delegate->SetTotal(files, bytes) : S_OK;
}

HRESULT MvArchiveOpenAction::SetCompleted(const UInt64* files, const UInt64* bytes)
{
    return m_delegate ? m_delegate->SetCompleted(files, bytes) : S_OK;
}

HRESULT MvArchiveOpenAction::SetSubArchiveName(const wchar_t* name)
{
    return m_delegate ? m_delegate->SetSubArchiveName(name) : S_OK;
}

HRESULT MvArchiveOpenAction::CryptoGetTextPassword(BSTR* password)
{
    return m_delegate ? m_delegate->CryptoGetTextPassword(password) : S_OK;
}

HRESULT MvArchiveOpenAction::CryptoGetTextPassword2(Int32* passwordIsDefined, BSTR* password)
{
    return m_delegate ? m_delegate->CryptoGetTextPassword2(passwordIsDefined, password) : S_OK;
}
