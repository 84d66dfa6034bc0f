// A codec module for the codec bridge tests, built once per method count. Every
// answer carries the module's tag and the module-local index that the bridge
// passed, so the tests can check the bridge's index mapping.
#include <atomic>
#include <cstring>

#include "MvTestCodecIdentity.h"

#ifndef MV_TEST_MODULE_TAG
#error "MV_TEST_MODULE_TAG names the module in its answers"
#endif

#define MV_TEST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Calls into this module, per entry point; the library may call from its own
// threads, the tests read them from theirs.
std::atomic<UInt32> g_calls[3];

HRESULT CreateCoder(UInt32 index, const GUID* iid, void** out, mvtestcodec::CoderKind kind)
{
    g_calls[mvtestcodec::kCoderCalls].fetch_add(1);
    // The interface id pointer comes back through out, so a test sees that the
    // bridge passed both pointers on unchanged. Only the tests create coders.
    *out = const_cast<GUID*>(iid);
    return mvtestcodec::CoderIdentity(MV_TEST_MODULE_TAG, index, kind);
}

} // namespace

#ifdef MV_TEST_METHOD_COUNT
MV_TEST_EXPORT HRESULT GetNumberOfMethods(UInt32* count)
{
    g_calls[mvtestcodec::kNumberOfMethodsCalls].fetch_add(1);
    *count = MV_TEST_METHOD_COUNT;
    return S_OK;
}
#endif

// The library reads a method's id as VT_UI8 and skips a method whose id has any
// other type, so the VT_UI4 identities below never become methods it uses.
// Built with MV_TEST_FIRST_METHOD_ID, the module lists real ids from that one
// on, with decoders, for the system's own questions about what is offered; such
// a module is never handed to the library.
MV_TEST_EXPORT HRESULT GetMethodProperty(UInt32 index, PROPID propId, PROPVARIANT* value)
{
    g_calls[mvtestcodec::kMethodPropertyCalls].fetch_add(1);
    std::memset(value, 0, sizeof(PROPVARIANT));
#ifdef MV_TEST_FIRST_METHOD_ID
    if (propId == MvMethodProp::kId) {
        value->vt = VT_UI8;
        value->uhVal = MV_TEST_FIRST_METHOD_ID + index;
        return S_OK;
    }
    if (propId == MvMethodProp::kDecoderIsAssigned) {
        value->vt = VT_BOOL;
        value->boolVal = VARIANT_TRUE;
        return S_OK;
    }
#endif
    value->vt = VT_UI4;
    value->ulVal = mvtestcodec::PropertyIdentity(MV_TEST_MODULE_TAG, index, propId);
    return S_OK;
}

MV_TEST_EXPORT HRESULT CreateDecoder(UInt32 index, const GUID* iid, void** out)
{
    return CreateCoder(index, iid, out, mvtestcodec::CoderKind::Decoder);
}

MV_TEST_EXPORT HRESULT CreateEncoder(UInt32 index, const GUID* iid, void** out)
{
    return CreateCoder(index, iid, out, mvtestcodec::CoderKind::Encoder);
}

MV_TEST_EXPORT UInt32 MvTestCodecCalls(UInt32 counter)
{
    return counter < 3 ? g_calls[counter].load() : 0;
}
