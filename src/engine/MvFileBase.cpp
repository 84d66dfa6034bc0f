/*
 * Wraps one POSIX file descriptor. Open turns an iostream open mode into open(2) flags and retries
 * while interrupted. It replaces the held descriptor only once the new open has succeeded. Seek,
 * Read and Write each make one system call on the held descriptor and record a failure's errno
 * through Fail, so that LastError can report it. A call on a closed object fails through NotOpen,
 * which keeps the cause of a failed open when there is one.
 */
#include "MvFileBase.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "MvUtf8.h"

MvFileBase::~MvFileBase()
{
    Close();
}

void MvFileBase::Close()
{
    if (m_descriptor != -1) {
        ::close(m_descriptor);
        // Marking -1 turns a second Close, or the destructor after Close, into a no-op instead of
        // closing a descriptor number that may have been reused.
        m_descriptor = -1;
    }
}

bool MvFileBase::Fail(int error)
{
    m_lastError = error;
    // Returns false so that callers can write "return Fail(errno)"; a later successful call does
    // not clear m_lastError.
    return false;
}

// A call on a file that never opened fails with the open's own cause.
bool MvFileBase::NotOpen()
{
    return Fail(m_lastError != 0 ? m_lastError : EBADF);
}

int MvFileBase::OpenFlagsForMode(std::ios_base::openmode mode)
{
    const bool in = (mode & std::ios_base::in) != 0;
    const bool out = (mode & std::ios_base::out) != 0;
    // With in|out this gives O_RDWR; with out|trunc it gives O_WRONLY|O_TRUNC|O_CREAT; app without
    // out gets O_WRONLY|O_APPEND and no O_CREAT.
    int flags = in ? (out ? O_RDWR : O_RDONLY) : O_WRONLY;
    if (mode & std::ios_base::app) {
        flags |= O_APPEND;
    }
    if (mode & std::ios_base::trunc) {
        flags |= O_TRUNC;
    }
    if (out) {
        flags |= O_CREAT;
    }
    return flags;
}

bool MvFileBase::Open(const std::string& path, std::ios_base::openmode mode, int extraFlags, unsigned permissions)
{
    // Set before the open, so Path names the file even when the open fails.
    m_path = path;
    // Close-on-exec: a file manager started from this process must not inherit
    // descriptors of archives being read or written.
    const int flags = OpenFlagsForMode(mode) | O_CLOEXEC | extraFlags;
    int descriptor;
    // The open is repeated while a signal interrupts it (EINTR); any other failure is recorded.
    do {
        descriptor = ::open(path.c_str(), flags, static_cast<mode_t>(permissions));
    } while (descriptor == -1 && errno == EINTR);
    if (descriptor == -1) {
        return Fail(errno);
    }
    // The old descriptor is closed only after the new open succeeds, so a failed reopen leaves the
    // previous file in use.
    if (m_descriptor != -1) {
        ::close(m_descriptor);
    }
    m_descriptor = descriptor;
    // ate positions at the end once; app also carries O_APPEND, so every write lands at the end
    // whatever seeks come between.
    if (mode & (std::ios_base::app | std::ios_base::ate)) {
        ::lseek(m_descriptor, 0, SEEK_END);
    }
    return true;
}

void MvFileBase::Adopt(int descriptor, const std::string& path)
{
    if (m_descriptor != -1) {
        ::close(m_descriptor);
    }
    m_descriptor = descriptor;
    m_path = path;
    // An adopted -1 behaves like a file that never opened, with cause EBADF; a real descriptor
    // clears any earlier error.
    m_lastError = descriptor == -1 ? EBADF : 0;
}

bool MvFileBase::Open(const std::wstring& path, std::ios_base::openmode mode, int extraFlags)
{
    // No permissions are passed, so a created file gets the default 0666 less the umask.
    return Open(ToFileSystemPath(path), mode, extraFlags);
}

std::string MvFileBase::ToFileSystemPath(const std::wstring& path)
{
    // Linux file systems store names as the bytes given; UTF-8 without any
    // normalisation is what every other program here writes too.
    return mvutf8::FromWide(path);
}

bool MvFileBase::Seek(Int64 offset, UInt32 origin, UInt64* newPosition)
{
    if (m_descriptor == -1) {
        return NotOpen();
    }
    int whence = SEEK_SET;
    // Any origin other than current or end is taken as counted from the start.
    if (origin == kMvSeekCurrent) {
        whence = SEEK_CUR;
    } else if (origin == kMvSeekEnd) {
        whence = SEEK_END;
    }
    const off_t position = ::lseek(m_descriptor, static_cast<off_t>(offset), whence);
    if (position == static_cast<off_t>(-1)) {
        return Fail(errno);
    }
    if (newPosition != nullptr) {
        *newPosition = static_cast<UInt64>(position);
    }
    return true;
}

bool MvFileBase::Read(void* buffer, UInt32 size, UInt32* processed)
{
    if (m_descriptor == -1) {
        return NotOpen();
    }
    ssize_t count;
    do {
        count = ::read(m_descriptor, buffer, size);
    } while (count == -1 && errno == EINTR);
    // errno is copied at once, before another call can change it; it is used only when count is
    // negative.
    const int error = errno;
    if (processed != nullptr) {
        *processed = count < 0 ? 0 : static_cast<UInt32>(count);
    }
    return count >= 0 || Fail(error);
}

bool MvFileBase::Write(const void* data, UInt32 size, UInt32* processed)
{
    if (m_descriptor == -1) {
        return NotOpen();
    }
    ssize_t count;
    do {
        count = ::write(m_descriptor, data, size);
    } while (count == -1 && errno == EINTR);
    const int error = errno;
    if (processed != nullptr) {
        *processed = count < 0 ? 0 : static_cast<UInt32>(count);
    }
    // A partial write returns true with the shorter count; the caller must write the rest.
    return count >= 0 || Fail(error);
}
