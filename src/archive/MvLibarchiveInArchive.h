// A reader for archives whose items the library lists but cannot decode: RAR
// without the non-free RAR codec module, or another archive whose methods the
// library lacks (MvDecoderRoute). The library's own reader still lists the
// archive (names, sizes, folders, volumes), so the item table is the same
// either way; only Extract reads the data through libarchive, and answers the
// extract callback exactly as the library would (streams per item, progress,
// per-item results), so the extraction, its containment rules and verdicts
// are those of every other archive. Items that libarchive does not list at
// all (a reader's own view of the archive, such as XAR's table of contents)
// are left to the library itself.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/MvComRef.h"
#include "engine/MvIUnknownImpl.h"
#include "engine/MvInterfaces.h"

class MvLibarchiveInArchive : public IInArchive, public MvIUnknownImpl<MvLibarchiveInArchive> {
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
    };

    // listing: the library's opened reader (a reference is taken); volumePaths:
    // the set's volumes in order, the first volume first.
    MvLibarchiveInArchive(IInArchive* listing, std::vector<std::string> volumePaths, Kind kind = Kind::Rar);

    MV_IUNKNOWN_FORWARDERS(MvLibarchiveInArchive)

    HRESULT Open(IInStream* stream, const UInt64* maxCheckStartPosition, IArchiveOpenCallback* openCallback) override;
    HRESULT Close() override;
    HRESULT GetNumberOfItems(UInt32* numItems) override;
    HRESULT GetProperty(UInt32 index, PROPID propID, PROPVARIANT* value) override;
    HRESULT Extract(const UInt32* indices, UInt32 numItems, Int32 testMode,
                    IArchiveExtractCallback* extractCallback) override;
    HRESULT GetArchiveProperty(PROPID propID, PROPVARIANT* value) override;
    HRESULT GetNumberOfProperties(UInt32* numProps) override;
    HRESULT GetPropertyInfo(UInt32 index, BSTR* name, PROPID* propID, VARTYPE* varType) override;
    HRESULT GetNumberOfArchiveProperties(UInt32* numProps) override;
    HRESULT GetArchivePropertyInfo(UInt32 index, BSTR* name, PROPID* propID, VARTYPE* varType) override;

private:
    bool BoolProperty(UInt32 index, PROPID id) const;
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

    MvComRef<IInArchive> m_listing;
    std::vector<std::string> m_volumePaths;
    Kind m_kind;
};
