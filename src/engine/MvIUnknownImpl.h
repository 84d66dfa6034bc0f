// AddRef and Release for a class that implements library interfaces. The class
// derives from its interfaces first, then from MvIUnknownImpl<itself>, and routes
// every interface's AddRef and Release here with MV_IUNKNOWN_FORWARDERS.
#pragma once

#include <initializer_list>

#include "MvComTypes.h"
#include "MvRefCount.h"
#include "MvInterfaces.h"

template <class T>
class MvIUnknownImpl : public MvRefCount {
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

// One row of an object's interface table: an id and the object seen as that
// interface.
struct MvInterfaceEntry {
    const GUID& iid;
    IUnknown* iface;
};

// The query rule of every object handed to the library: IUnknown and the ids
// of the table are answered with a new reference (IUnknown always with the
// first row's pointer, so that the object's identity does not depend on the
// sub-object asked); any other id clears the out-pointer and gets
// E_NOINTERFACE.
inline HRESULT MvAnswerQuery(const GUID& iid, void** out, std::initializer_list<MvInterfaceEntry> table)
{
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    if (table.size() == 0) {
        return E_NOINTERFACE;
    }
    IUnknown* answer = MvIsEqualGuid(iid, IID_IUnknown) ? table.begin()->iface : nullptr;
    for (const MvInterfaceEntry& entry : table) {
        if (answer == nullptr && MvIsEqualGuid(iid, entry.iid)) {
            answer = entry.iface;
        }
    }
    if (answer == nullptr) {
        return E_NOINTERFACE;
    }
    answer->AddRef();
    *out = answer;
    return S_OK;
}

#define MV_IUNKNOWN_FORWARDERS(Class)                                   \
    HRESULT QueryInterface(const GUID& iid, void** out) override;       \
    ULONG AddRef() override { return MvIUnknownImpl<Class>::AddRef(); } \
    ULONG Release() override { return MvIUnknownImpl<Class>::Release(); }
