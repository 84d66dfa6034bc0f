// One item of a new archive: where its data comes from on disk, the name it gets
// inside the archive, and the status read from the source when it was added.
#pragma once

#include <cstdint>
#include <string>
#include <sys/stat.h>

#include "engine/MvComTypes.h"

class MvFileItem {
public:
    MvFileItem(std::string path, std::string archiveName);

    // Reads folder flag, size and times from path, following symbolic links.
    // Anything but a folder or a regular file is refused, since the library
    // could neither store it as a folder nor read it as a file. On failure the
    // item is unchanged and failure says why.
    bool Refresh(std::string& failure);
    // The same from a status already read (following links).
    bool Refresh(const struct stat& status, std::string& failure);
    // For formats that store links as links (tar): a symbolic link at path
    // becomes a link item with its target's text; anything else is read as
    // Refresh reads it.
    bool RefreshKeepingLink(std::string& failure);
    // The same from the status of path itself (not following a link).
    bool RefreshKeepingLink(const struct stat& linkStatus, std::string& failure);

    const std::string& Path() const { return m_path; }
    const std::string& ArchiveName() const { return m_archiveName; }
    bool IsDirectory() const { return m_isDirectory; }
    UInt64 Size() const { return m_size; }
    // The source's type and permission bits (st_mode) as listed.
    std::uint32_t Mode() const { return m_mode; }
    bool IsLink() const { return !m_linkTarget.empty(); }
    // The text of a link item; empty for every other item.
    const std::string& LinkTarget() const { return m_linkTarget; }
    // Whole seconds since 1970-01-01 UTC.
    std::int64_t CTime() const { return m_ctime; }
    std::int64_t MTime() const { return m_mtime; }
    std::int64_t ATime() const { return m_atime; }

private:
    std::string m_path;
    std::string m_archiveName;
    bool m_isDirectory = false;
    UInt64 m_size = 0;
    std::uint32_t m_mode = 0;
    std::string m_linkTarget;
    std::int64_t m_ctime = 0;
    std::int64_t m_mtime = 0;
    std::int64_t m_atime = 0;
};
