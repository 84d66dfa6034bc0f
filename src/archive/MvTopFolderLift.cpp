/*
 * Replaces destination with its single subfolder stem, but only when destination holds nothing
 * else and every symbolic link under stem, found by an nftw walk that does not follow links,
 * resolves by its text to somewhere inside stem without passing through another link. The swap is
 * two no-replace renames, destination aside and then aside/stem into destination's place, before
 * the emptied folder is removed.
 */
#include "MvTopFolderLift.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>

namespace {

// nftw hands its callback no state of the caller's; the walk runs on the
// calling thread alone, so its state is that thread's.
thread_local bool t_linksInside = true;
// Length of the top folder's path, so CheckEntry can cut each entry's path to the part below it.
thread_local std::size_t t_topLength = 0;

int CheckEntry(const char* path, const struct stat* status, int type, struct FTW* /*where*/)
{
    // Only symbolic links need checking; with FTW_PHYS nftw reports them as FTW_SL rather than
    // following them.
    if (type != FTW_SL || !S_ISLNK(status->st_mode)) {
        return 0;
    }
    char target[PATH_MAX];
    const ssize_t length = ::readlink(path, target, sizeof target);
    // A target that fills the buffer may be truncated, so it counts as leaving; a nonzero return
    // ends the walk.
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof target) {
        t_linksInside = false;
        return 1;
    }
    // Folders between the top folder and the link.
    const std::string below(path + t_topLength);
    int depth = 0;
    // Counts the slashes after the leading one, the link's folder depth below top: for top/a/b/l,
    // below is /a/b/l and depth is 2.
    for (std::size_t at = 1; at < below.size(); ++at) {
        depth += below[at] == '/' ? 1 : 0;
    }
    const std::string text(target, static_cast<std::size_t>(length));
    const std::string linkPath(path);
    const std::string folder = linkPath.substr(0, linkPath.rfind('/'));
    if (!MvTopFolderLift::TargetStaysBelow(text, depth) || MvTopFolderLift::PassesThroughLink(folder, text)) {
        t_linksInside = false;
        return 1;
    }
    return 0;
}

// A name beside destination that nothing has, for the moment of the swap.
std::string AsideName(const std::string& destination, unsigned attempt)
{
    return destination + ".morvel-lift-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
}

bool RenameNew(const std::string& from, const std::string& to)
{
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

}  // namespace

bool MvTopFolderLift::TargetStaysBelow(const std::string& target, int linkDepth)
{
    if (target.empty() || target[0] == '/') {
        return false;
    }
    int depth = linkDepth;
    std::size_t start = 0;
    // Walks every component, including an empty one after a trailing slash; e.g. from depth 1,
    // ../../x drops to 0, then -1, and is refused.
    while (start <= target.size()) {
        const std::size_t slash = std::min(target.find('/', start), target.size());
        const std::string component = target.substr(start, slash - start);
        if (component == "..") {
            if (--depth < 0) {
                return false;
            }
        } else if (!component.empty() && component != ".") {
            ++depth;
        }
        start = slash + 1;
    }
    return true;
}

bool MvTopFolderLift::PassesThroughLink(const std::string& folder, const std::string& target)
{
    std::string at = folder;
    std::size_t start = 0;
    while (start < target.size()) {
        const std::size_t slash = std::min(target.find('/', start), target.size());
        const std::string component = target.substr(start, slash - start);
        start = slash + 1;
        if (component.empty() || component == ".") {
            continue;
        }
        if (component == "..") {
            at.erase(at.rfind('/'));
            continue;
        }
        at += "/" + component;
        struct stat status;
        // The last component is not checked; only a link in the middle is followed before the rest
        // of the text applies.
        if (start < target.size() && ::lstat(at.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
            return true;
        }
    }
    return false;
}

bool MvTopFolderLift::OnlyEntryIsFolder(const std::string& destination, const std::string& stem)
{
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(destination.c_str()), &::closedir);
    if (!folder) {
        return false;
    }
    bool found = false;
    while (const dirent* entry = ::readdir(folder.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        if (name != stem) {
            return false;
        }
        found = true;
    }
    struct stat status;
    // lstat, so a symbolic link named stem is not taken for a folder.
    return found && ::lstat((destination + "/" + stem).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool MvTopFolderLift::LinksStayInside(const std::string& folder)
{
    t_linksInside = true;
    t_topLength = folder.size();
    // A failed link check makes nftw return the callback's 1, so the flag carries that verdict; a
    // negative return is a walk error.
    if (::nftw(folder.c_str(), &CheckEntry, 16, FTW_PHYS) < 0) {
        return false;
    }
    return t_linksInside;
}

bool MvTopFolderLift::Lift(const std::string& destination, const std::string& stem)
{
    // A stem with a slash or a dot name would not name one entry directly inside destination.
    if (stem.empty() || stem == "." || stem == ".." || stem.find('/') != std::string::npos) {
        return false;
    }
    const std::string top = destination + "/" + stem;
    if (!OnlyEntryIsFolder(destination, stem) || !LinksStayInside(top)) {
        return false;
    }
    // destination moves aside, its one folder takes its name, the emptied
    // folder goes; a failed step puts back what the one before did.
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::string aside = AsideName(destination, attempt);
        if (!RenameNew(destination, aside)) {
            // An aside name already in use moves on to the next attempt number, up to 100 tries.
            if (errno == EEXIST) {
                continue;
            }
            return false;
        }
        if (!RenameNew(aside + "/" + stem, destination)) {
            ::rename(aside.c_str(), destination.c_str());
            return false;
        }
        ::rmdir(aside.c_str());
        return true;
    }
    return false;
}
