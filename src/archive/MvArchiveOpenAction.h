// The open callback handed to the library: every question goes to the delegate.
// One action serves one attempt; the caller of GetArchive takes the archive over.
#pragma once

#include <string>

#include "../engine/MvIUnknownImpl.h"
#include "../engine/MvInterfaces.h"
#include "MvArchiveOpenActionDelegate.h"

class MvArchive;

class MvArchiveOpenAction : public IArchiveOpenCallback,
                            public IArchiveOpenSetSubArchiveName,
                            public ICryptoGetTextPassword,
                            public ICryptoGetTextPassword2,
                            public MvIUnknownImpl<MvArchiveOpenAction> {
public:
    MvArchiveOpenAction(const std::wstring& path, MvArchiveOpenActionDelegate* delegate);
    // The path as the file system's bytes, whatever they are.
    MvArchiveOpenAction(std::string path, MvArchiveOpenActionDelegate* delegate);

    HRESULT Run();
    MvArchive* GetArchive() const { return m_archive; }

    MV_IUNKNOWN_FORWARDERS(MvArchiveOpenAction)

    HRESULT SetTotal(const UInt64* files, const UInt64* bytes) override;
    HRESULT SetCompleted(const UInt64* files, const UInt64* bytes) override;
    HRESULT SetSubArchiveName(const wchar_t* name) override;
    HRESULT CryptoGetTextPassword(BSTR* password) override;
    HRESULT CryptoGetTextPassword2(Int32* passwordIsDefined, BSTR* password) override;

private:
    std::string m_path;
    MvArchive* m_archive = nullptr;
    MvArchiveOpenActionDelegate* m_delegate;
};
