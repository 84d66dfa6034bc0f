// The extract callback handed to the library: creates each item's folders and
// output file below the destination and forwards everything else to the
// delegate. Item paths never leave the destination: empty, "." and ".."
// components are dropped, no symbolic link is created, and none is followed
// below the destination.
//
// The run's verdict is the one 7z t would give: any damage the library reports,
// per item, outside any item or in the reader's flags after the extraction,
// fails the run even when the delegate lets it go on. A file that was there
// before is only replaced by a complete item (written beside it, renamed over
// it); whatever the run created is removed again when it fails or is cancelled.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "../engine/MvComRef.h"
#include "../engine/MvFileOutStream.h"
#include "../engine/MvIUnknownImpl.h"
#include "../engine/MvInterfaces.h"
#include "MvArchiveExtractActionDelegate.h"
#include "MvCreatedPaths.h"

class MvArchive;
class MvArchiveItem;

class MvArchiveExtractAction : public IArchiveExtractCallback,
                               public IArchiveExtractCallbackMessage,
                               public IArchiveExtractCallbackMessage2,
                               public ICryptoGetTextPassword,
                               public MvIUnknownImpl<MvArchiveExtractAction> {
public:
    MvArchiveExtractAction(const MvArchive* archive, const std::wstring& destination,
                           MvArchiveExtractActionDelegate* delegate);
    // The destination as the file system's bytes, whatever they are.
    MvArchiveExtractAction(const MvArchive* archive, std::string destination,
                           MvArchiveExtractActionDelegate* delegate);

    // Creates the destination (and the folders above it) when missing, extracts
    // every item and returns S_OK only when all of it arrived intact.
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
    // The same rule for any path text (a hard link's target, say).
    static std::vector<std::string> TargetComponents(std::string_view path);

private:
    // The file item being written: its output is complete only when the
    // library reports a good result for it.
    struct PendingFile {
        MvComRef<MvFileOutStream> stream;  // null for a hard link
        std::string target;                // where the item ends up
        std::string written;               // target itself, or a temporary beside it
        bool hasTime = false;
        FILETIME modified{};
    };
    struct FolderTime {
        std::string path;
        FILETIME modified;
    };

    // S_OK, or the errno of the folder that could not be made as a result code.
    HRESULT EnsureDestination();
    // Creates the first count components below the destination as folders.
    HRESULT EnsureFolders(const std::vector<std::string>& components, std::size_t count);
    std::string JoinBelowDestination(const std::vector<std::string>& components, std::size_t count) const;
    HRESULT BeginFile(UInt32 index, const std::string& target, ISequentialOutStream** outStream);
    bool HasData(UInt32 index) const;
    HRESULT BeginHardLink(const std::string& linkTarget, const std::string& target);
    // Opens a file beside target under a name of its own; answers its path.
    HRESULT OpenBeside(const std::string& target, unsigned permissions, MvComRef<MvFileOutStream>& stream,
                       std::string& written);
    HRESULT CommitPending();
    void DiscardPending();
    void NoteFailure(HRESULT failure);
    void ApplyFolderTimes() const;

    const MvArchive* m_archive;
    MvArchiveExtractActionDelegate* m_delegate;
    std::string m_destinationBytes;
    bool m_destinationReady = false;
    // Everything below touches only the extracting thread's state.
    // Folders below the destination known to be real folders in this run.
    std::unordered_set<std::string> m_knownFolders;
    // Files this run completed, the only ones a hard link may point at.
    std::unordered_set<std::string> m_completedFiles;
    std::vector<FolderTime> m_folderTimes;
    MvCreatedPaths m_created;
    PendingFile m_pending;
    bool m_hasPending = false;
    // The first failure seen (S_OK while none): decides the run's verdict.
    HRESULT m_failure = S_OK;
    unsigned m_temporaryCounter = 0;
};
