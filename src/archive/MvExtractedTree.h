// What one extraction has made below its destination so far, shared by every
// reader that extracts into it, on threads of their own or alone: the folders
// known to be real folders (made by the run or found there), what the run
// created, so that a failed run removes exactly that, and the times of folder
// items, set only once every file is in place.
//
// Folders are made under the lock, so that a folder is always recorded before
// anything another reader creates inside it: the record is then undone newest
// first without a folder being left behind because its content went later.
#pragma once

#include <ctime>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/MvComTypes.h"
#include "MvCreatedPaths.h"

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
    // An item that did not arrive intact, by its name in the archive; its
    // output is already gone.
    void AddDamagedItem(std::string name);
    // The damaged items' names, sorted, each once.
    std::vector<std::string> DamagedItems();
    // The time a folder item gets once the run has succeeded.
    void AddFolderTime(const std::string& path, FILETIME modified);

    // After a successful run, or one whose intact items are kept, when no
    // reader writes any more.
    void ApplyFolderTimes();
    // After a failed run, when no reader writes any more.
    void RemoveAll();

    // A modification time as utimensat and futimens take it, the access time
    // left as it is.
    static void FillTimes(FILETIME modified, timespec (&times)[2]);

private:
    struct FolderTime {
        std::string path;
        FILETIME modified;
    };

    HRESULT EnsureDestinationLocked();

    const std::string m_destination;
    // Guards every member below, and the folder creation itself (see above).
    std::mutex m_lock;
    bool m_destinationReady = false;
    // Folders below the destination known to be real folders in this run.
    std::unordered_set<std::string> m_knownFolders;
    MvCreatedPaths m_created;
    std::vector<FolderTime> m_folderTimes;
    std::vector<std::string> m_damagedItems;
};
