#include "MvLibarchiveLibrary.h"

#include <dlfcn.h>

#include <atomic>

namespace {

// Set by the first Get once the load has been tried and succeeded; read by
// IsLoaded on any thread.
std::atomic<bool> g_loaded{false};

}  // namespace

bool MvLibarchiveLibrary::Load(const char* path, std::string& error)
{
    // The handle stays open for the life of the process: the members point
    // into it. Lazy binding: the calls Morvel makes are all looked up below;
    // binding the rest of libarchive and its nine libraries up front is work
    // that a small RAR's extraction would pay for at every start.
    void* handle = ::dlopen(path, RTLD_LAZY | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = ::dlerror();
        error = reason != nullptr ? reason : path;
        return false;
    }
#define MV_LIBARCHIVE_RESOLVE(name)                                                 \
    name = reinterpret_cast<decltype(name)>(::dlsym(handle, "archive_" #name));    \
    if (name == nullptr) {                                                          \
        error = std::string(path) + ": archive_" #name " is missing";               \
        return false;                                                               \
    }
    MV_LIBARCHIVE_FUNCTIONS(MV_LIBARCHIVE_RESOLVE)
#undef MV_LIBARCHIVE_RESOLVE
    return true;
}

const MvLibarchiveLibrary* MvLibarchiveLibrary::Get()
{
    static MvLibarchiveLibrary library;
    // The initialisation of a local static runs once, other threads waiting.
    static const bool loaded = [] {
        const bool ok = library.Load(MORVEL_LIBARCHIVE_PATH, Error());
        g_loaded = ok;
        return ok;
    }();
    return loaded ? &library : nullptr;
}

std::string& MvLibarchiveLibrary::Error()
{
    static std::string error;
    return error;
}

const std::string& MvLibarchiveLibrary::LoadError()
{
    Get();
    return Error();
}

bool MvLibarchiveLibrary::IsLoaded()
{
    return g_loaded;
}
