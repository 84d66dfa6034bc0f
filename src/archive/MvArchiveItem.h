// One item of an opened archive: its index, folder flag and path, with the path
// split at its last "/" (only "/" separates; "\" belongs to a name).
#pragma once

#include <string>

#include "../engine/MvComTypes.h"

class MvArchiveItem {
public:
    MvArchiveItem(UInt32 index, bool folder, std::wstring path);

    UInt32 Index() const { return m_index; }
    bool IsFolder() const { return m_folder; }
    const std::wstring& Path() const { return m_path; }
    const std::wstring& FolderPart() const { return m_folderPart; }
    const std::wstring& NamePart() const { return m_namePart; }

private:
    UInt32 m_index;
    bool m_folder;
    std::wstring m_path;
    std::wstring m_folderPart;
    std::wstring m_namePart;
};
