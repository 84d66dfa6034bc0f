// Holds one counted reference to a library-style object for the length of a
// scope, so that every path out of it releases exactly once.
#pragma once

#include <utility>

template <class T>
class MvComRef {
public:
    MvComRef() = default;

    // Takes a new reference; for a freshly created object this is its first one.
    explicit MvComRef(T* object) : m_object(object)
    {
        if (m_object != nullptr) {
            m_object->AddRef();
        }
    }

    // Takes over a reference that the caller already owns (one handed out by
    // the library or by QueryInterface).
    static MvComRef Adopt(T* object)
    {
        MvComRef reference;
        reference.m_object = object;
        return reference;
    }

    MvComRef(MvComRef&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    MvComRef& operator=(MvComRef&& other) noexcept
    {
        if (this != &other) {
            Reset();
            m_object = std::exchange(other.m_object, nullptr);
        }
        return *this;
    }
    MvComRef(const MvComRef&) = delete;
    MvComRef& operator=(const MvComRef&) = delete;

    ~MvComRef() { Reset(); }

    void Reset()
    {
        if (m_object != nullptr) {
            std::exchange(m_object, nullptr)->Release();
        }
    }

    // Gives the reference up to the caller without releasing it.
    T* Detach() { return std::exchange(m_object, nullptr); }

    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    T* m_object = nullptr;
};
