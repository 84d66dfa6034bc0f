#include "MvTemporaryArchiveFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kCreateAttempts = 100;

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return std::string();
    }
    return path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string RandomSuffix(std::mt19937_64& generator)
{
    static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix;
    for (int i = 0; i < 8; ++i) {
        suffix.push_back(kAlphabet[generator() % (sizeof(kAlphabet) - 1)]);
    }
    return suffix;
}

// An archive that replaces an existing file keeps that file's permission bits,
// as writing into the file itself would have.
void KeepPermissionsOf(const std::string& destination, int descriptor)
{
    struct stat status;
    if (::lstat(destination.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
        ::fchmod(descriptor, status.st_mode & 07777);
    }
}

}  // namespace

MvTemporaryArchiveFile::MvTemporaryArchiveFile(const std::string& destination) : m_destination(destination)
{
    Create();
}

MvTemporaryArchiveFile::~MvTemporaryArchiveFile()
{
    if (!m_committed && !m_path.empty()) {
        ::unlink(m_path.c_str());
    }
}

void MvTemporaryArchiveFile::Create()
{
    // Hidden, in the destination's folder so that the final rename stays on one
    // file system; O_EXCL so that nothing already there is ever reused.
    const std::string prefix = FolderOf(m_destination) + "." + NameOf(m_destination) + ".";
    std::random_device seed;
    std::mt19937_64 generator(seed());
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        const std::string candidate = prefix + RandomSuffix(generator) + ".part";
        const int descriptor =
            ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor != -1) {
            KeepPermissionsOf(m_destination, descriptor);
            ::close(descriptor);
            m_path = candidate;
            return;
        }
        if (errno != EEXIST && errno != EINTR) {
            return;
        }
    }
}

bool MvTemporaryArchiveFile::Commit()
{
    if (m_path.empty() || ::rename(m_path.c_str(), m_destination.c_str()) != 0) {
        return false;
    }
    m_committed = true;
    return true;
}
