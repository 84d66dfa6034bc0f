// The extract callback handed to the library: creates each item's folders and
// output file below the destination and forwards everything else to the
// delegate. Item paths never leave the destination: empty, "." and ".."
// components are dropped, no symbolic link is created, and none is followed
// below the destination.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "../engine/MvIUnknownImpl.h"
#include "../engine/MvInterfaces.h"
#include "MvArchiveExtractActionDelegate.h"

class MvArchive;
class MvArchiveItem;

class MvArchiveExtractAction : public IArchiveExtractCallback,
                               public IArchiveExtractCallbackMessage,
                               public ICryptoGetTextPassword,
                               public MvIUnknownImpl<MvArchiveExtractAction> {
public:
    MvArchiveExtractAction(const MvArchive* archive, const std::wstring& destination,
                           MvArchiveExtractActionDelegate* delegate);

    HRESULT Run();

    MV_IUNKNOWN_FORWARDERS(MvArchiveExtractAction)

    HRESULT SetTotal(UInt64 total) override;
    HRESULT SetCompleted(const UInt64* completeValue) override;
    HRESULT GetStream(UInt32 index, ISequentialOutStream** outStream, Int32 askExtractMode) override;
    HRESULT PrepareOperation(Int32 askExtractMode) override;
    HRESULT SetOperationResult(Int32 opRes) override;
    HRESULT ReportExtractResult(UInt32 indexType, UInt32 index, Int32 opRes) override;
    HRESULT CryptoGetTextPassword(BSTR* password) override;

    // The kept components of an item's path, in file-system form.
    static std::vector<std::string> TargetComponents(const MvArchiveItem& item);

private:
    bool EnsureDestination();
    // Creates the first count components below the destination as folders.
    bool EnsureFolders(const std::vector<std::string>& components, std::size_t count);
    std::string JoinBelowDestination(const std::vector<std::string>& components, std::size_t count) const;

    const MvArchive* m_archive;
    std::wstring m_destination;
    MvArchiveExtractActionDelegate* m_delegate;
    std::string m_destinationBytes;
    bool m_destinationReady = false;
    // Folders below the destination known to be real folders in this run; only
    // the extracting thread touches it.
    std::unordered_set<std::string> m_knownFolders;
};
