// Reference-count holder shared by every object handed to the archive library.
#pragma once

#include <atomic>
#include <cstdint>

class MvIUnKnownRef {
public:
    MvIUnKnownRef() = default;
    MvIUnKnownRef(const MvIUnKnownRef&) = delete;
    MvIUnKnownRef& operator=(const MvIUnKnownRef&) = delete;
    virtual ~MvIUnKnownRef() = default;

    // Deletes the object through its most derived destructor.
    virtual void DeleteThis();

    std::int64_t ReferenceCountForTesting() const { return m_refCount.load(); }

protected:
    // Guards the object's lifetime: the user-interface thread, worker threads and
    // the library's own threads add and drop references concurrently.
    std::atomic<std::int64_t> m_refCount{0};
};
