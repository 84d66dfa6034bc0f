// An opened archive: the library's reader and one record per item, read once
// right after opening. Read-only afterwards, so the extract worker may use it
// while the user-interface thread leaves it alone.
//
// A reader that reads its archive front to back (a tar inside a gzip) knows
// its items only as the extraction reaches them: such an archive is streamed,
// lists no items in advance, and makes each item's record when the extraction
// asks for it, on the extracting thread, the only one that may then use it.
#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "engine/MvComRef.h"
#include "engine/MvInterfaces.h"
#include "MvArchiveItem.h"
#include "MvNameCharsetGuess.h"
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
    // Another reader of the same archive, for another thread: it takes over
    // the caller's reference to reader and shares first's items, names and
    // all, so that every reader writes the same paths.
    MvArchive(const MvArchive& first, IInArchive* reader, UInt64 archiveSize);
    ~MvArchive();
    MvArchive(const MvArchive&) = delete;
    MvArchive& operator=(const MvArchive&) = delete;

    // For a streamed archive, only the item being extracted.
    const MvArchiveItem* GetItem(UInt32 index) const;
    HRESULT ExtractAll(IArchiveExtractCallback* callback) const;
    // The items given, in ascending order.
    HRESULT ExtractItems(const std::vector<UInt32>& indices, IArchiveExtractCallback* callback) const;
    // One of the reader's item properties; the value stays VT_EMPTY when the
    // reader has none. The reader's code: with anything but S_OK the value
    // says nothing, and the caller decides what the item then lacks.
    [[nodiscard]] HRESULT ReadProperty(UInt32 index, PROPID id, PROPVARIANT* value) const;
    // Damage the reader has flagged so far, bytes after the end excepted.
    bool ReaderReportsDamage() const;
    // At most this many threads for the reader's own decoding inside a block
    // (the library's "mt" setting); readers that do not take it are left as
    // they are.
    void LimitDecoderThreads(UInt32 threads) const;

    const std::wstring& Path() const { return m_path; }
    const MvArchiveFormat* Format() const { return m_format; }
    // 0 for a streamed archive.
    UInt32 ItemCount() const { return m_itemCount; }
    bool IsStreamed() const { return m_streamed; }
    // The character set that names not in UTF-8 were decoded from; "" for none.
    const std::string& NameCharset() const { return m_nameCharset; }
    // How that character set was guessed; sure when it was not guessed.
    const MvNameCharsetGuess& NameGuess() const { return m_nameGuess; }
    // The names that are not UTF-8, as the archive's bytes; kept only while
    // the guess is unsure, so that another character set may be chosen.
    std::vector<std::string> UndecodedNames() const;
    // Decodes those names from charset instead (a name it does not decode keeps
    // its bytes). Only before another reader shares this one's items.
    void DecodeNamesAs(const std::string& charset);
    // Whether some item is a hard link to another, which must then be made
    // after the item it points at; a streamed archive may have any.
    bool HasHardLinks() const { return m_hasHardLinks || m_streamed; }

    // The file (as the file system's bytes) on which another reader opens
    // this archive with Format(), from its start. Empty when the archive came
    // from several volumes, from inside another file or through libarchive.
    const std::string& ReopenPath() const { return m_reopenPath; }
    void SetReopenPath(std::string path) { m_reopenPath = std::move(path); }

private:
    void ReadItems(const MvNameEncoding& nameEncoding);
    MvArchiveItem ReadItem(UInt32 index) const;
    std::string ReadPathBytes(UInt32 index, bool charsMayBeBytes) const;
    bool ReadIsFolder(UInt32 index) const;
    bool ReadIsHardLink(UInt32 index) const;
    bool HasUnicodePathField(UInt32 index) const;
    std::wstring ArchiveFileName() const;

    std::wstring m_path;
    MvComRef<IInArchive> m_reader;
    const MvArchiveFormat* m_format;
    UInt32 m_itemCount = 0;
    UInt64 m_archiveSize;
    // Entry i is the item with index i, so the vector itself is the index.
    // Shared, read-only, by the readers of one archive.
    std::shared_ptr<const std::vector<MvArchiveItem>> m_items;
    bool m_streamed = false;
    // A streamed archive's: how its names are decoded, and the record of the
    // item being extracted.
    MvNameEncoding m_nameEncoding;
    mutable std::optional<MvArchiveItem> m_streamedItem;
    std::string m_nameCharset;
    MvNameCharsetGuess m_nameGuess;
    // Item index and bytes of each name not in UTF-8, while the guess is unsure.
    std::vector<std::pair<UInt32, std::string>> m_undecodedNames;
    bool m_hasHardLinks = false;
    std::string m_reopenPath;
};
