/*
 * Implements the recording wrapper. Interface queries are answered for the output-handler and
 * property interfaces. Updates and file-time queries go straight to the wrapped handler. Each
 * SetProperties call becomes one text line in calls and is then forwarded. Every query for the
 * property interface is counted in propertyQueries, even when the wrapper declines it, so a
 * caller's attempt can be seen. The inner handler is released when the wrapper is destroyed, if
 * there is one.
 */
#include "MvRecordingOutArchive.h"

#include "engine/MvUtf8.h"

namespace {

// Renders a value as TYPE:value for the three variant types told apart here. Any other type shows
// only as vt followed by its numeric tag.
std::string Describe(const PROPVARIANT& value)
{
    switch (value.vt) {
    case VT_UI4:
        return "VT_UI4:" + std::to_string(value.ulVal);
    case VT_BOOL:
        return "VT_BOOL:" + std::to_string(value.boolVal);
    case VT_BSTR:
        return "VT_BSTR:" + mvutf8::FromWide(value.bstrVal);
    default:
        return "vt" + std::to_string(value.vt);
    }
}

}  // namespace

MvRecordingOutArchive::MvRecordingOutArchive(IOutArchive* inner, bool offersProperties)
    : m_inner(inner), m_offersProperties(offersProperties)
{
}

MvRecordingOutArchive::~MvRecordingOutArchive()
{
    if (m_inner != nullptr) {
        m_inner->Release();
    }
}

HRESULT MvRecordingOutArchive::QueryInterface(const GUID& iid, void** out)
{
    if (MvIsEqualGuid(iid, IID_IOutArchive)) {
        return MvHandOutInterface(static_cast<IOutArchive*>(this), out);
    }
    if (MvIsEqualGuid(iid, IID_ISetProperties)) {
        // Counted before the offer is checked, so a refused query still counts and falls through
        // to E_NOTIMPL.
        ++propertyQueries;
        if (m_offersProperties) {
            return MvHandOutInterface(static_cast<ISetProperties*>(this), out);
        }
    }
    return E_NOTIMPL;
}

HRESULT MvRecordingOutArchive::UpdateItems(ISequentialOutStream* outStream, UInt32 numItems,
                                           IArchiveUpdateCallback* updateCallback)
{
    return m_inner->UpdateItems(outStream, numItems, updateCallback);
}

HRESULT MvRecordingOutArchive::GetFileTimeType(UInt32* type)
{
    return m_inner->GetFileTimeType(type);
}

HRESULT MvRecordingOutArchive::SetProperties(const wchar_t* const* names, const PROPVARIANT* values,
                                             UInt32 numProps)
{
    std::string call;
    for (UInt32 i = 0; i < numProps; ++i) {
        // Pairs are joined by semicolons with none before the first, e.g.
        // "x=VT_UI4:9;m=VT_BSTR:LZMA2".
        call += (i == 0 ? "" : ";") + mvutf8::FromWide(names[i]) + "=" + Describe(values[i]);
    }
    // Recorded before forwarding, so a call the inner handler refuses or lacks still appears in
    // calls.
    calls.push_back(call);
    // Pass the call on so that the archive is written with what the session asked for.
    void* properties = nullptr;
    if (m_inner->QueryInterface(IID_ISetProperties, &properties) != S_OK || properties == nullptr) {
        // The call stays recorded but is reported as not implemented, as the inner handler would
        // answer.
        return E_NOTIMPL;
    }
    const HRESULT result = static_cast<ISetProperties*>(properties)->SetProperties(names, values, numProps);
    // QueryInterface added a reference that must be dropped once the call is done.
    static_cast<ISetProperties*>(properties)->Release();
    return result;
}
