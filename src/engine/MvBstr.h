// Length-prefixed wide strings shared with the library. Blocks come from the C
// library's malloc so that either side can free what the other allocated.
#pragma once

#include <string>

#include "MvComTypes.h"

namespace mvcom {

BSTR SysAllocString(const OLECHAR* text);
BSTR SysAllocStringByteLen(const void* bytes, UInt32 length);
void SysFreeString(BSTR text);
UInt32 SysStringByteLen(BSTR text);
UInt32 SysStringLen(BSTR text);

// The text of a BSTR as a wide string; empty for null.
std::wstring BstrToWString(BSTR text);

}  // namespace mvcom
