// How the test codec modules name their answers, so that a test can see which
// module and which module-local method a call of the codec bridge reached.
#pragma once

#include "engine/MvComTypes.h"

namespace mvtestcodec {

// GetMethodProperty answers VT_UI4 with this number.
constexpr UInt32 PropertyIdentity(UInt32 moduleTag, UInt32 localIndex, PROPID propId)
{
    return moduleTag * 1000000u + localIndex * 1000u + propId;
}

enum class CoderKind : UInt32 { Decoder = 1, Encoder = 2 };

// CreateDecoder and CreateEncoder return this success code (customer bit set), so
// a test sees that the module's result comes back unchanged.
constexpr HRESULT CoderIdentity(UInt32 moduleTag, UInt32 localIndex, CoderKind kind)
{
    return static_cast<HRESULT>(0x20000000u | (moduleTag << 16) | (static_cast<UInt32>(kind) << 12) |
                                localIndex);
}

// Indices for the module's exported MvTestCodecCalls counter query.
enum CallCounter : UInt32 {
    kNumberOfMethodsCalls = 0,
    kMethodPropertyCalls = 1,
    kCoderCalls = 2,
};

using CallsFunc = UInt32 (*)(UInt32 counter);

} // namespace mvtestcodec
