// A reader for archives whose items the library lists but cannot decode: RAR
// without the non-free RAR codec module, or another archive whose methods the
// library lacks (MvDecoderRoute); and for tars whose headers the library's
// reader misreads (sparse members, which it turns into their stored pieces;
// GNU headers whose time fields it takes for a name prefix). The library's
// own reader still lists the archive (names, sizes, folders, volumes), so the
// item table is the same either way, except that a misread member's name and
// size are libarchive's; only Extract reads the data through libarchive, and answers
// the extract callback exactly as the library would (streams per item,
// progress, per-item results), so the extraction, its containment rules and
// verdicts are those of every other archive. Folders and hard links carry no
// data: their data is never read (libarchive 3.6 fails a RAR 5 folder's
// read). Items that libarchive does not list at all (a reader's own view of
// the archive, such as XAR's table of contents) are left to the library
// itself.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/MvComRef.h"
#include "engine/MvIUnknownImpl.h"
#include "engine/MvInterfaces.h"
#include "MvForwardingInArchive.h"

class MvLibarchiveInArchive : public MvForwardingInArchive, public MvIUnknownImpl<MvLibarchiveInArchive> {
public:
    // Extract's answer for encrypted items: libarchive cannot decrypt RAR, so
    // they need the RAR codec module.
    static constexpr HRESULT kNeedsRarCodecModule = static_cast<HRESULT>(0xA0E10001u);

    enum class Kind {
        // Encrypted items need the RAR codec module; items that libarchive
        // never reached are missing data.
        Rar,
        // The library lacks the archive's methods; libarchive tries every item.
        LibraryLacksMethods,
        // A tar with members that the library misreads and libarchive reads
        // right.
        MisreadTar,
    };

    // listing: the library's opened reader (a reference is taken); volumePaths:
    // the set's volumes in order, the first volume first.
    MvLibarchiveInArchive(IInArchive* listing, std::vector<std::string> volumePaths, Kind kind = Kind::Rar);
    // A reader of Kind::MisreadTar, or null when libarchive cannot read the
    // tar or lists other entries than the library (then the library's reader
    // stays the better one). misread: whether the library misreads an item
    // (MvDecoderRoute::MisreadsTarMember).
    static MvComRef<IInArchive> ForMisreadTar(IInArchive* listing, std::vector<std::string> volumePaths,
                                              bool (*misread)(IInArchive* listing, UInt32 index));

    MV_IUNKNOWN_FORWARDERS(MvLibarchiveInArchive)

    HRESULT GetProperty(UInt32 index, PROPID propID, PROPVARIANT* value) override;
    HRESULT Extract(const UInt32* indices, UInt32 numItems, Int32 testMode,
                    IArchiveExtractCallback* extractCallback) override;

private:
    // A member as libarchive lists it.
    struct ListedEntry {
        std::wstring path;
        UInt64 size = 0;
    };
    // Reads libarchive's headers into m_relisted; false when its entries and
    // the library's items do not line up one for one.
    bool RelistMisreadEntries(bool (*misread)(IInArchive* listing, UInt32 index));
    // The item's property as this reader reports it (see GetProperty).
    HRESULT ReadProperty(UInt32 index, PROPID id, PROPVARIANT* value) const;
    bool IsHardLink(UInt32 index) const;
    // Folders and hard links (a link to a file extracted earlier, its size 0).
    bool CarriesNoData(UInt32 index) const;

    bool BoolProperty(UInt32 index, PROPID id) const;
    std::optional<UInt32> CrcOf(UInt32 index) const;
    std::optional<UInt64> SizeOf(UInt32 index) const;
    std::wstring PathOf(UInt32 index) const;
    // The item of libarchive's entry number ordinal with path: the next
    // unextracted item listed under that path, else the item at the same place.
    UInt32 MatchEntry(const std::wstring& path, UInt32 ordinal, std::map<std::wstring, std::deque<UInt32>>& byPath,
                      const std::vector<bool>& done) const;

    // Extracts the items libarchive never listed through the library, going
    // on with the progress after completed.
    HRESULT ExtractThroughLibrary(const std::vector<UInt32>& indices, Int32 testMode,
                                  IArchiveExtractCallback* extractCallback, UInt64 completed);

    std::vector<std::string> m_volumePaths;
    Kind m_kind;
    // Kind::MisreadTar: the misread members by item, whose name and size
    // are libarchive's rather than the library's.
    std::map<UInt32, ListedEntry> m_relisted;
};
