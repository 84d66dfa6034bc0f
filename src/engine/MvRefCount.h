// The reference count of every object handed to the archive library, and the
// one way such an object is deleted; MvIUnknownImpl builds AddRef and Release
// on it.
#pragma once

#include <atomic>
#include <cstdint>

class MvRefCount {
public:
    MvRefCount() = default;
    MvRefCount(const MvRefCount&) = delete;
    MvRefCount& operator=(const MvRefCount&) = delete;
    virtual ~MvRefCount() = default;

    // Deletes the object through its most derived destructor.
    virtual void DeleteThis();

    std::int64_t ReferenceCountForTesting() const { return m_refCount.load(); }

protected:
    // Guards the object's lifetime: the user-interface thread, worker threads and
    // the library's own threads add and drop references concurrently.
    std::atomic<std::int64_t> m_refCount{0};
};
