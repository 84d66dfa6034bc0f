#include "MvTemporaryArchiveFile.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <climits>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/MvResultCode.h"

namespace {

constexpr int kCreateAttempts = 100;
constexpr std::time_t kStaleAge = 24 * 60 * 60;
const char kPartMarker[] = ".morvel-";
const char kPartSuffix[] = ".part";
constexpr std::size_t kRandomLength = 8;

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder as a path the system calls accept ("." for the working folder).
std::string OpenableFolder(const std::string& folder)
{
    return folder.empty() ? std::string(".") : folder;
}

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The longest file name the folder's file system takes; NAME_MAX when it
// does not say.
std::size_t LongestName(const std::string& folder)
{
    const long longest = ::pathconf(OpenableFolder(folder).c_str(), _PC_NAME_MAX);
    return longest > 0 ? static_cast<std::size_t>(longest) : static_cast<std::size_t>(NAME_MAX);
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

// Part files that a killed run of this program left in folder: only regular
// files of this user, named as this class names them, untouched for a day.
void RemoveStaleParts(const std::string& folder)
{
    DIR* directory = ::opendir(OpenableFolder(folder).c_str());
    if (directory == nullptr) {
        return;
    }
    const int folderDescriptor = ::dirfd(directory);
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(directory)) {
        if (!MvTemporaryArchiveFile::IsPartFileName(entry->d_name)) {
            continue;
        }
        struct stat status;
        if (::fstatat(folderDescriptor, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        if (S_ISREG(status.st_mode) && status.st_uid == ::geteuid() && now - status.st_mtime > kStaleAge) {
            ::unlinkat(folderDescriptor, entry->d_name, 0);
        }
    }
    ::closedir(directory);
}

// The file systems without unnamed files answer one of these.
bool MeansNoUnnamedFiles(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

}  // namespace

MvTemporaryArchiveFile::MvTemporaryArchiveFile(const std::string& destination, Kind preferred)
    : m_destination(destination), m_folder(FolderOf(destination))
{
    RemoveStaleParts(m_folder);
    if (preferred == Kind::Unnamed && CreateUnnamed()) {
        return;
    }
    if (m_creationError == S_OK) {
        CreateNamed();
    }
}

MvTemporaryArchiveFile::~MvTemporaryArchiveFile()
{
    if (!m_committed && !m_path.empty()) {
        ::unlink(m_path.c_str());
    }
    if (m_descriptor != -1) {
        ::close(m_descriptor);
    }
}

bool MvTemporaryArchiveFile::IsPartFileName(const std::string& name)
{
    // The short form (".morvel-XXXXXXXX.part", for destinations whose name
    // leaves no room) is the tail alone.
    const std::size_t tail = sizeof(kPartMarker) - 1 + kRandomLength + sizeof(kPartSuffix) - 1;
    if (name.size() < tail || name.size() == tail + 1 || name[0] != '.' || !EndsWith(name, kPartSuffix)) {
        return false;
    }
    const std::size_t marker = name.size() - tail;
    if (name.compare(marker, sizeof(kPartMarker) - 1, kPartMarker) != 0) {
        return false;
    }
    for (std::size_t i = marker + sizeof(kPartMarker) - 1; i < name.size() - (sizeof(kPartSuffix) - 1); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) {
            return false;
        }
    }
    return true;
}

std::string MvTemporaryArchiveFile::CandidateName()
{
    static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::mt19937_64 generator(seed());
    // The destination's own name makes the file easy to recognise, but only
    // while the whole still fits the file system's limit: a destination name
    // close to that limit gets the short hidden name, in the same folder so
    // that the final rename stays on one file system.
    const std::string stem = NameOf(m_destination);
    const std::size_t tail = sizeof(kPartMarker) - 1 + kRandomLength + sizeof(kPartSuffix) - 1;
    const bool fits = 1 + stem.size() + tail <= LongestName(m_folder);
    std::string name = m_folder + (fits ? "." + stem + kPartMarker : std::string(kPartMarker));
    for (std::size_t i = 0; i < kRandomLength; ++i) {
        name.push_back(kAlphabet[generator() % (sizeof(kAlphabet) - 1)]);
    }
    return name + kPartSuffix;
}

bool MvTemporaryArchiveFile::CreateUnnamed()
{
    const int descriptor = ::open(OpenableFolder(m_folder).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (descriptor == -1) {
        if (!MeansNoUnnamedFiles(errno)) {
            m_creationError = MvResultCode::FromLastError();
        }
        return false;
    }
    KeepPermissionsOf(m_destination, descriptor);
    m_descriptor = descriptor;
    m_kind = Kind::Unnamed;
    return true;
}

bool MvTemporaryArchiveFile::CreateNamed()
{
    // Hidden, in the destination's folder so that the final rename stays on one
    // file system; O_EXCL so that nothing already there is ever reused.
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        const std::string candidate = CandidateName();
        const int descriptor =
            ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor != -1) {
            KeepPermissionsOf(m_destination, descriptor);
            m_descriptor = descriptor;
            m_path = candidate;
            m_kind = Kind::Named;
            return true;
        }
        if (errno != EEXIST && errno != EINTR) {
            break;
        }
    }
    m_creationError = MvResultCode::FromLastError();
    return false;
}

int MvTemporaryArchiveFile::DuplicateDescriptor() const
{
    if (m_descriptor == -1) {
        errno = EBADF;
        return -1;
    }
    return ::fcntl(m_descriptor, F_DUPFD_CLOEXEC, 0);
}

HRESULT MvTemporaryArchiveFile::GiveUnnamedFileAName()
{
    // linkat cannot replace a name, so the file first gets a fresh hidden name
    // of its own and is then renamed over the destination like a named one.
    const std::string self = "/proc/self/fd/" + std::to_string(m_descriptor);
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        const std::string candidate = CandidateName();
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            m_path = candidate;
            return S_OK;
        }
        if (errno != EEXIST) {
            return MvResultCode::FromLastError();
        }
    }
    return MvResultCode::FromErrno(EEXIST);
}

HRESULT MvTemporaryArchiveFile::FlushFolder() const
{
    const int folder = ::open(OpenableFolder(m_folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder == -1) {
        return MvResultCode::FromLastError();
    }
    // Some file systems cannot flush a folder and say so with EINVAL; the
    // rename is then as durable as they make it.
    const bool flushed = ::fsync(folder) == 0 || errno == EINVAL;
    const HRESULT result = flushed ? S_OK : MvResultCode::FromLastError();
    ::close(folder);
    return result;
}

HRESULT MvTemporaryArchiveFile::Commit()
{
    if (m_descriptor == -1) {
        return m_creationError != S_OK ? m_creationError : E_FAIL;
    }
    // Without this flush a power cut after the rename can leave the
    // destination name on an empty file where the old archive was.
    if (::fsync(m_descriptor) != 0) {
        return MvResultCode::FromLastError();
    }
    if (m_path.empty()) {
        const HRESULT named = GiveUnnamedFileAName();
        if (named != S_OK) {
            return named;
        }
    }
    if (::rename(m_path.c_str(), m_destination.c_str()) != 0) {
        return MvResultCode::FromLastError();
    }
    m_committed = true;
    return FlushFolder();
}
