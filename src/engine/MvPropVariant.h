// Owning form of the library's tagged property value: same 16-byte layout, frees
// the BSTR it holds when cleared, overwritten or destroyed.
#pragma once

#include <string>

#include "MvComTypes.h"

namespace mvcom {
HRESULT VariantClear(PROPVARIANT* value);
HRESULT VariantCopy(PROPVARIANT* destination, const PROPVARIANT* source);
void PropVariantInit(PROPVARIANT* value);
}  // namespace mvcom

class MvPropVariant : public PROPVARIANT {
public:
    MvPropVariant();
    MvPropVariant(const PROPVARIANT& source);
    MvPropVariant(const MvPropVariant& source);
    MvPropVariant& operator=(const PROPVARIANT& source);
    MvPropVariant& operator=(const MvPropVariant& source);
    ~MvPropVariant();

    void Clear();

    // Each setter clears the old value first. A BSTR that cannot be allocated
    // leaves VT_ERROR with E_OUTOFMEMORY, never a half-built value.
    void SetString(const wchar_t* text);
    void SetBool(bool value);
    void SetUInt32(UInt32 value);
    void SetUInt64(UInt64 value);
    void SetFileTime(FILETIME value);

    // Moves this value into destination (which is cleared first) and leaves this
    // one empty; used to answer the library's GetProperty calls.
    HRESULT Detach(PROPVARIANT* destination);
};
static_assert(sizeof(MvPropVariant) == sizeof(PROPVARIANT), "same layout as PROPVARIANT");
