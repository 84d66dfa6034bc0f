#include "MvNestedInArchive.h"

#include <string>

#include "engine/MvBoundaryGuard.h"
#include "engine/MvPropVariant.h"
#include "engine/MvReaderDamage.h"
#include "MvDecodedStream.h"
#include "MvNestedExtractCallback.h"

namespace {

namespace NResult = NArchive::NExtract::NOperationResult;

// The library's index type of a result told about no item in particular.
constexpr UInt32 kNoIndexType = 0;
constexpr UInt32 kDrainChunk = 1u << 20;

}  // namespace

MvNestedInArchive::MvNestedInArchive(std::vector<Layer> wrappers, IInArchive* inner, ISequentialInStream* source,
                                     MvDecodedStream* decoder, IInStream* file, UInt64 fileSize)
    : MvForwardingInArchive(inner),
      m_wrappers(std::move(wrappers)),
      m_source(source),
      m_decoder(decoder),
      m_file(file),
      m_fileSize(fileSize)
{
}

UInt64 MvNestedInArchive::Position() const
{
    // A decoder may read the file on a thread of its own, so this one must
    // not touch it: the decoder tells how much it has consumed (beneath an
    // RPM, of the payload, which is nearly all of the file).
    if (m_decoder) {
        return m_decoder->PackedCompleted();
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
    m_listing->Close();
    for (auto it = m_wrappers.rbegin(); it != m_wrappers.rend(); ++it) {
        it->reader->Close();
    }
    return S_OK;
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
            result = m_listing->Extract(indices, numItems, testMode, progress.Get());
        }
        if (result == S_OK && m_source) {
            result = DrainSource(*progress.Get());
        }
        if (m_decoder) {
            // Whatever the inner reader made of decoded data that ended early.
            if (m_decoder->Damaged()) {
                m_wrapperDamage |= MvArchiveErrorFlag::kDataError;
            }
            if (m_decoder->CutShort()) {
                m_wrapperDamage |= MvArchiveErrorFlag::kUnexpectedEnd;
            }
            // The wrappers' flags are read below: their reader must be idle.
            m_decoder->Stop();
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
    bool cutShort = (m_wrapperDamage & MvArchiveErrorFlag::kUnexpectedEnd) != 0;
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
            const HRESULT result = m_listing->GetArchiveProperty(propID, &inner);
            const UInt32 flags = (inner.vt == VT_UI4 ? inner.ulVal : 0) | m_wrapperDamage;
            if (result == S_OK && flags != 0) {
                MvPropVariant combined;
                combined.SetUInt32(flags);
                return combined.Detach(value);
            }
            return result;
        }
        return m_listing->GetArchiveProperty(propID, value);
    });
}
