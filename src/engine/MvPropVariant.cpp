/*
 * Gives PROPVARIANT owning behaviour: the mvcom functions reset, free and deep-copy a raw value,
 * and MvPropVariant calls them from its constructors, assignments, setters and destructor, so a
 * BSTR it holds is freed when the value is cleared. A copy allocates a new BSTR of the same byte
 * length. A failed allocation turns the target into VT_ERROR carrying the code, so the target is
 * never left half set. Detach hands the raw bytes to another PROPVARIANT and re-initialises this
 * one, so ownership moves instead of being duplicated.
 */
#include "MvPropVariant.h"

#include <cstring>

#include "MvBstr.h"

namespace mvcom {

void PropVariantInit(PROPVARIANT* value)
{
    // Zeroing the whole union first means no stale pointer or high bytes survive when a smaller
    // member is written later.
    std::memset(value, 0, sizeof(PROPVARIANT));
    value->vt = VT_EMPTY;
}

HRESULT VariantClear(PROPVARIANT* value)
{
    // Only a BSTR owns memory here; every other type is plain bytes that need no freeing.
    if (value->vt == VT_BSTR) {
        SysFreeString(value->bstrVal);
    }
    PropVariantInit(value);
    return S_OK;
}

HRESULT VariantCopy(PROPVARIANT* destination, const PROPVARIANT* source)
{
    // Self-copy must return early, because clearing the destination first would free the very
    // string about to be copied.
    if (destination == source) {
        return S_OK;
    }
    VariantClear(destination);
    if (source->vt != VT_BSTR) {
        // A non-string value is copied bytewise, so it shares nothing with the source.
        std::memcpy(destination, source, sizeof(PROPVARIANT));
        return S_OK;
    }
    // Copies by byte length rather than up to a terminator, so embedded zero characters survive
    // the copy.
    BSTR copy = SysAllocStringByteLen(source->bstrVal, SysStringByteLen(source->bstrVal));
    if (copy == nullptr) {
        return E_OUTOFMEMORY;
    }
    destination->vt = VT_BSTR;
    destination->bstrVal = copy;
    return S_OK;
}

}  // namespace mvcom

MvPropVariant::MvPropVariant()
{
    mvcom::PropVariantInit(this);
}

MvPropVariant::MvPropVariant(const PROPVARIANT& source)
{
    mvcom::PropVariantInit(this);
    const HRESULT result = mvcom::VariantCopy(this, &source);
    if (result != S_OK) {
        // VariantCopy has already cleared this value, so the error code is written over an empty
        // value.
        vt = VT_ERROR;
        scode = result;
    }
}

MvPropVariant::MvPropVariant(const MvPropVariant& source)
    : MvPropVariant(static_cast<const PROPVARIANT&>(source))
{
}

MvPropVariant& MvPropVariant::operator=(const PROPVARIANT& source)
{
    const HRESULT result = mvcom::VariantCopy(this, &source);
    if (result != S_OK) {
        vt = VT_ERROR;
        scode = result;
    }
    return *this;
}

MvPropVariant& MvPropVariant::operator=(const MvPropVariant& source)
{
    return *this = static_cast<const PROPVARIANT&>(source);
}

MvPropVariant::~MvPropVariant()
{
    Clear();
}

void MvPropVariant::Clear()
{
    mvcom::VariantClear(this);
}

void MvPropVariant::SetString(const wchar_t* text)
{
    Clear();
    BSTR copy = mvcom::SysAllocString(text);
    // A null text yields a VT_BSTR holding null; only a null copy of a real text counts as out of
    // memory.
    if (copy == nullptr && text != nullptr) {
        vt = VT_ERROR;
        scode = E_OUTOFMEMORY;
        return;
    }
    vt = VT_BSTR;
    bstrVal = copy;
}

void MvPropVariant::SetBool(bool value)
{
    Clear();
    vt = VT_BOOL;
    boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

void MvPropVariant::SetUInt32(UInt32 value)
{
    Clear();
    vt = VT_UI4;
    ulVal = value;
}

void MvPropVariant::SetUInt64(UInt64 value)
{
    Clear();
    vt = VT_UI8;
    uhVal = value;
}

void MvPropVariant::SetFileTime(FILETIME value)
{
    Clear();
    vt = VT_FILETIME;
    filetime = value;
}

HRESULT MvPropVariant::Detach(PROPVARIANT* destination)
{
    if (destination == this) {
        return S_OK;
    }
    mvcom::VariantClear(destination);
    std::memcpy(destination, static_cast<PROPVARIANT*>(this), sizeof(PROPVARIANT));
    // Re-initialising without freeing is what makes this a move: the BSTR now belongs to
    // destination alone.
    mvcom::PropVariantInit(this);
    return S_OK;
}
