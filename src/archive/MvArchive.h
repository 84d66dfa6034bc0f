// An opened archive: the library's reader and one record per item, read once
// right after opening. Read-only afterwards, so the extract worker may use it
// while the user-interface thread leaves it alone.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "../engine/MvComRef.h"
#include "../engine/MvInterfaces.h"
#include "MvArchiveItem.h"
#include "MvNameEncoding.h"

class MvArchiveFormat;

class MvArchive {
public:
    // Takes over the caller's reference to reader. Item names are made once,
    // here, with nameEncoding deciding names that are not UTF-8.
    // archiveSize is the archive file's size, against which the reader's idea of
    // its size is checked after an extraction.
    MvArchive(const std::wstring& path, const MvArchiveFormat* format, IInArchive* reader,
              UInt64 archiveSize = ~UInt64(0), const MvNameEncoding& nameEncoding = MvNameEncoding());
    ~MvArchive();
    MvArchive(const MvArchive&) = delete;
    MvArchive& operator=(const MvArchive&) = delete;

    const MvArchiveItem* GetItem(UInt32 index) const;
    HRESULT ExtractAll(IArchiveExtractCallback* callback) const;
    // One of the reader's item properties; the value stays VT_EMPTY when the
    // reader has none.
    void ReadProperty(UInt32 index, PROPID id, PROPVARIANT* value) const;
    // Damage the reader has flagged so far, bytes after the end excepted.
    bool ReaderReportsDamage() const;

    const std::wstring& Path() const { return m_path; }
    const MvArchiveFormat* Format() const { return m_format; }
    UInt32 ItemCount() const { return m_itemCount; }
    // The character set that names not in UTF-8 were decoded from; "" for none.
    const std::string& NameCharset() const { return m_nameCharset; }

private:
    void ReadItems(const MvNameEncoding& nameEncoding);
    std::string ReadPathBytes(UInt32 index, bool charsMayBeBytes) const;
    bool ReadIsFolder(UInt32 index) const;
    bool HasUnicodePathField(UInt32 index) const;
    std::wstring ArchiveFileName() const;

    std::wstring m_path;
    MvComRef<IInArchive> m_reader;
    const MvArchiveFormat* m_format;
    UInt32 m_itemCount = 0;
    UInt64 m_archiveSize;
    // Entry i is the item with index i, so the vector itself is the index.
    std::vector<MvArchiveItem> m_items;
    std::string m_nameCharset;
};
