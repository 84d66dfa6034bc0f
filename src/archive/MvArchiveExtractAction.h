// The extract callback handed to the library: creates each item's folders and
// output file below the destination and forwards everything else to the
// delegate. Item paths never leave the destination: empty, "." and ".."
// components are dropped, and no symbolic link is followed below the
// destination. Symbolic link items get a placeholder during the run and
// become links at its end, when they lead nowhere outside (MvDeferredLinks).
// The stored permission bits of files and folders apply under the umask
// (MvItemMode); owners never do.
//
// The run's verdict is the one 7z t would give: any damage the library reports,
// per item, outside any item or in the reader's flags after the extraction,
// fails the run even when the delegate lets it go on. A file that was there
// before is only replaced by a complete item (written beside it, renamed over
// it), and kept aside until the run is over; whatever the run created is
// removed again when it fails or is cancelled, and what it replaced put back.
//
// Several actions may extract shares of one archive at the same time, each on
// its own thread with its own reader, into one shared MvExtractedTree; the
// owner of that tree then sets the folder times or removes what was created,
// once all of them are done.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/MvComRef.h"
#include "engine/MvFileOutStream.h"
#include "engine/MvIUnknownImpl.h"
#include "engine/MvInterfaces.h"
#include "MvArchiveExtractActionDelegate.h"
#include "MvExtractedTree.h"
#include "MvItemMode.h"
#include "MvLinkTextStream.h"

class MvArchive;
class MvArchiveItem;

class MvArchiveExtractAction : public IArchiveExtractCallback,
                               public IArchiveExtractCallbackMessage,
                               public IArchiveExtractCallbackMessage2,
                               public ICryptoGetTextPassword,
                               public MvIUnknownImpl<MvArchiveExtractAction> {
public:
    // The destination as the file system's bytes, whatever they are.
    MvArchiveExtractAction(const MvArchive* archive, std::string destination,
                           MvArchiveExtractActionDelegate* delegate);
    // One share of an extraction into sharedTree, which outlives the action;
    // the tree's owner finishes or undoes the run.
    MvArchiveExtractAction(const MvArchive* archive, MvExtractedTree* sharedTree,
                           MvArchiveExtractActionDelegate* delegate);

    // Before Run: only these items, in ascending order (default: all).
    void SetItems(std::vector<UInt32> indices);
    // Before Run: the top-level folder (one component) that every item lies
    // in and that the destination stands for; it is left out of every path,
    // its own item becoming the destination.
    void SetLeadingFolder(std::string name) { m_leadingFolder = std::move(name); }

    // Creates the destination (and the folders above it) when missing, extracts
    // every item and returns S_OK only when all of it arrived intact.
    HRESULT Run();
    // After Run on a tree of its own: the links left out.
    std::vector<MvDeferredLinks::LeftOut> LeftOutLinks() const;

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
        // A symbolic link: its placeholder's record, and its data (the
        // target text) unless the reader tells the target as a property.
        bool isLink = false;
        MvDeferredLinks::Link link;
        MvComRef<MvLinkTextStream> linkText;
    };
    // The kept components below the destination: the leading folder left out.
    std::vector<std::string> DestinationComponents(std::string_view path) const;
    std::vector<std::string> DestinationComponents(const MvArchiveItem& item) const;
    void DropLeadingFolder(std::vector<std::string>& components) const;
    std::string JoinBelowDestination(const std::vector<std::string>& components, std::size_t count) const;
    // The steps of one item: its folders, then by kind.
    HRESULT BeginFolder(UInt32 index, const std::vector<std::string>& components);
    HRESULT BeginNonFolder(UInt32 index, const std::vector<std::string>& components, ISequentialOutStream** outStream);
    HRESULT BeginFile(const MvItemMode& mode, const std::string& target, ISequentialOutStream** outStream);
    HRESULT BeginSymbolicLink(UInt32 index, const std::vector<std::string>& components, ISequentialOutStream** outStream);
    // The item's modification time into the pending item.
    void ReadFileTime(UInt32 index);
    // The path a hard-link item points at; empty for any other item,
    // including a link that carries its data like a file.
    HRESULT ReadHardLink(UInt32 index, std::string& linkTarget) const;
    // The target a reader tells as a property; empty when it tells none.
    HRESULT ReadSymbolicLink(UInt32 index, std::string& linkTarget) const;
    HRESULT BeginHardLink(const std::string& linkTarget, const std::string& target);
    // Opens a file beside target under a name of its own; answers its path.
    HRESULT OpenBeside(const std::string& target, unsigned permissions, MvComRef<MvFileOutStream>& stream,
                       std::string& written);
    // The library's result for the current item as the run takes it.
    Int32 ItemResult(Int32 opRes) const;
    HRESULT CommitPending();
    // Puts the complete written file at its target, keeping aside what was there.
    HRESULT MoveIntoPlace(const std::string& written, const std::string& target);
    void DiscardPending();
    void NoteFailure(HRESULT failure);

    const MvArchive* m_archive;
    MvArchiveExtractActionDelegate* m_delegate;
    std::string m_destinationBytes;
    // Null when the tree is shared with other actions.
    std::unique_ptr<MvExtractedTree> m_ownTree;
    MvExtractedTree* m_tree;
    // Empty: every item.
    std::vector<UInt32> m_items;
    bool m_someItems = false;
    // Empty: every path is kept whole.
    std::string m_leadingFolder;
    // Everything below touches only the extracting thread's state.
    // Files this action completed, the only ones a hard link may point at
    // (archives with hard links are never shared out between readers); empty
    // for archives without any.
    std::unordered_set<std::string> m_completedFiles;
    PendingFile m_pending;
    bool m_hasPending = false;
    // The item of the last GetStream, whose result comes next.
    UInt32 m_currentItem = 0;
    bool m_hasCurrentItem = false;
    // The first failure seen (S_OK while none): decides the run's verdict.
    HRESULT m_failure = S_OK;
    // Numbers the temporary files of every action in the process, so that
    // actions writing into one folder at the same time pick different names
    // at once; atomic, since they run on threads of their own.
    static std::atomic<unsigned> s_temporaryCounter;
};
