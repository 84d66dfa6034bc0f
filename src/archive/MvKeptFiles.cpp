#include "MvKeptFiles.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/MvResultCode.h"

std::atomic<unsigned> MvKeptFiles::s_counter{0};

HRESULT MvKeptFiles::Keep(const std::string& path)
{
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0) {
        return errno == ENOENT ? S_OK : MvResultCode::FromErrno(errno);
    }
    // A folder is never replaced by an item (the rename onto it fails), so
    // there is nothing to keep.
    if (S_ISDIR(status.st_mode)) {
        return S_OK;
    }
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string hidden =
            folder + ".mvkeep-" + std::to_string(::getpid()) + "-" + std::to_string(++s_counter);
        if (::link(path.c_str(), hidden.c_str()) == 0) {
            m_kept.push_back({hidden, path});
            return S_OK;
        }
        if (errno == EEXIST) {
            continue;
        }
        // File systems without hard links: moved aside instead; the caller's
        // rename puts the new file at path right after.
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, hidden.c_str(), RENAME_NOREPLACE) == 0) {
            m_kept.push_back({hidden, path});
            return S_OK;
        }
        return MvResultCode::FromErrno(errno);
    }
    return MvResultCode::FromErrno(EEXIST);
}

void MvKeptFiles::RestoreAll()
{
    for (auto kept = m_kept.rbegin(); kept != m_kept.rend(); ++kept) {
        // Nothing better to do when it fails: the kept copy stays under its
        // hidden name rather than be lost.
        std::rename(kept->hidden.c_str(), kept->original.c_str());
    }
    m_kept.clear();
}

void MvKeptFiles::DropAll()
{
    for (const Kept& kept : m_kept) {
        ::unlink(kept.hidden.c_str());
    }
    m_kept.clear();
}
