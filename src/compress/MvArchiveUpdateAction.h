// The object the library calls back while it writes a new archive:
// every item is new, its name, folder flag, size and times come from the
// collection, its data from a file stream on its source, and the library's
// byte progress goes to the delegate as a percentage. Each item carries its
// Unix mode in the attributes, as 7z a writes it on Linux, so that unzip,
// bsdtar and 7z x restore the permissions. The password, when one is set, is
// offered to the writer, which then encrypts.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "engine/MvIUnknownImpl.h"
#include "engine/MvInterfaces.h"

class MvFileItemCollection;
class MvArchiveUpdateActionDelegate;

class MvArchiveUpdateAction : public IArchiveUpdateCallback,
                              public ICryptoGetTextPassword,
                              public ICryptoGetTextPassword2,
                              public ICompressProgressInfo,
                              public MvIUnknownImpl<MvArchiveUpdateAction> {
public:
    // Neither pointer is owned; delegate may be null (progress then goes nowhere).
    MvArchiveUpdateAction(const MvFileItemCollection* collection, MvArchiveUpdateActionDelegate* delegate);

    MV_IUNKNOWN_FORWARDERS(MvArchiveUpdateAction)

    HRESULT SetTotal(UInt64 total) override;
    HRESULT SetCompleted(const UInt64* completeValue) override;
    HRESULT GetUpdateItemInfo(UInt32 index, Int32* newData, Int32* newProps, UInt32* indexInArchive) override;
    HRESULT GetProperty(UInt32 index, PROPID propID, PROPVARIANT* value) override;
    HRESULT GetStream(UInt32 index, ISequentialInStream** inStream) override;
    HRESULT SetOperationResult(Int32 operationResult) override;
    HRESULT CryptoGetTextPassword(BSTR* password) override;
    HRESULT CryptoGetTextPassword2(Int32* passwordIsDefined, BSTR* password) override;

    // Before the update: the password (UTF-8) that encrypts; empty: none.
    void SetPassword(std::string password) { m_password = std::move(password); }

    // The attribute word of an item with this st_mode: the Unix extension
    // flag, the mode in the upper half, and the folder and read-only flags
    // that readers on Windows look at.
    static UInt32 AttributesOf(std::uint32_t mode);

    // After a source could not be read: its path and why (empty while none).
    const std::string& FailedPath() const { return m_failedPath; }
    const std::string& FailureReason() const { return m_failureReason; }
    HRESULT SetRatioInfo(const UInt64* inSize, const UInt64* outSize) override;

    // completed * 100 / total in single precision, as the progress gauge shows it; 0 for a total of 0.
    static double Percentage(UInt64 completed, UInt64 total);

private:
    HRESULT FillProperty(Int32 index, PROPID propID, PROPVARIANT* value) const;
    bool IsValidIndex(UInt32 index) const;

    HRESULT OpenSource(const std::string& path, ISequentialInStream** inStream);
    HRESULT FailSource(const std::string& path, const std::string& reason, HRESULT result);

    const MvFileItemCollection* m_collection;
    MvArchiveUpdateActionDelegate* m_delegate;
    // Only the thread running the library's update reads and writes these.
    UInt64 m_total = 0;
    std::string m_failedPath;
    std::string m_failureReason;
    std::string m_password;
};
