#include "MvCompressJob.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "engine/MvUtf8.h"
#include "MvCompressSessionSevenZip.h"
#include "MvCompressSessionZip.h"
#include "MvUpdateCallback.h"

namespace {

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The errno of a system error carried in a result code, else 0.
int ErrnoOf(HRESULT result)
{
    const auto code = static_cast<UInt32>(result);
    return (code & 0xFFFF0000u) == 0x80070000u ? static_cast<int>(code & 0xFFFFu) : 0;
}

bool IsDestinationError(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EROFS || error == EFBIG;
}

}  // namespace

MvCompressJob::MvCompressJob(std::string destination, int format, MvFileItemCollection::CoverCallback* cover,
                             MvUpdateCallbackUI* progress)
    : m_destination(std::move(destination)),
      m_format(format),
      m_progressReceiver(progress),
      m_collection(std::make_unique<MvFileItemCollection>(cover))
{
}

// The session holds a reference to the update callback, which reads the
// collection: the session goes first, the collection last.
MvCompressJob::~MvCompressJob()
{
    m_session.reset();
    m_updateCallback = MvComRef<MvUpdateCallback>();
    m_collection.reset();
}

Int32 MvCompressJob::ItemCount() const
{
    return m_collection->GetCount();
}

MvCompressJob::Summary MvCompressJob::GetSummary() const
{
    return Summary{m_result, m_outcome, m_destination, m_failedPath, m_error, m_notAFile};
}

MvCompressJob::Presence MvCompressJob::DestinationPresence(int& error) const
{
    struct stat status;
    if (::lstat(m_destination.c_str(), &status) == 0) {
        return Presence::Present;
    }
    error = errno;
    // A missing folder on the way is not a reason to refuse here: writing
    // the archive reports it with the folder named.
    return (error == ENOENT || error == ENOTDIR) ? Presence::Absent : Presence::Unknown;
}

HRESULT MvCompressJob::Expand(const std::vector<Source>& sources)
{
    for (const Source& source : sources) {
        const HRESULT added =
            source.isDirectory ? m_collection->AddDirectory(source.path) : m_collection->AddFile(source.path);
        if (added == S_OK) {
            continue;
        }
        m_result = added;
        if (added == MvFileItemCollection::kExpansionFailed) {
            // Named even when the path reads again by now: it failed the listing.
            m_failedPath = m_collection->FailedPath();
            m_failureReason = m_collection->FailureReason();
            ProbeSource(m_failedPath, m_error, m_notAFile);
            m_outcome = Outcome::SourceUnreadable;
        } else {
            // A duplicate question answered with abort.
            m_result = E_ABORT;
            m_outcome = Outcome::Cancelled;
        }
        return m_result;
    }
    m_updateCallback = MvComRef<MvUpdateCallback>(new MvUpdateCallback(m_collection.get(), this));
    m_session = MakeSession();
    return S_OK;
}

std::unique_ptr<MvCompressSession> MvCompressJob::MakeSession() const
{
    const std::wstring destination = mvutf8::ToWide(m_destination);
    if (m_format == FormatZip) {
        return std::make_unique<MvCompressSessionZip>(destination.c_str(), ItemCount(), m_updateCallback.Get());
    }
    return std::make_unique<MvCompressSessionSevenZip>(destination.c_str(), ItemCount(), m_updateCallback.Get());
}

HRESULT MvCompressJob::Compress()
{
    if (!m_session) {
        m_result = E_FAIL;
        m_outcome = Outcome::Failed;
        return m_result;
    }
    Judge(m_session->Compress());
    return m_result;
}

HRESULT MvCompressJob::SetProgress(double percent)
{
    if (m_cancelRequested) {
        return E_ABORT;
    }
    m_progress = percent;
    return m_progressReceiver != nullptr ? m_progressReceiver->SetProgress(percent) : S_OK;
}

void MvCompressJob::Judge(HRESULT result)
{
    m_result = result;
    if (result == S_OK) {
        m_outcome = Outcome::Succeeded;
        return;
    }
    if (result == E_ABORT) {
        m_outcome = Outcome::Cancelled;
        return;
    }
    m_error = ErrnoOf(result);
    // The library reports only a code; the cause is looked for where the
    // archive was to go, then among the sources, which may have changed
    // since they were listed.
    if (m_updateCallback && !m_updateCallback->FailedPath().empty()) {
        // The update callback itself could not open a source.
        m_failedPath = m_updateCallback->FailedPath();
        m_failureReason = m_updateCallback->FailureReason();
        ProbeSource(m_failedPath, m_error, m_notAFile);
        m_outcome = Outcome::SourceUnreadable;
        return;
    }
    if (IsDestinationError(m_error) || FindUnwritableDestination()) {
        m_failedPath = FolderOf(m_destination);
        m_outcome = Outcome::DestinationUnwritable;
    } else if (FindUnreadableSource()) {
        m_outcome = Outcome::SourceUnreadable;
    } else {
        m_outcome = Outcome::Failed;
    }
    if (m_notAFile) {
        m_failureReason = "not a regular file";
    } else if (m_error != 0) {
        m_failureReason = std::strerror(m_error);
    }
}

bool MvCompressJob::FindUnwritableDestination()
{
    const std::string folder = FolderOf(m_destination);
    struct stat status;
    if (::stat(folder.c_str(), &status) != 0) {
        m_error = errno;
        return true;
    }
    if (!S_ISDIR(status.st_mode)) {
        m_error = ENOTDIR;
        return true;
    }
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        m_error = errno;
        return true;
    }
    struct statvfs space;
    if (::statvfs(folder.c_str(), &space) == 0 && (space.f_bavail == 0 || space.f_favail == 0)) {
        m_error = ENOSPC;
        return true;
    }
    return false;
}

bool MvCompressJob::FindUnreadableSource()
{
    for (Int32 i = 0; i < ItemCount(); ++i) {
        if (m_collection->IsDirectory(i)) {
            continue;
        }
        std::string path = m_collection->GetPath(i);
        int error = 0;
        bool notAFile = false;
        if (!ProbeSource(path, error, notAFile)) {
            m_failedPath = std::move(path);
            m_error = error;
            m_notAFile = notAFile;
            return true;
        }
    }
    return false;
}

// Whether path can be opened as what it was listed as; when not, the errno
// (0 when none tells) and whether it is no regular file.
bool MvCompressJob::ProbeSource(const std::string& path, int& error, bool& notAFile)
{
    error = 0;
    notAFile = false;
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) {
        error = errno;
        return false;
    }
    if (!S_ISDIR(status.st_mode) && !S_ISREG(status.st_mode)) {
        notAFile = true;
        return false;
    }
    // A folder must be listable, a file readable; neither open may block.
    const int flags = S_ISDIR(status.st_mode) ? O_RDONLY | O_DIRECTORY : O_RDONLY | O_NONBLOCK | O_NOCTTY;
    const int descriptor = ::open(path.c_str(), flags | O_CLOEXEC);
    if (descriptor == -1) {
        error = errno;
        return false;
    }
    ::close(descriptor);
    return true;
}
