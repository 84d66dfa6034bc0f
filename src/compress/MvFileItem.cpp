#include "MvFileItem.h"

#include <cerrno>
#include <cstring>
#include <utility>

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
    m_size = isDirectory ? 0 : static_cast<UInt64>(status.st_size);
    m_ctime = static_cast<std::int64_t>(status.st_ctim.tv_sec);
    m_mtime = static_cast<std::int64_t>(status.st_mtim.tv_sec);
    m_atime = static_cast<std::int64_t>(status.st_atim.tv_sec);
    return true;
}
