// The name of the item a session is working on, written by the thread that
// runs it (or by one of its readers) and read by whoever shows the progress,
// on any thread. A name rather than a path on disk: what the user knows the
// item by.
#pragma once

#include <mutex>
#include <string>

class MvCurrentItemName {
public:
    void Set(const std::string& name);
    void Clear();
    // A copy, so the caller never holds the lock.
    std::string Get() const;

private:
    // Guards m_name between the writing threads and any reader.
    mutable std::mutex m_lock;
    std::string m_name;
};
