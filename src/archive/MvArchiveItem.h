// One item of an opened archive: its index, folder flag and path, with the path
// split at its last "/" (only "/" separates; "\" belongs to a name). Archives
// may hold hundreds of thousands of items, so the path is kept once, in the
// file system's UTF-8 form that extraction needs, and the two parts are views.
#pragma once

#include <string>
#include <string_view>

#include "engine/MvComTypes.h"

class MvArchiveItem {
public:
    MvArchiveItem(UInt32 index, bool folder, const std::wstring& path);
    // pathBytes: the file name's bytes as they are to be written, UTF-8 or not.
    MvArchiveItem(UInt32 index, bool folder, std::string pathBytes);

    UInt32 Index() const { return m_index; }
    bool IsFolder() const { return m_folder; }

    std::wstring Path() const;
    std::wstring FolderPart() const;
    std::wstring NamePart() const;

    // The same texts as the bytes of file names: UTF-8, except for names that
    // decode in no character set, which keep the archive's own bytes.
    std::string_view PathBytes() const { return m_path; }
    std::string_view FolderPartBytes() const;
    std::string_view NamePartBytes() const;

private:
    static constexpr std::size_t kNoSlash = std::string::npos;

    std::string m_path;
    std::size_t m_lastSlash;
    UInt32 m_index;
    bool m_folder;
};
