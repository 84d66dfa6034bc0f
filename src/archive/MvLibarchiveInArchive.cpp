#include "MvLibarchiveInArchive.h"

#include <deque>
#include <map>
#include <optional>

#include <boost/crc.hpp>

#include "engine/MvBstr.h"
#include "engine/MvPropVariant.h"
#include "MvContinuedExtractCallback.h"
#include "MvLibarchiveReader.h"

namespace {

namespace NResult = NArchive::NExtract::NOperationResult;

constexpr std::size_t kBufferSize = 1u << 18;

HRESULT WriteAll(ISequentialOutStream* out, const char* data, std::size_t size)
{
    while (size > 0) {
        UInt32 written = 0;
        const HRESULT result = out->Write(data, static_cast<UInt32>(size), &written);
        if (result != S_OK) {
            return result;
        }
        if (written == 0) {
            return E_FAIL;
        }
        data += written;
        size -= written;
    }
    return S_OK;
}

// What the listing says of an item's data.
struct ListedData {
    std::optional<UInt64> size;
    // The CRC-32 of the data, where the listing's checksum is one and
    // libarchive may not check it (stored RAR 5 data, in 3.6).
    std::optional<UInt32> crc;
    // A folder or a hard link, whose data is never read.
    bool none = false;
};

// One run of Extract: the callback, the items asked for and the bytes done.
class ExtractRun {
public:
    ExtractRun(IArchiveExtractCallback* callback, Int32 askMode) : m_callback(callback), m_askMode(askMode) {}

    HRESULT Item(MvLibarchiveReader& reader, UInt32 index, const ListedData& listed)
    {
        ISequentialOutStream* stream = nullptr;
        HRESULT result = m_callback->GetStream(index, &stream, m_askMode);
        MvComRef<ISequentialOutStream> out = MvComRef<ISequentialOutStream>::Adopt(stream);
        if (result != S_OK) {
            return result;
        }
        result = m_callback->PrepareOperation(m_askMode);
        if (result != S_OK) {
            return result;
        }
        Int32 operationResult = NResult::kOK;
        if (listed.none) {
            // Left for the next header to pass over: libarchive 3.6 answers
            // a data read of a RAR 5 folder with an error.
        } else if (reader.IsSymbolicLink()) {
            // The library hands a link's target over as its data; so does this reader.
            const std::string target = reader.LinkTarget();
            result = out ? WriteAll(out.Get(), target.data(), target.size()) : S_OK;
            reader.SkipData();
        } else {
            UInt64 copied = 0;
            std::optional<boost::crc_32_type> crc;
            if (listed.crc) {
                crc.emplace();
            }
            result = CopyData(reader, out.Get(), operationResult, copied, crc ? &*crc : nullptr);
            // libarchive ends an item quietly at the end of the last volume
            // it was given; an item cut short is damaged, never complete.
            if (operationResult == NResult::kOK && listed.size && copied != *listed.size) {
                operationResult = copied < *listed.size ? NResult::kUnexpectedEnd : NResult::kDataError;
            }
            if (operationResult == NResult::kOK && crc && crc->checksum() != *listed.crc) {
                operationResult = NResult::kCRCError;
            }
        }
        if (result != S_OK) {
            return result;
        }
        out.Reset();  // the file is complete and closed before its result is told
        return m_callback->SetOperationResult(operationResult);
    }

    // An item that the pass never reached: its data is missing.
    HRESULT Missing()
    {
        const HRESULT result = m_callback->PrepareOperation(m_askMode);
        return result != S_OK ? result : m_callback->SetOperationResult(NResult::kUnexpectedEnd);
    }

    UInt64 Completed() const { return m_completed; }

private:
    // crc: null, or the checksum to run over the data.
    HRESULT CopyData(MvLibarchiveReader& reader, ISequentialOutStream* out, Int32& operationResult, UInt64& copied,
                     boost::crc_32_type* crc)
    {
        // A file that can seek keeps the holes of a sparse entry as holes
        // (entries with a checksum have none).
        MvComRef<IOutStream> seekable;
        if (out != nullptr && crc == nullptr) {
            void* queried = nullptr;
            if (out->QueryInterface(IID_IOutStream, &queried) == S_OK) {
                seekable = MvComRef<IOutStream>::Adopt(static_cast<IOutStream*>(queried));
            }
        }
        bool endsInHole = false;
        for (;;) {
            bool hole = false;
            const long read = reader.ReadData(m_buffer.data(), m_buffer.size(), seekable ? &hole : nullptr);
            if (read == 0) {
                return endsInHole ? EndHole(seekable.Get()) : S_OK;
            }
            if (read < 0) {
                operationResult = reader.Failure();
                return S_OK;
            }
            endsInHole = hole;
            if (crc != nullptr) {
                crc->process_bytes(m_buffer.data(), static_cast<std::size_t>(read));
            }
            const HRESULT written = hole ? seekable->Seek(read, kMvSeekCurrent, nullptr)
                                   : out != nullptr ? WriteAll(out, m_buffer.data(), static_cast<std::size_t>(read))
                                                    : S_OK;
            if (written != S_OK) {
                return written;
            }
            copied += static_cast<UInt64>(read);
            m_completed += static_cast<UInt64>(read);
            const HRESULT progress = m_callback->SetCompleted(&m_completed);
            if (progress != S_OK) {
                return progress;
            }
        }
    }

    // A file whose last bytes are a hole ends there: its last zero is
    // written, so that the file has its whole size.
    static HRESULT EndHole(IOutStream* out)
    {
        const HRESULT back = out->Seek(-1, kMvSeekCurrent, nullptr);
        const char zero = 0;
        return back != S_OK ? back : WriteAll(out, &zero, 1);
    }

    IArchiveExtractCallback* m_callback;
    Int32 m_askMode;
    UInt64 m_completed = 0;
    std::vector<char> m_buffer = std::vector<char>(kBufferSize);
};

}  // namespace

MvLibarchiveInArchive::MvLibarchiveInArchive(IInArchive* listing, std::vector<std::string> volumePaths,
                                             Kind kind)
    : MvForwardingInArchive(listing), m_volumePaths(std::move(volumePaths)), m_kind(kind)
{
}

MvComRef<IInArchive> MvLibarchiveInArchive::ForMisreadTar(IInArchive* listing, std::vector<std::string> volumePaths,
                                                          bool (*misread)(IInArchive* listing, UInt32 index))
{
    MvComRef<MvLibarchiveInArchive> reader(new MvLibarchiveInArchive(listing, std::move(volumePaths), Kind::MisreadTar));
    if (!reader->RelistMisreadEntries(misread)) {
        return MvComRef<IInArchive>();
    }
    return MvComRef<IInArchive>(reader.Get());
}

bool MvLibarchiveInArchive::RelistMisreadEntries(bool (*misread)(IInArchive* listing, UInt32 index))
{
    UInt32 count = 0;
    m_listing->GetNumberOfItems(&count);
    MvLibarchiveReader reader(m_volumePaths, MvLibarchiveReader::Family::Tar);
    UInt32 index = 0;
    MvLibarchiveReader::Next next;
    for (; (next = reader.NextEntry()) == MvLibarchiveReader::Next::Entry; ++index) {
        if (index >= count) {
            return false;
        }
        const std::optional<UInt64> size = reader.Size();
        if (reader.IsSparse() || misread(m_listing.Get(), index)) {
            m_relisted[index] = ListedEntry{reader.Path(), size.value_or(0)};
        } else if (BoolProperty(index, kpidIsDir) != reader.IsFolder() ||
                   (!reader.IsFolder() && SizeOf(index) != size)) {
            // Names may be decoded differently by the two; folders and sizes
            // tell whether entry k is item k.
            return false;
        }
    }
    return next == MvLibarchiveReader::Next::End && index == count && !m_relisted.empty();
}

HRESULT MvLibarchiveInArchive::QueryInterface(const GUID& iid, void** out)
{
    return MvAnswerQuery(iid, out, {{IID_IInArchive, static_cast<IInArchive*>(this)}});
}

HRESULT MvLibarchiveInArchive::GetProperty(UInt32 index, PROPID propID, PROPVARIANT* value)
{
    return ReadProperty(index, propID, value);
}

HRESULT MvLibarchiveInArchive::ReadProperty(UInt32 index, PROPID id, PROPVARIANT* value) const
{
    const auto relisted = m_relisted.find(index);
    if (relisted != m_relisted.end() && (id == kpidPath || id == kpidSize)) {
        MvPropVariant answer;
        if (id == kpidPath) {
            answer.SetString(relisted->second.path.c_str());
        } else {
            answer.SetUInt64(relisted->second.size);
        }
        return answer.Detach(value);
    }
    // A RAR hard link stores no data of its own (libarchive hands out none)
    // but is listed with its target's size, as if it were a file that
    // carried it: size 0 makes it the link it is.
    if (id == kpidSize && m_kind == Kind::Rar && IsHardLink(index)) {
        MvPropVariant answer;
        answer.SetUInt64(0);
        return answer.Detach(value);
    }
    return m_listing->GetProperty(index, id, value);
}

bool MvLibarchiveInArchive::IsHardLink(UInt32 index) const
{
    MvPropVariant value;
    m_listing->GetProperty(index, kpidHardLink, &value);
    return value.vt == VT_BSTR && value.bstrVal != nullptr && value.bstrVal[0] != 0;
}

bool MvLibarchiveInArchive::CarriesNoData(UInt32 index) const
{
    return BoolProperty(index, kpidIsDir) || (IsHardLink(index) && SizeOf(index).value_or(0) == 0);
}

std::optional<UInt32> MvLibarchiveInArchive::CrcOf(UInt32 index) const
{
    // Only RAR's listed checksum is known to be the CRC-32 of the data
    // itself (the library lists LHA's 16-bit one under the same property).
    if (m_kind != Kind::Rar) {
        return std::nullopt;
    }
    MvPropVariant value;
    m_listing->GetProperty(index, kpidCRC, &value);
    if (value.vt == VT_UI4) {
        return value.ulVal;
    }
    return std::nullopt;
}

bool MvLibarchiveInArchive::BoolProperty(UInt32 index, PROPID id) const
{
    MvPropVariant value;
    m_listing->GetProperty(index, id, &value);
    return value.vt == VT_BOOL && value.boolVal != VARIANT_FALSE;
}

std::optional<UInt64> MvLibarchiveInArchive::SizeOf(UInt32 index) const
{
    MvPropVariant value;
    ReadProperty(index, kpidSize, &value);
    if (value.vt == VT_UI8) {
        return value.uhVal;
    }
    if (value.vt == VT_UI4) {
        return value.ulVal;
    }
    return std::nullopt;
}

std::wstring MvLibarchiveInArchive::PathOf(UInt32 index) const
{
    MvPropVariant value;
    ReadProperty(index, kpidPath, &value);
    std::wstring path = value.vt == VT_BSTR ? mvcom::BstrToWString(value.bstrVal) : std::wstring();
    while (!path.empty() && path.back() == L'/') {
        path.pop_back();
    }
    return path;
}

UInt32 MvLibarchiveInArchive::MatchEntry(const std::wstring& path, UInt32 ordinal,
                                         std::map<std::wstring, std::deque<UInt32>>& byPath,
                                         const std::vector<bool>& done) const
{
    auto found = byPath.find(path);
    if (found != byPath.end()) {
        auto& indices = found->second;
        while (!indices.empty() && done[indices.front()]) {
            indices.pop_front();
        }
        if (!indices.empty()) {
            const UInt32 index = indices.front();
            indices.pop_front();
            return index;
        }
    }
    return ordinal;
}

HRESULT MvLibarchiveInArchive::Extract(const UInt32* indices, UInt32 numItems, Int32 testMode,
                                       IArchiveExtractCallback* extractCallback)
{
    UInt32 count = 0;
    m_listing->GetNumberOfItems(&count);
    std::vector<bool> wanted(count, indices == nullptr && numItems == kMvAllItems);
    for (UInt32 i = 0; indices != nullptr && i < numItems; ++i) {
        if (indices[i] < count) {
            wanted[indices[i]] = true;
        }
    }
    // libarchive reads the headers in the order the library lists them, so
    // entry k is item k. The paths confirm it; where they differ (a name that
    // the two libraries decode differently), an entry whose path is listed
    // once more further on is taken as that item.
    std::map<std::wstring, std::deque<UInt32>> byPath;
    UInt64 total = 0;
    for (UInt32 i = 0; i < count; ++i) {
        if (m_kind == Kind::Rar && wanted[i] && BoolProperty(i, kpidEncrypted)) {
            return kNeedsRarCodecModule;
        }
        if (wanted[i]) {
            total += SizeOf(i).value_or(0);
        }
        byPath[PathOf(i)].push_back(i);
    }
    HRESULT result = extractCallback->SetTotal(total);
    if (result != S_OK) {
        return result;
    }
    std::vector<bool> done(count, false);
    MvLibarchiveReader reader(m_volumePaths, m_kind == Kind::MisreadTar ? MvLibarchiveReader::Family::Tar
                                                                       : MvLibarchiveReader::Family::StandIns);
    ExtractRun run(extractCallback, testMode != 0 ? NArchive::NExtract::NAskMode::kTest : NArchive::NExtract::NAskMode::kExtract);
    MvLibarchiveReader::Next next;
    for (UInt32 ordinal = 0; (next = reader.NextEntry()) == MvLibarchiveReader::Next::Entry; ++ordinal) {
        const UInt32 index = MatchEntry(reader.Path(), ordinal, byPath, done);
        if (index >= count || done[index] || !wanted[index]) {
            reader.SkipData();
            continue;
        }
        done[index] = true;
        result = run.Item(reader, index, ListedData{SizeOf(index), CrcOf(index), CarriesNoData(index)});
        if (result != S_OK) {
            return result;
        }
    }
    std::vector<UInt32> unreached;
    for (UInt32 i = 0; i < count; ++i) {
        if (wanted[i] && !done[i]) {
            unreached.push_back(i);
        }
    }
    // After a whole pass, what libarchive did not list is the library's own
    // view of the archive, which the library decodes itself.
    if (m_kind == Kind::LibraryLacksMethods && next == MvLibarchiveReader::Next::End && !unreached.empty()) {
        return ExtractThroughLibrary(unreached, testMode, extractCallback, run.Completed());
    }
    // Items that the pass never reached (a volume cut short, an entry the
    // libarchive could not read) are damaged, never quietly left out.
    for (std::size_t i = 0; i < unreached.size(); ++i) {
        result = run.Missing();
        if (result != S_OK) {
            return result;
        }
    }
    return next == MvLibarchiveReader::Next::Failed || !unreached.empty() ? E_FAIL : S_OK;
}

HRESULT MvLibarchiveInArchive::ExtractThroughLibrary(const std::vector<UInt32>& indices, Int32 testMode,
                                                     IArchiveExtractCallback* extractCallback,
                                                     UInt64 completed)
{
    const MvComRef<MvContinuedExtractCallback> continued(
        new MvContinuedExtractCallback(extractCallback, completed));
    return m_listing->Extract(indices.data(), static_cast<UInt32>(indices.size()), testMode, continued.Get());
}
