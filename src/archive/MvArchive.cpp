/*
 * Reads each item's path bytes and folder flag from the library's reader at construction, and
 * whether any item is a hard link. Names that are not UTF-8 are decoded with MvItemNameDecoder,
 * and the records go into a vector that readers made by the second constructor share. A streamed
 * reader instead builds one record at a time in GetItem. DecodeNamesAs swaps in a new vector
 * rather than editing the shared one. Reads of time properties pass through one process-wide lock.
 */
#include "MvArchive.h"

#include <algorithm>
#include <mutex>
#include <sstream>

#include "engine/MvArchiveFormat.h"
#include "engine/MvBstr.h"
#include "engine/MvCharacterType.h"
#include "engine/MvHandlerSettings.h"
#include "engine/MvPropVariant.h"
#include "engine/MvReaderDamage.h"
#include "engine/MvUtf8.h"
#include "MvItemNameDecoder.h"

namespace {

// The library turns the local (DOS) times of ZIP items into file times with
// the C library's localtime, whose result is one buffer for the whole process.
// Guards that buffer: readers of archives on several threads read time
// properties in turn.
std::mutex g_timeConversionLock;

bool IsTimeProperty(PROPID id)
{
    return id == kpidMTime || id == kpidCTime || id == kpidATime;
}

}  // namespace

MvArchive::MvArchive(const std::wstring& path, const MvArchiveFormat* format, IInArchive* reader,
                     UInt64 archiveSize, const MvNameEncoding& nameEncoding)
    : m_path(path), m_reader(MvComRef<IInArchive>::Adopt(reader)), m_format(format), m_archiveSize(archiveSize)
{
    m_reader->GetNumberOfItems(&m_itemCount);
    // A reader that cannot count ahead reports kMvAllItems: the count becomes 0 so ReadItems makes
    // no records, and the encoding is kept for ReadItem to decode each name as it comes.
    if (m_itemCount == kMvAllItems) {
        m_itemCount = 0;
        m_streamed = true;
        m_nameEncoding = nameEncoding;
    }
    ReadItems(nameEncoding);
}

// Copies the shared pointer, not the records, so both readers index the very same vector.
MvArchive::MvArchive(const MvArchive& first, IInArchive* reader, UInt64 archiveSize)
    : m_path(first.m_path),
      m_reader(MvComRef<IInArchive>::Adopt(reader)),
      m_format(first.m_format),
      m_itemCount(first.m_itemCount),
      m_archiveSize(archiveSize),
      m_items(first.m_items),
      m_nameCharset(first.m_nameCharset),
      m_nameGuess(first.m_nameGuess),
      m_hasHardLinks(first.m_hasHardLinks),
      m_reopenPath(first.m_reopenPath)
{
}

MvArchive::~MvArchive() = default;

std::wstring MvArchive::ArchiveFileName() const
{
    const std::size_t slash = m_path.rfind(L'/');
    // With no slash the whole path is the name.
    return slash == std::wstring::npos ? m_path : m_path.substr(slash + 1);
}

void MvArchive::ReadItems(const MvNameEncoding& nameEncoding)
{
    const bool legacyFormat = MvItemNameDecoder::IsLegacyFormat(m_format->Name());
    // Only under a character type other than UTF-8 does the library hand the
    // bytes of such names over one character per byte.
    const bool charsMayBeBytes = legacyFormat && !mvlocale::CharacterTypeIsUtf8();
    std::vector<std::string> paths;
    paths.reserve(m_itemCount);
    for (UInt32 i = 0; i < m_itemCount; ++i) {
        paths.push_back(ReadPathBytes(i, charsMayBeBytes));
        // Once one hard link is found, the || stops reading the property for the remaining items.
        m_hasHardLinks = m_hasHardLinks || ReadIsHardLink(i);
    }
    // The bytes are copied before DecodeAll runs on paths, so DecodeNamesAs can later decode them
    // from another character set.
    std::vector<std::pair<UInt32, std::string>> undecoded;
    for (UInt32 i = 0; i < m_itemCount; ++i) {
        if (!mvutf8::IsValid(paths[i])) {
            undecoded.emplace_back(i, paths[i]);
        }
    }
    MvItemNameDecoder decoder(nameEncoding, legacyFormat);
    decoder.DecodeAll(paths);
    m_nameCharset = decoder.Charset();
    m_nameGuess = decoder.Guess();
    if (!m_nameGuess.IsSure()) {
        m_undecodedNames = std::move(undecoded);
    }
    auto items = std::make_shared<std::vector<MvArchiveItem>>();
    items->reserve(m_itemCount);
    for (UInt32 i = 0; i < m_itemCount; ++i) {
        // Built in index order, so entry i holds item i, as GetItem relies on.
        items->emplace_back(i, ReadIsFolder(i), std::move(paths[i]));
    }
    m_items = std::move(items);
}

std::vector<std::string> MvArchive::UndecodedNames() const
{
    std::vector<std::string> names;
    names.reserve(m_undecodedNames.size());
    for (const auto& name : m_undecodedNames) {
        names.push_back(name.second);
    }
    return names;
}

void MvArchive::DecodeNamesAs(const std::string& charset)
{
    // A fresh copy replaces m_items instead of editing it, so a vector already shared elsewhere is
    // left as it was.
    auto items = std::make_shared<std::vector<MvArchiveItem>>(*m_items);
    std::vector<std::string> names = UndecodedNames();
    MvItemNameDecoder decoder(MvNameEncoding{MvNameEncoding::Mode::Charset, charset}, true);
    decoder.DecodeAll(names);
    // names[i] belongs to m_undecodedNames[i], since UndecodedNames keeps their order; the list
    // itself stays, so another charset can still be tried.
    for (std::size_t i = 0; i < names.size(); ++i) {
        const UInt32 index = m_undecodedNames[i].first;
        MvArchiveItem& item = (*items)[index];
        item = MvArchiveItem(index, item.IsFolder(), std::move(names[i]));
    }
    m_items = std::move(items);
    m_nameCharset = charset;
}

std::string MvArchive::ReadPathBytes(UInt32 index, bool charsMayBeBytes) const
{
    MvPropVariant value;
    m_reader->GetProperty(index, kpidPath, &value);
    if (value.vt != VT_BSTR || value.bstrVal == nullptr) {
        // An item without a path property gets the format's default name, made from the archive's
        // file name.
        return mvutf8::FromWide(m_format->GetDefaultItemName(ArchiveFileName()));
    }
    const std::wstring text = mvcom::BstrToWString(value.bstrVal);
    bool charsAreBytes = false;
    if (charsMayBeBytes) {
        const bool belowU100 = std::all_of(text.begin(), text.end(), [](wchar_t c) { return c < 0x100; });
        const bool beyondAscii = std::any_of(text.begin(), text.end(), [](wchar_t c) { return c >= 0x80; });
        charsAreBytes = belowU100 && beyondAscii && !HasUnicodePathField(index);
    }
    return MvItemNameDecoder::RecoverBytes(text, charsAreBytes);
}

bool MvArchive::HasUnicodePathField(UInt32 index) const
{
    MvPropVariant value;
    m_reader->GetProperty(index, kpidCharacts, &value);
    if (value.vt != VT_BSTR || value.bstrVal == nullptr) {
        return false;
    }
    std::wistringstream tokens(mvcom::BstrToWString(value.bstrVal));
    std::wstring token;
    // The characteristics are whitespace-separated words; only an exact "up" counts.
    while (tokens >> token) {
        if (token == L"up") {
            return true;
        }
    }
    return false;
}

bool MvArchive::ReadIsFolder(UInt32 index) const
{
    MvPropVariant value;
    m_reader->GetProperty(index, kpidIsDir, &value);
    // Only the low byte of boolVal is tested.
    return value.vt == VT_BOOL && (value.boolVal & 0xFF) != 0;
}

bool MvArchive::ReadIsHardLink(UInt32 index) const
{
    MvPropVariant value;
    m_reader->GetProperty(index, kpidHardLink, &value);
    return value.vt == VT_BSTR && value.bstrVal != nullptr && value.bstrVal[0] != 0;
}

const MvArchiveItem* MvArchive::GetItem(UInt32 index) const
{
    if (m_streamed) {
        // One record is cached; a call for another index replaces it, so a pointer from an earlier
        // call then points at the new item's record.
        if (!m_streamedItem || m_streamedItem->Index() != index) {
            m_streamedItem.emplace(ReadItem(index));
        }
        return &*m_streamedItem;
    }
    // An index past the end gives null.
    return index < m_items->size() ? &(*m_items)[index] : nullptr;
}

MvArchiveItem MvArchive::ReadItem(UInt32 index) const
{
    std::vector<std::string> path{ReadPathBytes(index, false)};
    MvItemNameDecoder(m_nameEncoding, MvItemNameDecoder::IsLegacyFormat(m_format->Name())).DecodeAll(path);
    return MvArchiveItem(index, ReadIsFolder(index), std::move(path.front()));
}

HRESULT MvArchive::ExtractAll(IArchiveExtractCallback* callback) const
{
    // A null index list with kMvAllItems asks the reader for every item.
    return m_reader->Extract(nullptr, kMvAllItems, 0, callback);
}

HRESULT MvArchive::ExtractItems(const std::vector<UInt32>& indices, IArchiveExtractCallback* callback) const
{
    if (indices.empty()) {
        // Returns without calling the reader when nothing is asked for.
        return S_OK;
    }
    return m_reader->Extract(indices.data(), static_cast<UInt32>(indices.size()), 0, callback);
}

HRESULT MvArchive::ReadProperty(UInt32 index, PROPID id, PROPVARIANT* value) const
{
    if (IsTimeProperty(id)) {
        // Only time properties take the lock; others are read without it.
        std::lock_guard<std::mutex> lock(g_timeConversionLock);
        return m_reader->GetProperty(index, id, value);
    }
    return m_reader->GetProperty(index, id, value);
}

bool MvArchive::ReaderReportsDamage() const
{
    return MvReaderReportsDamage(m_reader.Get(), m_archiveSize);
}

void MvArchive::LimitDecoderThreads(UInt32 threads) const
{
    MvPropVariant value;
    value.SetUInt32(threads);
    MvApplyHandlerSettings(m_reader.Get(), {{L"mt", value}});
}
