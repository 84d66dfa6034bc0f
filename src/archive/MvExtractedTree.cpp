#include "MvExtractedTree.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "MvItemMode.h"
#include "MvNoFollowFolder.h"

namespace {

// 100-nanosecond intervals between 1601-01-01 and 1970-01-01.
constexpr UInt64 kUnixEpochInFileTime = 116444736000000000ull;

bool IsRealFolder(const std::string& path)
{
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

timespec ToTimespec(FILETIME time)
{
    const UInt64 ticks = (static_cast<UInt64>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    const auto sinceEpoch = static_cast<Int64>(ticks) - static_cast<Int64>(kUnixEpochInFileTime);
    Int64 seconds = sinceEpoch / 10000000;
    Int64 remainder = sinceEpoch % 10000000;
    if (remainder < 0) {
        remainder += 10000000;
        --seconds;
    }
    timespec value{};
    value.tv_sec = static_cast<time_t>(seconds);
    value.tv_nsec = static_cast<long>(remainder * 100);
    return value;
}

}  // namespace

MvExtractedTree::MvExtractedTree(std::string destination) : m_destination(std::move(destination)) {}

HRESULT MvExtractedTree::EnsureDestination()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return EnsureDestinationLocked();
}

HRESULT MvExtractedTree::EnsureDestinationLocked()
{
    if (m_destinationReady) {
        return S_OK;
    }
    if (m_destination.empty()) {
        return MvResultFromErrno(ENOENT);
    }
    // The destination and the folders above it are the caller's choice, so
    // links among them are followed as the caller meant them. Each folder made
    // here is recorded: a failed run leaves no destination it had to create.
    std::size_t end = 0;
    while (end != std::string::npos) {
        end = m_destination.find('/', end + 1);
        const std::string prefix = m_destination.substr(0, end);
        if (::mkdir(prefix.c_str(), 0777) == 0) {
            m_created.AddFolder(prefix);
            continue;
        }
        const int error = errno;
        struct stat status;
        if (::stat(prefix.c_str(), &status) != 0) {
            return MvResultFromErrno(error);
        }
        if (!S_ISDIR(status.st_mode)) {
            return MvResultFromErrno(ENOTDIR);
        }
    }
    m_destinationReady = true;
    return S_OK;
}

HRESULT MvExtractedTree::EnsureFolders(const std::vector<std::string>& components, std::size_t count)
{
    std::lock_guard<std::mutex> lock(m_lock);
    const HRESULT ready = EnsureDestinationLocked();
    if (ready != S_OK) {
        return ready;
    }
    std::string path = m_destination;
    for (std::size_t i = 0; i < count; ++i) {
        path += '/';
        path += components[i];
        if (m_knownFolders.count(path) != 0) {
            continue;
        }
        bool made = false;
        if (::mkdir(path.c_str(), 0777) == 0) {
            m_created.AddFolder(path);
            made = true;
        } else if (errno != EEXIST) {
            return MvResultFromErrno(errno);
        } else if (!IsRealFolder(path)) {
            // A file, a link's placeholder or a symbolic link in the way:
            // never written through.
            return MvResultFromErrno(ENOTDIR);
        }
        m_knownFolders.emplace(path, made);
    }
    return S_OK;
}

void MvExtractedTree::AddFile(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_created.AddFile(path);
}

void MvExtractedTree::AddFolderTime(const std::string& path, FILETIME modified)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_folderTimes.push_back({path, modified});
}

void MvExtractedTree::AddFolderMode(const std::vector<std::string>& components, mode_t permissions)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_folderModes.push_back({components, permissions});
}

void MvExtractedTree::AddLink(MvDeferredLinks::Link link)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_links.Add(std::move(link));
}

HRESULT MvExtractedTree::KeepAside(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_kept.Keep(path);
}

HRESULT MvExtractedTree::Finish()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_leftOutLinks.clear();
    const HRESULT linked = m_links.CreateAll(m_destination, m_kept, m_leftOutLinks);
    if (linked != S_OK) {
        return linked;
    }
    // Before the times: each entry made or removed touches its folder.
    m_kept.DropAll();
    ApplyFolderTimes();
    // Last, deepest first: a folder without search or write permission must
    // not stop anything below it.
    ApplyFolderModes();
    return S_OK;
}

void MvExtractedTree::ApplyFolderModes()
{
    if (m_folderModes.empty()) {
        return;
    }
    const mode_t mask = MvItemMode::ProcessUmask();
    std::stable_sort(m_folderModes.begin(), m_folderModes.end(), [](const FolderMode& a, const FolderMode& b) {
        return a.components.size() > b.components.size();
    });
    for (const FolderMode& folder : m_folderModes) {
        std::string path = m_destination;
        for (const std::string& component : folder.components) {
            path += '/';
            path += component;
        }
        const auto known = m_knownFolders.find(path);
        if (known == m_knownFolders.end() || !known->second) {
            continue;
        }
        const MvNoFollowFolder opened(m_destination, folder.components, folder.components.size());
        // A folder that will not open is left with the mode it was made with.
        if (opened.IsOpen()) {
            ::fchmod(opened.Descriptor(), folder.permissions & ~mask);
        }
    }
    m_folderModes.clear();
}

void MvExtractedTree::ApplyFolderTimes()
{
    // After every file is in place, since each new entry touches its folder.
    for (const FolderTime& folder : m_folderTimes) {
        timespec times[2];
        FillTimes(folder.modified, times);
        ::utimensat(AT_FDCWD, folder.path.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
}

void MvExtractedTree::FillTimes(FILETIME modified, timespec (&times)[2])
{
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = ToTimespec(modified);
}

void MvExtractedTree::RemoveAll()
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Put back first: a path the run created and then replaced gets the
    // run's first file back, which the removal then takes away.
    m_kept.RestoreAll();
    m_created.RemoveAll();
    m_knownFolders.clear();
    m_folderTimes.clear();
    m_folderModes.clear();
    m_links = MvDeferredLinks();
    m_destinationReady = false;
}
