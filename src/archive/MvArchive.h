// An opened archive: the library's reader and one record per item, read once
// right after opening. Read-only afterwards, so the extract worker may use it
// while the user-interface thread leaves it alone.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../engine/MvInterfaces.h"
#include "MvArchiveItem.h"

class MvArchiveFormat;

class MvArchive {
public:
    // Takes over the caller's reference to reader.
    MvArchive(const std::wstring& path, const MvArchiveFormat* format, IInArchive* reader);
    ~MvArchive();
    MvArchive(const MvArchive&) = delete;
    MvArchive& operator=(const MvArchive&) = delete;

    const MvArchiveItem* GetItem(UInt32 index) const;
    HRESULT ExtractAll(IArchiveExtractCallback* callback) const;

    const std::wstring& Path() const { return m_path; }
    const MvArchiveFormat* Format() const { return m_format; }
    UInt32 ItemCount() const { return m_itemCount; }

private:
    std::unique_ptr<MvArchiveItem> ReadItem(UInt32 index) const;
    std::wstring ArchiveFileName() const;

    std::wstring m_path;
    IInArchive* m_reader;
    const MvArchiveFormat* m_format;
    UInt32 m_itemCount = 0;
    std::vector<std::unique_ptr<MvArchiveItem>> m_items;
    std::map<UInt32, const MvArchiveItem*> m_indexMap;
};
