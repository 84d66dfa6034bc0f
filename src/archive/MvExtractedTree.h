// What one extraction has made below its destination so far, shared by every
// reader that extracts into it, on threads of their own or alone: the folders
// known to be real folders (made by the run or found there), what the run
// created, so that a failed run removes exactly that, the files that were
// there before and that items replaced, kept aside until the run is over, and
// what waits for the end: symbolic links (see MvDeferredLinks), then the times
// and modes of folder items, set only once every file is in place (a
// read-only folder must not stop its own contents being written).
//
// Folders are made under the lock, so that a folder is always recorded before
// anything another reader creates inside it: the record is then undone newest
// first without a folder being left behind because its content went later.
#pragma once

#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include <sys/types.h>

#include <unordered_map>

#include "engine/MvComTypes.h"
#include "MvCreatedPaths.h"
#include "MvDeferredLinks.h"
#include "MvKeptFiles.h"

class MvExtractedTree {
public:
    explicit MvExtractedTree(std::string destination);
    MvExtractedTree(const MvExtractedTree&) = delete;
    MvExtractedTree& operator=(const MvExtractedTree&) = delete;

    const std::string& Destination() const { return m_destination; }

    // Makes the destination and the folders above it when missing: S_OK, or
    // the errno of the folder that could not be made as a result code.
    HRESULT EnsureDestination();
    // Makes the first count components below the destination as folders; a
    // folder that is already there is fine, anything else in the way is not.
    HRESULT EnsureFolders(const std::vector<std::string>& components, std::size_t count);
    // A file this run created (not one it replaced).
    void AddFile(const std::string& path);
    // The time a folder item gets once the run has succeeded.
    void AddFolderTime(const std::string& path, FILETIME modified);
    // The stored permission bits of a folder item (components below the
    // destination), applied under the process's umask once the run has
    // succeeded, to a folder this run made: one that was there keeps its own.
    void AddFolderMode(const std::vector<std::string>& components, mode_t permissions);
    // A symbolic link item whose placeholder is in place.
    void AddLink(MvDeferredLinks::Link link);
    // Keeps what is at path aside before an item is renamed over it.
    [[nodiscard]] HRESULT KeepAside(const std::string& path);

    // After a successful run, when no reader writes any more: makes the links,
    // drops the kept files, sets folder times and modes. A link that cannot be
    // made fails it; the caller then calls RemoveAll.
    [[nodiscard]] HRESULT Finish();
    // After a failed run, when no reader writes any more: puts back what items
    // replaced and removes what the run created.
    void RemoveAll();
    // After Finish: the links left out because they lead outside the
    // destination (or onto a folder), in the archive's order.
    const std::vector<MvDeferredLinks::LeftOut>& LeftOutLinks() const { return m_leftOutLinks; }

    // A modification time as utimensat and futimens take it, the access time
    // left as it is.
    static void FillTimes(FILETIME modified, timespec (&times)[2]);

private:
    struct FolderTime {
        std::string path;
        FILETIME modified;
    };
    struct FolderMode {
        std::vector<std::string> components;
        mode_t permissions;
    };

    HRESULT EnsureDestinationLocked();
    void ApplyFolderTimes();
    void ApplyFolderModes();

    const std::string m_destination;
    // Guards every member below, and the folder creation itself (see above).
    std::mutex m_lock;
    bool m_destinationReady = false;
    // Folders below the destination known to be real folders in this run,
    // each with whether the run made it.
    std::unordered_map<std::string, bool> m_knownFolders;
    MvCreatedPaths m_created;
    MvKeptFiles m_kept;
    MvDeferredLinks m_links;
    std::vector<MvDeferredLinks::LeftOut> m_leftOutLinks;
    std::vector<FolderTime> m_folderTimes;
    std::vector<FolderMode> m_folderModes;
};
