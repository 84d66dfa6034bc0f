/*
 * Computes where a seek lands from the origin, the offset and the stream's current and end
 * positions, and refuses any place before byte 0.
 */
#include "MvSeekPosition.h"

HRESULT MvSeekPosition(Int64 offset, UInt32 origin, UInt64 current, UInt64 end, UInt64& position,
                       UInt64* newPosition)
{
    Int64 base = 0;
    if (origin == kMvSeekCurrent) {
        base = static_cast<Int64>(current);
    } else if (origin == kMvSeekEnd) {
        base = static_cast<Int64>(end);
    } else if (origin != kMvSeekSet) {
        return E_FAIL;
    }
    // With current 10, an offset of -11 fails because 11 exceeds base 10, while an offset of -10
    // lands on 0.
    if (offset < 0 && -offset > base) {
        return E_FAIL;
    }
    position = static_cast<UInt64>(base + offset);
    if (newPosition != nullptr) {
        *newPosition = position;
    }
    return S_OK;
}
