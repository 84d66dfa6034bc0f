// The one error policy for code that the archive library calls: nothing may
// unwind into the library (its frames know nothing of C++ exceptions), so every
// such method runs its body through MvBoundaryGuard, which turns an escaping
// exception into a result code the library understands.
#pragma once

#include <new>

#include "MvComTypes.h"

template <class Body>
HRESULT MvBoundaryGuard(Body&& body) noexcept
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}
