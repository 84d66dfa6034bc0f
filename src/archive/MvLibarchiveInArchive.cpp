#include "MvLibarchiveInArchive.h"

#include <deque>
#include <map>
#include <optional>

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

// One run of Extract: the callback, the items asked for and the bytes done.
class ExtractRun {
public:
    ExtractRun(IArchiveExtractCallback* callback, Int32 askMode) : m_callback(callback), m_askMode(askMode) {}

    // expectedSize: the listed size of the item's data.
    HRESULT Item(MvLibarchiveReader& reader, UInt32 index, std::optional<UInt64> expectedSize)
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
        if (reader.IsSymbolicLink()) {
            // The library hands a link's target over as its data; so does this reader.
            const std::string target = reader.LinkTarget();
            result = out ? WriteAll(out.Get(), target.data(), target.size()) : S_OK;
            reader.SkipData();
        } else {
            UInt64 copied = 0;
            result = CopyData(reader, out.Get(), operationResult, copied);
            // libarchive ends an item quietly at the end of the last volume
            // it was given; an item cut short is damaged, never complete.
            if (operationResult == NResult::kOK && expectedSize && copied != *expectedSize) {
                operationResult = copied < *expectedSize ? NResult::kUnexpectedEnd : NResult::kDataError;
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
    HRESULT CopyData(MvLibarchiveReader& reader, ISequentialOutStream* out, Int32& operationResult, UInt64& copied)
    {
        for (;;) {
            const long read = reader.ReadData(m_buffer.data(), m_buffer.size());
            if (read == 0) {
                return S_OK;
            }
            if (read < 0) {
                operationResult = reader.Failure();
                return S_OK;
            }
            if (out != nullptr) {
                const HRESULT written = WriteAll(out, m_buffer.data(), static_cast<std::size_t>(read));
                if (written != S_OK) {
                    return written;
                }
            }
            copied += static_cast<UInt64>(read);
            m_completed += static_cast<UInt64>(read);
            const HRESULT progress = m_callback->SetCompleted(&m_completed);
            if (progress != S_OK) {
                return progress;
            }
        }
    }

    IArchiveExtractCallback* m_callback;
    Int32 m_askMode;
    UInt64 m_completed = 0;
    std::vector<char> m_buffer = std::vector<char>(kBufferSize);
};

}  // namespace

MvLibarchiveInArchive::MvLibarchiveInArchive(IInArchive* listing, std::vector<std::string> volumePaths,
                                             Kind kind)
    : m_listing(listing), m_volumePaths(std::move(volumePaths)), m_kind(kind)
{
}

HRESULT MvLibarchiveInArchive::QueryInterface(const GUID& iid, void** out)
{
    return MvAnswerQuery(iid, out, {{IID_IInArchive, static_cast<IInArchive*>(this)}});
}

HRESULT MvLibarchiveInArchive::Open(IInStream* stream, const UInt64* maxCheckStartPosition,
                                    IArchiveOpenCallback* openCallback)
{
    return m_listing->Open(stream, maxCheckStartPosition, openCallback);
}

HRESULT MvLibarchiveInArchive::Close()
{
    return m_listing->Close();
}

HRESULT MvLibarchiveInArchive::GetNumberOfItems(UInt32* numItems)
{
    return m_listing->GetNumberOfItems(numItems);
}

HRESULT MvLibarchiveInArchive::GetProperty(UInt32 index, PROPID propID, PROPVARIANT* value)
{
    return m_listing->GetProperty(index, propID, value);
}

HRESULT MvLibarchiveInArchive::GetArchiveProperty(PROPID propID, PROPVARIANT* value)
{
    return m_listing->GetArchiveProperty(propID, value);
}

HRESULT MvLibarchiveInArchive::GetNumberOfProperties(UInt32* numProps)
{
    return m_listing->GetNumberOfProperties(numProps);
}

HRESULT MvLibarchiveInArchive::GetPropertyInfo(UInt32 index, BSTR* name, PROPID* propID, VARTYPE* varType)
{
    return m_listing->GetPropertyInfo(index, name, propID, varType);
}

HRESULT MvLibarchiveInArchive::GetNumberOfArchiveProperties(UInt32* numProps)
{
    return m_listing->GetNumberOfArchiveProperties(numProps);
}

HRESULT MvLibarchiveInArchive::GetArchivePropertyInfo(UInt32 index, BSTR* name, PROPID* propID, VARTYPE* varType)
{
    return m_listing->GetArchivePropertyInfo(index, name, propID, varType);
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
    m_listing->GetProperty(index, kpidSize, &value);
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
    m_listing->GetProperty(index, kpidPath, &value);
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
    MvLibarchiveReader reader(m_volumePaths);
    ExtractRun run(extractCallback, testMode != 0 ? NArchive::NExtract::NAskMode::kTest : NArchive::NExtract::NAskMode::kExtract);
    MvLibarchiveReader::Next next;
    for (UInt32 ordinal = 0; (next = reader.NextEntry()) == MvLibarchiveReader::Next::Entry; ++ordinal) {
        const UInt32 index = MatchEntry(reader.Path(), ordinal, byPath, done);
        if (index >= count || done[index] || !wanted[index]) {
            reader.SkipData();
            continue;
        }
        done[index] = true;
        result = run.Item(reader, index, SizeOf(index));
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
