/*
 * Opens destination as given, then each of the first count components below it with O_NOFOLLOW,
 * keeping only the deepest descriptor, which the destructor closes.
 */
#include "MvNoFollowFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
}

MvNoFollowFolder::MvNoFollowFolder(const std::string& destination, const std::vector<std::string>& components,
                                   std::size_t count)
{
    int folder = ::open(destination.c_str(), kFolderFlags);
    for (std::size_t i = 0; folder != -1 && i < count; ++i) {
        const int below = ::openat(folder, components[i].c_str(), kFolderFlags | O_NOFOLLOW);
        // close may overwrite errno, so the openat's errno is saved and put back for the failure
        // check after the loop.
        const int error = errno;
        ::close(folder);
        folder = below;
        errno = error;
    }
    if (folder == -1) {
        m_error = errno != 0 ? errno : ENOENT;
    }
    m_descriptor = folder;
}

MvNoFollowFolder::~MvNoFollowFolder()
{
    if (m_descriptor != -1) {
        ::close(m_descriptor);
    }
}
