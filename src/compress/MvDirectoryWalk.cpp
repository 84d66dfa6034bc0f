/*
 * Walks a folder tree by descriptors. Run opens the root, WalkFolder reads one open folder and
 * hands each entry to VisitEntry, and VisitEntry calls the visitor and then recurses into real
 * folders through openat. Paths are built by appending names to the root, and each status call is
 * made relative to the parent's open descriptor. The first result other than S_OK, whether the
 * visitor's or a listing failure, ends the whole walk and is passed up unchanged.
 */
#include "MvDirectoryWalk.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <utility>

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

bool IsDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Whether an entry is a real folder, never a link to one: the listing's type
// when the file system gives it, else a status call that does not follow links.
bool IsRealFolder(int folderDescriptor, const char* name, unsigned char type)
{
    if (type != DT_UNKNOWN) {
        return type == DT_DIR;
    }
    struct stat status;
    return ::fstatat(folderDescriptor, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

MvDirectoryWalk::MvDirectoryWalk(Visitor visitor) : m_visitor(std::move(visitor))
{
}

HRESULT MvDirectoryWalk::Run(const std::string& root)
{
    const int descriptor = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor == -1) {
        return ListingFailed(root, errno);
    }
    return WalkFolder(descriptor, root, std::string());
}

HRESULT MvDirectoryWalk::WalkFolder(int folderDescriptor, const std::string& path, const std::string& relative)
{
    DirHandle dir(::fdopendir(folderDescriptor));
    if (!dir) {
        // errno is saved before close can overwrite it; the descriptor is closed by hand because
        // fdopendir failed, so DirHandle owns nothing.
        const int error = errno;
        ::close(folderDescriptor);
        return ListingFailed(path, error);
    }
    // The DIR's own descriptor is the base for every fstatat and openat below.
    const int descriptor = ::dirfd(dir.get());
    for (;;) {
        // readdir returns null both at the end and on error; only errno, cleared beforehand, tells
        // the two apart.
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (entry == nullptr) {
            return errno == 0 ? S_OK : ListingFailed(path, errno);
        }
        if (IsDotOrDotDot(entry->d_name)) {
            continue;
        }
        const HRESULT visited = VisitEntry(descriptor, path, relative, entry->d_name, entry->d_type);
        if (visited != S_OK) {
            return visited;
        }
    }
}

HRESULT MvDirectoryWalk::VisitEntry(int folderDescriptor, const std::string& path, const std::string& relative,
                                    const char* name, unsigned char type)
{
    const std::string entryPath = path + "/" + name;
    // Example: entry "a" at the root gives relative "a", and "b" inside it gives "a/b".
    const std::string entryRelative = relative.empty() ? std::string(name) : relative + "/" + name;
    struct stat status;
    // Without KeepLinks the status follows links, so a dangling link yields no status and its
    // errno goes to the visitor instead.
    const bool hasStatus =
        ::fstatat(folderDescriptor, name, &status, m_keepLinks ? AT_SYMLINK_NOFOLLOW : 0) == 0;
    const HRESULT visited = m_visitor(entryPath, entryRelative, hasStatus ? &status : nullptr, hasStatus ? 0 : errno);
    // The visitor sees a folder before its contents, and a result other than S_OK also stops the
    // walk from descending into it.
    if (visited != S_OK || !IsRealFolder(folderDescriptor, name, type)) {
        return visited;
    }
    // O_NOFOLLOW: a folder swapped for a link since it was listed is not entered.
    const int child = ::openat(folderDescriptor, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (child == -1) {
        return ListingFailed(entryPath, errno);
    }
    return WalkFolder(child, entryPath, entryRelative);
}

// kListingFailed equals E_FAIL, so ListingHasFailed is what tells this case apart from a visitor
// returning E_FAIL itself.
HRESULT MvDirectoryWalk::ListingFailed(const std::string& path, int error)
{
    m_listingFailed = true;
    m_failedPath = path;
    m_failedError = error;
    return kListingFailed;
}
