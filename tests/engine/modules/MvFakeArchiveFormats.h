// The registry that the fake archive library describes, shared by the library
// and its tests: which format sits at which index and how the tests read back
// what the library saw.
#pragma once

#include "engine/MvComTypes.h"

namespace mvfake {

enum FormatIndex : UInt32 {
    kSingle = 0,           // one signature "SGL1"
    kBoth = 1,             // single "BOTHS" and multi-signature records "BTM1", "BT2"
    kZeroRecord = 2,       // one multi-signature record of length 0; content test wants "ZR!"
    kNegativeLength = 3,   // record "NG1", then a length byte 0x80, 128 bytes and "N2"
    kOverrun = 4,          // record "O1", then a record claiming 9 bytes with 3 left
    kOffsetNotUInt4 = 5,   // "OFS" with the offset 4 given as VT_UI8
    kOffsetUInt4 = 6,      // "AT8!" at offset 8 (VT_UI4)
    kStuck = 7,            // "STK"; the content test always asks for more data
    kGrows = 8,            // "GRW"; the content test says yes from 600 bytes on
    kRefuses = 9,          // "NOPE"; the content test always says no
    kExtensions = 10,      // extensions "aa bb  cc dd ", add-extensions "* .x"
    kExtensionNumber = 11, // extension given as a number, add-extension ".y"
    kFallback = 50,        // "Chm", the format for unmatched content; signature "FALLBACK!"
    kLate = 51,            // "LATE", after the fallback
};

constexpr UInt32 kFullFormatCount = 52;
constexpr UInt32 kGrowsThreshold = 600;

// Entry points counted by MvFakeCalls.
enum Call : UInt32 {
    kCallGetNumberOfFormats = 0,
    kCallGetHandlerProperty2 = 1,
    kCallGetIsArc = 2,
    kCallCreateObject = 3,
    kCallSetCodecs = 4,
    kCallGetModuleProp = 5,
    kCallCount = 6,
};

// CreateObject refuses every class with this success-class code, naming the
// format whose class id (byte 13 of the GUID) it was given.
constexpr HRESULT CreateObjectCode(UInt32 formatIndex)
{
    return static_cast<HRESULT>(0x2000C000u | formatIndex);
}

using CallsFunc = UInt32 (*)(UInt32 call);
using IsArcSizesFunc = UInt32 (*)(UInt32* sizes, UInt32 capacity);
using ResetFunc = void (*)();
using LastCreateObjectFunc = void (*)(GUID* classId, GUID* iid);

} // namespace mvfake
