// The one rule of the streams handed to the library for where a Seek lands:
// offset counted from the start, the current position or the end, never before
// the start.
#pragma once

#include "MvComTypes.h"

// On success sets position (and *newPosition when given) to the place sought;
// E_FAIL for an unknown origin or a place before the start, which leaves
// position as it was. end is read only for kMvSeekEnd.
HRESULT MvSeekPosition(Int64 offset, UInt32 origin, UInt64 current, UInt64 end, UInt64& position,
                       UInt64* newPosition);
