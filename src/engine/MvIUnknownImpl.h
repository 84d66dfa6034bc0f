// AddRef and Release for a class that implements library interfaces. The class
// derives from its interfaces first, then from MvIUnknownImpl<itself>, and routes
// every interface's AddRef and Release here with MV_IUNKNOWN_FORWARDERS.
#pragma once

#include "MvComTypes.h"
#include "MvIUnKnownRef.h"

template <class T>
class MvIUnknownImpl : public MvIUnKnownRef {
public:
    virtual ULONG AddRef() { return static_cast<ULONG>(m_refCount.fetch_add(1) + 1); }

    virtual ULONG Release()
    {
        // Only the value produced by our own decrement decides, so exactly one
        // thread sees zero; the object is not touched after it is deleted.
        const std::int64_t remaining = m_refCount.fetch_sub(1) - 1;
        if (remaining == 0) {
            DeleteThis();
            return 0;
        }
        return static_cast<ULONG>(remaining);
    }
};

// Hands an interface pointer out with a new reference, as QueryInterface does.
template <class Interface>
HRESULT MvHandOutInterface(Interface* iface, void** out)
{
    iface->AddRef();
    *out = iface;
    return S_OK;
}

#define MV_IUNKNOWN_FORWARDERS(Class)                                   \
    HRESULT QueryInterface(const GUID& iid, void** out) override;       \
    ULONG AddRef() override { return MvIUnknownImpl<Class>::AddRef(); } \
    ULONG Release() override { return MvIUnknownImpl<Class>::Release(); }
