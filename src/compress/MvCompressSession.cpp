/*
 * Runs one compression from the chosen sources to a finished archive and, after a failure, works
 * out its cause. Run calls List, which expands the sources into the collection, then Compress,
 * which builds an MvArchiveUpdateAction over that collection and the format's MvArchiveUpdate and
 * passes the library's result to Judge. The session is the collection's duplicate question and the
 * action's delegate, so duplicate questions, progress, byte counts and the current item all come
 * back through it before they go on to the session's own delegate. Finish or Judge records the
 * outcome in m_verdict and m_result, and Run returns the verdict.
 */
#include "MvCompressSession.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "MvArchiveUpdateAction.h"
#include "MvCompressSessionDelegate.h"
#include "MvSevenZipUpdate.h"
#include "MvTarUpdate.h"
#include "MvZipUpdate.h"
#include "engine/MvResultCode.h"

namespace {

// The folder part of a path: "/a/b.zip" gives "/a", "/x.zip" gives "/", and "x.zip" with no slash
// gives ".".
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The last component: "/a/b.7z" gives "b.7z"; a path without a slash is returned whole.
std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// NAME.NNN: the volume of a set named NAME (three digits or more).
bool IsVolumeOf(const std::string& entry, const std::string& name)
{
    // With name "a.7z": "a.7z.001" passes the length, prefix and dot tests and has only digits
    // after the dot; "a.7z.01" is one byte too short, and "a.7z.1x" fails the digit test.
    if (entry.size() < name.size() + 4 || entry.compare(0, name.size(), name) != 0 || entry[name.size()] != '.') {
        return false;
    }
    return entry.find_first_not_of("0123456789", name.size() + 1) == std::string::npos;
}

bool IsTar(MvCompressFormat format)
{
    return format == MvCompressFormat::TarGz || format == MvCompressFormat::TarXz;
}

// The regular files among the items and their bytes together.
void CountFiles(const MvFileItemCollection& collection, UInt64& files, UInt64& bytes)
{
    // Directories and links add nothing; the counts are added to whatever the caller passed in, so
    // the caller must start them at 0.
    for (Int32 i = 0; i < collection.GetCount(); ++i) {
        const MvFileItem& item = collection.GetItem(i);
        if (!item.IsDirectory() && !item.IsLink()) {
            ++files;
            bytes += item.Size();
        }
    }
}

// These errno values put the blame on the destination's file system without probing the folder.
bool IsDestinationError(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EROFS || error == EFBIG;
}

}  // namespace

MvCompressSession::MvCompressSession(std::string destination, MvCompressFormat format,
                                     MvCompressSessionDelegate* delegate)
    : m_destination(std::move(destination)),
      m_format(format),
      m_delegate(delegate)
{
    // The collection asks its duplicate questions of the session, which hands
    // them over to the delegate.
    MvFileItemCollection::DuplicateQuestion* question = this;
    m_collection = std::make_unique<MvFileItemCollection>(question);
}

// The update holds a reference to the action, which reads the collection:
// the update goes first (it is made and dropped inside Compress), the
// collection last.
MvCompressSession::~MvCompressSession()
{
    // The action keeps a raw pointer to the collection, so it must be released before the
    // collection is.
    m_action = MvComRef<MvArchiveUpdateAction>();
    m_collection.reset();
}

Int32 MvCompressSession::ItemCount() const
{
    return m_collection->GetCount();
}

bool MvCompressSession::WritesVolumes() const
{
    // The tar formats ignore volumeSize, so a tar archive is always a single file.
    return m_options.volumeSize > 0 && !IsTar(m_format);
}

MvCompressSession::Presence MvCompressSession::DestinationPresence(int& error) const
{
    // For a volume set, the plain destination path is never written; any NAME.NNN next to it
    // counts as present.
    if (WritesVolumes()) {
        return VolumePresence(error);
    }
    struct stat status;
    if (::lstat(m_destination.c_str(), &status) == 0) {
        return Presence::Present;
    }
    error = errno;
    // A missing folder on the way is not a reason to refuse here: writing
    // the archive reports it with the folder named.
    return (error == ENOENT || error == ENOTDIR) ? Presence::Absent : Presence::Unknown;
}

MvCompressSession::Presence MvCompressSession::VolumePresence(int& error) const
{
    const std::string folder = FolderOf(m_destination);
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr) {
        error = errno;
        return (error == ENOENT || error == ENOTDIR) ? Presence::Absent : Presence::Unknown;
    }
    const std::string name = NameOf(m_destination);
    Presence presence = Presence::Absent;
    // readdir returns null both at the end and on an error, so only errno, cleared here, tells
    // them apart.
    errno = 0;
    while (const dirent* entry = ::readdir(directory)) {
        if (IsVolumeOf(entry->d_name, name)) {
            presence = Presence::Present;
            break;
        }
    }
    // An error after a match is ignored; without a match it means the folder could not be read to
    // the end, so the answer is Unknown.
    if (presence == Presence::Absent && errno != 0) {
        error = errno;
        presence = Presence::Unknown;
    }
    ::closedir(directory);
    return presence;
}

MvCompressSession::Verdict MvCompressSession::Run()
{
    // When List fails it has already set the verdict, and Compress does not run.
    if (List()) {
        Compress();
    }
    return m_verdict;
}

void MvCompressSession::Finish(Verdict verdict, HRESULT result)
{
    m_verdict = verdict;
    m_result = result;
}

// ---- The steps -------------------------------------------------------------

bool MvCompressSession::List()
{
    // tar stores links as links; ZIP and 7z store what they point to.
    m_collection->KeepLinks(IsTar(m_format));
    // Listing stops at the first source that fails, so later sources are never added.
    for (const Source& source : m_sources) {
        const HRESULT added =
            source.isDirectory ? m_collection->AddDirectory(source.path) : m_collection->AddFile(source.path);
        if (added == S_OK) {
            continue;
        }
        m_listingFailed = true;
        if (added == MvFileItemCollection::kExpansionFailed) {
            // Named even when the path reads again by now: it failed the listing.
            m_failedPath = m_collection->FailedPath();
            m_failureReason = m_collection->FailureReason();
            ProbeSource(m_failedPath, m_error, m_notAFile);
            Finish(Verdict::SourceUnreadable, added);
        } else {
            // A duplicate question answered with abort, refused or cancelled.
            Finish(Verdict::Cancelled, E_ABORT);
        }
        return false;
    }
    // The delegate hears ItemsListed only once every source has been added.
    if (m_delegate != nullptr) {
        m_delegate->ItemsListed(*this);
    }
    return true;
}

bool MvCompressSession::AcceptsPassword(MvCompressFormat format, const std::string& password)
{
    if (format != MvCompressFormat::Zip) {
        return true;
    }
    // A byte with the high bit set fails the test, so "pässword", whose ä is two UTF-8 bytes above
    // 0x7F, is refused for ZIP; every other format accepts any password.
    return std::all_of(password.begin(), password.end(), [](char c) { return (c & 0x80) == 0; });
}

void MvCompressSession::Compress()
{
    // A cancel that arrives between List and Compress ends the run before anything is written.
    if (m_cancelRequested) {
        Finish(Verdict::Cancelled, E_ABORT);
        return;
    }
    if (!AcceptsPassword(m_format, m_options.password)) {
        m_failureReason = "a ZIP password must be ASCII";
        Finish(Verdict::Failed, E_INVALIDARG);
        return;
    }
    // The action reports back to this session, so SetProgress, BytesDone and ItemStarted run on
    // the thread that runs the update.
    m_action = MvComRef<MvArchiveUpdateAction>(new MvArchiveUpdateAction(m_collection.get(), this));
    const std::unique_ptr<MvArchiveUpdate> update = MakeUpdate();
    // A null update, for a format value the switch does not cover, is judged as E_INVALIDARG.
    Judge(update ? update->Run() : E_INVALIDARG);
}

std::unique_ptr<MvArchiveUpdate> MvCompressSession::MakeUpdate() const
{
    std::unique_ptr<MvArchiveUpdate> update;
    switch (m_format) {
    case MvCompressFormat::Zip: {
        auto zip = std::make_unique<MvZipUpdate>(m_destination, ItemCount(), m_action.Get());
        UInt64 files = 0;
        UInt64 bytes = 0;
        // Only the ZIP writer is given the regular-file count and byte total.
        CountFiles(*m_collection, files, bytes);
        zip->SetFileSizes(files, bytes);
        update = std::move(zip);
        break;
    }
    case MvCompressFormat::SevenZip:
        update = std::make_unique<MvSevenZipUpdate>(m_destination, ItemCount(), m_action.Get());
        break;
    case MvCompressFormat::TarGz:
        update = std::make_unique<MvTarUpdate>(m_destination, ItemCount(), m_action.Get(),
                                               MvTarUpdate::Compressor::Gzip);
        break;
    case MvCompressFormat::TarXz:
        update = std::make_unique<MvTarUpdate>(m_destination, ItemCount(), m_action.Get(),
                                               MvTarUpdate::Compressor::Xz);
        break;
    }
    if (update) {
        update->SetOptions(m_options);
    }
    return update;
}

// ---- Questions and progress ------------------------------------------------

void MvCompressSession::Cancel()
{
    m_cancelRequested = true;
    // Cancelling the pending duplicate question as well keeps a listing that waits on an answer
    // from blocking the cancel.
    m_duplicates.Cancel();
}

void MvCompressSession::AnswerDuplicate(MvDuplicateAnswer answer)
{
    m_duplicates.Give(answer);
}

void MvCompressSession::RefuseDuplicate()
{
    m_duplicates.Refuse();
}

MvDuplicateAnswer MvCompressSession::AskDuplicate(const std::string& newPath, const MvFileItem& existingItem,
                                                  const std::string& archiveName)
{
    const MvDuplicateQuestion question{newPath, existingItem.Path(), archiveName};
    // With no delegate to ask, the question is refused at once instead of waiting for an answer.
    const auto answer = m_duplicates.Ask([&] {
        if (m_delegate != nullptr) {
            m_delegate->DuplicateFound(*this, question);
        } else {
            m_duplicates.Refuse();
        }
    });
    // Each clash is a question of its own.
    m_duplicates.Forget();
    // A missing answer, after a refusal or a cancel, counts as Abort, which List turns into a
    // Cancelled verdict.
    return answer.value_or(MvDuplicateAnswer::Abort);
}

HRESULT MvCompressSession::SetProgress(double percent)
{
    // E_ABORT goes back through the action to the library, which stops the update.
    if (m_cancelRequested) {
        return E_ABORT;
    }
    // The percentage is stored before the delegate is told, so ProgressChanged can read it from
    // the session.
    m_percentage = percent;
    if (m_delegate != nullptr) {
        m_delegate->ProgressChanged(*this);
    }
    return S_OK;
}

void MvCompressSession::BytesDone(UInt64 completed, UInt64 total)
{
    m_totalBytes = total;
    m_completedBytes = completed;
}

void MvCompressSession::ItemStarted(const std::string& archiveName)
{
    m_currentItem.Set(archiveName);
}

// ---- The verdict -----------------------------------------------------------

void MvCompressSession::Judge(HRESULT result)
{
    // Success and cancel need no diagnosis; any other code goes on to a search for the cause.
    if (result == S_OK) {
        Finish(Verdict::Succeeded, result);
        return;
    }
    if (result == E_ABORT) {
        Finish(Verdict::Cancelled, result);
        return;
    }
    // From here on the verdict is set directly and not through Finish, because m_result is already
    // recorded.
    m_result = result;
    m_error = MvResultCode::ErrnoOf(result);
    // The library reports only a code; the cause is looked for where the
    // archive was to go, then among the sources, which may have changed
    // since they were listed.
    if (!m_action->FailedPath().empty()) {
        // The action itself could not open a source.
        m_failedPath = m_action->FailedPath();
        m_failureReason = m_action->FailureReason();
        ProbeSource(m_failedPath, m_error, m_notAFile);
        m_verdict = Verdict::SourceUnreadable;
        return;
    }
    // When the errno already points at the destination, for example ENOSPC, the folder is not
    // probed, and m_error keeps that value.
    if (IsDestinationError(m_error) || FindUnwritableDestination()) {
        m_failedPath = FolderOf(m_destination);
        m_verdict = Verdict::DestinationUnwritable;
    } else if (FindUnreadableSource()) {
        m_verdict = Verdict::SourceUnreadable;
    } else {
        m_verdict = Verdict::Failed;
    }
    // When the search finds neither a non-regular file nor an errno, m_failureReason is left as it
    // was.
    if (m_notAFile) {
        m_failureReason = "not a regular file";
    } else if (m_error != 0) {
        m_failureReason = std::strerror(m_error);
    }
}

bool MvCompressSession::FindUnwritableDestination()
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
    // A failed statvfs does not count against the folder; no free blocks or no free inodes for
    // unprivileged use is reported as ENOSPC.
    if (::statvfs(folder.c_str(), &space) == 0 && (space.f_bavail == 0 || space.f_favail == 0)) {
        m_error = ENOSPC;
        return true;
    }
    return false;
}

bool MvCompressSession::FindUnreadableSource()
{
    for (Int32 i = 0; i < ItemCount(); ++i) {
        // Only files are probed again here; the folders were already checked while they were
        // listed.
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
bool MvCompressSession::ProbeSource(const std::string& path, int& error, bool& notAFile)
{
    error = 0;
    notAFile = false;
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) {
        error = errno;
        return false;
    }
    // A fifo, a device or a socket is refused with error left at 0, because stat follows links and
    // a link that reaches one is refused too.
    if (!S_ISDIR(status.st_mode) && !S_ISREG(status.st_mode)) {
        notAFile = true;
        return false;
    }
    // A folder must be listable, a file readable; neither open may block.
    const int flags = S_ISDIR(status.st_mode) ? O_RDONLY | O_DIRECTORY : O_RDONLY | O_NONBLOCK | O_NOCTTY;
    // O_CLOEXEC keeps the probe's descriptor out of any process started before it is closed.
    const int descriptor = ::open(path.c_str(), flags | O_CLOEXEC);
    if (descriptor == -1) {
        error = errno;
        return false;
    }
    ::close(descriptor);
    return true;
}
