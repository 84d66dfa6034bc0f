#include "MvNestedInArchive.h"

#include <string>

#include "engine/MvBoundaryGuard.h"
#include "engine/MvPropVariant.h"
#include "engine/MvReaderDamage.h"
#include "MvItemPipe.h"
#include "MvNestedExtractCallback.h"

namespace {

namespace NResult = NArchive::NExtract::NOperationResult;

// The library's index type of a result told about no item in particular.
constexpr UInt32 kNoIndexType = 0;
constexpr UInt32 kDrainChunk = 1u << 20;

}  // namespace

MvNestedInArchive::MvNestedInArchive(std::vector<Layer> wrappers, IInArchive* inner, ISequentialInStream* source,
                                     MvItemPipe* pipe, IInStream* file, UInt64 fileSize)
    : m_wrappers(std::move(wrappers)),
      m_inner(inner),
      m_source(source),
      m_pipe(pipe),
      m_file(file),
      m_fileSize(fileSize)
{
}

UInt64 MvNestedInArchive::Position() const
{
    // The pipe's thread reads the file, so this one must not touch it: the
    // wrapper tells how much it has consumed (beneath an RPM, of the payload,
    // which is nearly all of the file).
    if (m_pipe) {
        return m_pipe->PackedCompleted();
    }
    UInt64 position = 0;
    return m_file->Seek(0, kMvSeekCurrent, &position) == S_OK ? position : 0;
}

HRESULT MvNestedInArchive::QueryInterface(const GUID& iid, void** out)
{
    return MvAnswerQuery(iid, out, {{IID_IInArchive, static_cast<IInArchive*>(this)}});
}

HRESULT MvNestedInArchive::Open(IInStream* /*stream*/, const UInt64* /*maxCheckStartPosition*/,
                                IArchiveOpenCallback* /*openCallback*/)
{
    return E_NOTIMPL;
}

HRESULT MvNestedInArchive::Close()
{
    m_inner->Close();
    for (auto it = m_wrappers.rbegin(); it != m_wrappers.rend(); ++it) {
        it->reader->Close();
    }
    return S_OK;
}

HRESULT MvNestedInArchive::GetNumberOfItems(UInt32* numItems)
{
    return m_inner->GetNumberOfItems(numItems);
}

HRESULT MvNestedInArchive::GetProperty(UInt32 index, PROPID propID, PROPVARIANT* value)
{
    return m_inner->GetProperty(index, propID, value);
}

HRESULT MvNestedInArchive::Extract(const UInt32* indices, UInt32 numItems, Int32 testMode,
                                   IArchiveExtractCallback* extractCallback)
{
    return MvBoundaryGuard([&]() -> HRESULT {
        m_wrapperDamage = 0;
        const MvComRef<MvNestedExtractCallback> progress(
            new MvNestedExtractCallback(extractCallback, [this] { return Position(); }, m_fileSize));
        HRESULT result = progress->Announce();
        if (result == S_OK) {
            result = m_inner->Extract(indices, numItems, testMode, progress.Get());
        }
        if (result == S_OK && m_source) {
            result = DrainSource(*progress.Get());
        }
        if (m_pipe) {
            // The wrappers' flags are read below: their reader must be idle.
            if (result == S_OK && m_pipe->Damaged()) {
                m_wrapperDamage |= MvArchiveErrorFlag::kDataError;
            }
            m_pipe->Stop();
        }
        if (result == E_ABORT) {
            return result;
        }
        // A wrapper that failed to decode may have made the inner reader
        // fail too; the wrapper's damage is the cause to tell.
        CheckWrappers(extractCallback);
        if (m_wrapperDamage != 0 && result != S_OK && (result & 0xFFFF0000) != 0x80070000) {
            return S_OK;
        }
        // The whole file went through the wrappers.
        return result == S_OK ? progress->ReportEnd() : result;
    });
}

HRESULT MvNestedInArchive::DrainSource(MvNestedExtractCallback& progress)
{
    std::string buffer(kDrainChunk, '\0');
    for (;;) {
        UInt32 processed = 0;
        const HRESULT read = m_source->Read(&buffer[0], kDrainChunk, &processed);
        if (read != S_OK) {
            // Damage to tell, not a step that failed: the wrappers' flags
            // or this note say what it was.
            m_wrapperDamage |= MvArchiveErrorFlag::kDataError;
            return S_OK;
        }
        if (processed == 0) {
            return S_OK;
        }
        const HRESULT told = progress.ReportPosition();
        if (told != S_OK) {
            return told;
        }
    }
}

void MvNestedInArchive::CheckWrappers(IArchiveExtractCallback* extractCallback)
{
    bool cutShort = false;
    for (const Layer& layer : m_wrappers) {
        if (MvReaderReportsDamage(layer.reader.Get(), layer.size)) {
            cutShort = cutShort || MvReaderOpenDamage(layer.reader.Get(), layer.size).cutShort;
            m_wrapperDamage |= MvArchiveErrorFlag::kDataError;
        }
    }
    if (cutShort) {
        m_wrapperDamage |= MvArchiveErrorFlag::kUnexpectedEnd;
    }
    if (m_wrapperDamage != 0) {
        ReportDamage(extractCallback, cutShort);
    }
}

void MvNestedInArchive::ReportDamage(IArchiveExtractCallback* extractCallback, bool cutShort)
{
    IArchiveExtractCallbackMessage2* messages = nullptr;
    if (extractCallback->QueryInterface(IID_IArchiveExtractCallbackMessage2, reinterpret_cast<void**>(&messages)) !=
            S_OK ||
        messages == nullptr) {
        return;
    }
    const auto held = MvComRef<IArchiveExtractCallbackMessage2>::Adopt(messages);
    held->ReportExtractResult(kNoIndexType, 0, cutShort ? NResult::kUnexpectedEnd : NResult::kDataError);
}

HRESULT MvNestedInArchive::GetArchiveProperty(PROPID propID, PROPVARIANT* value)
{
    return MvBoundaryGuard([&]() -> HRESULT {
        if (propID == kpidPhySize) {
            // The size checked against the file's is the outermost wrapper's.
            return m_wrappers.front().reader->GetArchiveProperty(propID, value);
        }
        if (propID == kpidErrorFlags) {
            MvPropVariant inner;
            const HRESULT result = m_inner->GetArchiveProperty(propID, &inner);
            const UInt32 flags = (inner.vt == VT_UI4 ? inner.ulVal : 0) | m_wrapperDamage;
            if (result == S_OK && flags != 0) {
                MvPropVariant combined;
                combined.SetUInt32(flags);
                return combined.Detach(value);
            }
            return result;
        }
        return m_inner->GetArchiveProperty(propID, value);
    });
}

HRESULT MvNestedInArchive::GetNumberOfProperties(UInt32* numProps)
{
    return m_inner->GetNumberOfProperties(numProps);
}

HRESULT MvNestedInArchive::GetPropertyInfo(UInt32 index, BSTR* name, PROPID* propID, VARTYPE* varType)
{
    return m_inner->GetPropertyInfo(index, name, propID, varType);
}

HRESULT MvNestedInArchive::GetNumberOfArchiveProperties(UInt32* numProps)
{
    return m_inner->GetNumberOfArchiveProperties(numProps);
}

HRESULT MvNestedInArchive::GetArchivePropertyInfo(UInt32 index, BSTR* name, PROPID* propID, VARTYPE* varType)
{
    return m_inner->GetArchivePropertyInfo(index, name, propID, varType);
}
