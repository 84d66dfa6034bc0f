/*
 * Fills an item's type, mode, size and times from a status. Refresh follows links and accepts only
 * folders and regular files. RefreshKeepingLink turns a symbolic link into a link item holding
 * readlink's text and passes anything else on to Refresh. Each method either uses a status it is
 * given or reads one itself, and every refusal returns before any field is written.
 */
#include "MvFileItem.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <utility>
#include <vector>

MvFileItem::MvFileItem(std::string path, std::string archiveName)
    : m_path(std::move(path)), m_archiveName(std::move(archiveName))
{
}

bool MvFileItem::Refresh(std::string& failure)
{
    struct stat status;
    if (::stat(m_path.c_str(), &status) != 0) {
        failure = std::strerror(errno);
        return false;
    }
    return Refresh(status, failure);
}

bool MvFileItem::Refresh(const struct stat& status, std::string& failure)
{
    const bool isDirectory = S_ISDIR(status.st_mode);
    if (!isDirectory && !S_ISREG(status.st_mode)) {
        failure = "neither a folder nor a regular file";
        return false;
    }
    m_isDirectory = isDirectory;
    m_mode = static_cast<std::uint32_t>(status.st_mode);
    m_linkTarget.clear();
    // Folders get size 0; the times keep only whole seconds, dropping the nanoseconds of st_ctim,
    // st_mtim and st_atim.
    m_size = isDirectory ? 0 : static_cast<UInt64>(status.st_size);
    m_ctime = static_cast<std::int64_t>(status.st_ctim.tv_sec);
    m_mtime = static_cast<std::int64_t>(status.st_mtim.tv_sec);
    m_atime = static_cast<std::int64_t>(status.st_atim.tv_sec);
    return true;
}

bool MvFileItem::RefreshKeepingLink(std::string& failure)
{
    struct stat status;
    if (::lstat(m_path.c_str(), &status) != 0) {
        failure = std::strerror(errno);
        return false;
    }
    return RefreshKeepingLink(status, failure);
}

bool MvFileItem::RefreshKeepingLink(const struct stat& status, std::string& failure)
{
    if (!S_ISLNK(status.st_mode)) {
        return Refresh(status, failure);
    }
    // The size lstat gives is the target's length, unless the file system
    // (procfs, say) reports 0: then a page is the most a target takes.
    std::vector<char> target(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 4096) + 1);
    // readlink neither terminates the text nor reports truncation, so the buffer has one spare
    // byte; a result that fills it means the target grew after lstat.
    const ssize_t length = ::readlink(m_path.c_str(), target.data(), target.size());
    if (length < 0) {
        failure = std::strerror(errno);
        return false;
    }
    // Example: st_size 10 gives an 11-byte buffer, and a length of 11 is refused; a length of 0 is
    // refused too, because IsLink tests for a non-empty target.
    if (length == 0 || static_cast<std::size_t>(length) >= target.size()) {
        failure = "link target changed while read";
        return false;
    }
    // A link item carries no data to read, hence size 0 and no folder flag.
    m_isDirectory = false;
    m_mode = static_cast<std::uint32_t>(status.st_mode);
    m_linkTarget.assign(target.data(), static_cast<std::size_t>(length));
    m_size = 0;
    m_ctime = static_cast<std::int64_t>(status.st_ctim.tv_sec);
    m_mtime = static_cast<std::int64_t>(status.st_mtim.tv_sec);
    m_atime = static_cast<std::int64_t>(status.st_atim.tv_sec);
    return true;
}
