#include "MvUnsupportedMethodProbe.h"

#include "engine/MvBoundaryGuard.h"
#include "engine/MvComRef.h"
#include "engine/MvHandlerSettings.h"
#include "engine/MvPropVariant.h"

namespace {

namespace NResult = NArchive::NExtract::NOperationResult;

// Progress within one item beyond this means the library is decoding it. A
// little slack, should a reader count the bytes it steps over.
constexpr UInt64 kDecodingSeen = 1u << 16;

} // namespace

bool MvUnsupportedMethodProbe::LibraryLacksMethods(IInArchive* reader)
{
    const MvComRef<MvUnsupportedMethodProbe> probe(new MvUnsupportedMethodProbe(reader));
    // A decoder on several threads reads and decodes ahead in large blocks
    // (a whole solid block of a 7z) before it reports any progress, so the
    // probe would decode what the extraction decodes again; on one thread
    // it stops after the first little piece.
    MvPropVariant oneThread;
    oneThread.SetUInt32(1);
    MvApplyHandlerSettings(reader, {{L"mt", oneThread}});
    reader->Extract(nullptr, kMvAllItems, NArchive::NExtract::NAskMode::kTest, probe.Get());
    MvResetHandlerSettings(reader);
    return probe->Unsupported();
}

MvUnsupportedMethodProbe::MvUnsupportedMethodProbe(IInArchive* reader) : m_reader(reader)
{
}

HRESULT MvUnsupportedMethodProbe::QueryInterface(const GUID& iid, void** out)
{
    // No password interface: an encrypted item answers something other than
    // "unsupported method", which ends the probe.
    return MvAnswerQuery(iid, out,
                         {{IID_IArchiveExtractCallback, static_cast<IArchiveExtractCallback*>(this)}});
}

bool MvUnsupportedMethodProbe::IsEncrypted(UInt32 index) const
{
    MvPropVariant encrypted;
    m_reader->GetProperty(index, kpidEncrypted, &encrypted);
    return encrypted.vt == VT_BOOL && encrypted.boolVal != VARIANT_FALSE;
}

bool MvUnsupportedMethodProbe::HasData(UInt32 index) const
{
    MvPropVariant folder;
    m_reader->GetProperty(index, kpidIsDir, &folder);
    if (folder.vt == VT_BOOL && folder.boolVal != VARIANT_FALSE) {
        return false;
    }
    MvPropVariant size;
    m_reader->GetProperty(index, kpidSize, &size);
    return !((size.vt == VT_UI8 && size.uhVal == 0) || (size.vt == VT_UI4 && size.ulVal == 0));
}

HRESULT MvUnsupportedMethodProbe::SetTotal(UInt64 /*total*/)
{
    return S_OK;
}

HRESULT MvUnsupportedMethodProbe::SetCompleted(const UInt64* completeValue)
{
    return MvBoundaryGuard([&]() -> HRESULT {
        if (completeValue != nullptr) {
            m_completed = *completeValue;
        }
        if (m_itemHasData && m_completed > m_itemStart + kDecodingSeen) {
            return E_ABORT;
        }
        return S_OK;
    });
}

HRESULT MvUnsupportedMethodProbe::GetStream(UInt32 index, ISequentialOutStream** outStream,
                                            Int32 /*askExtractMode*/)
{
    return MvBoundaryGuard([&]() -> HRESULT {
        if (outStream != nullptr) {
            *outStream = nullptr;
        }
        m_itemHasData = HasData(index);
        // Without a password the library cannot tell whether it has the
        // method; such an item ends the probe without counting.
        m_itemEncrypted = IsEncrypted(index);
        return S_OK;
    });
}

HRESULT MvUnsupportedMethodProbe::PrepareOperation(Int32 /*askExtractMode*/)
{
    m_itemStart = m_completed;
    return S_OK;
}

HRESULT MvUnsupportedMethodProbe::SetOperationResult(Int32 opRes)
{
    if (!m_itemHasData) {
        return S_OK;
    }
    if (opRes == NResult::kUnsupportedMethod && !m_itemEncrypted) {
        ++m_unsupported;
        return S_OK;
    }
    return E_ABORT;
}
