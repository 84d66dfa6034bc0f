/*
 * Opens an archive for the library and answers the library's questions while it reads. Run splits
 * the path into m_folder and m_openName, moves to the set's first volume when that file is there,
 * records in m_volumes what it finds, and hands the file to MvArchiveOpener with this action as
 * the callback. Each TryFormat attempt calls BeginAttempt, which restarts m_volumePaths, while
 * m_filesHandedOut keeps growing across attempts. GetStream hands out sibling volumes from
 * m_folder only, and the progress, name and password calls are passed to the delegate inside
 * MvBoundaryGuard. OpenAnotherReader reuses the same state to open a second reader with a format
 * already known.
 */
#include "MvArchiveOpenAction.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "engine/MvArchiveEngine.h"
#include "engine/MvBoundaryGuard.h"
#include "engine/MvComRef.h"
#include "engine/MvFileBase.h"
#include "engine/MvFileInStream.h"
#include "engine/MvPropVariant.h"
#include "engine/MvReaderDamage.h"
#include "engine/MvResultCode.h"
#include "engine/MvUtf8.h"
#include "MvArchive.h"
#include "MvArchiveOpener.h"
#include "MvVolumeName.h"

namespace {

// The size of a regular file; -1 for anything else.
off_t RegularFileSize(const std::string& path)
{
    struct stat status;
    // stat follows symbolic links, so a link to a regular file counts as one; a directory, a
    // device or a missing path gives -1.
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) ? status.st_size : -1;
}

bool IsRegularFile(const std::string& path)
{
    return RegularFileSize(path) >= 0;
}

// A volume name the library builds from the first volume's name never leaves
// that volume's folder.
bool IsPlainFileName(const std::string& name)
{
    // A NUL is refused because the name later reaches stat and the stream through c_str, which
    // would cut it short at that byte.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

}  // namespace

MvArchiveOpenAction::MvArchiveOpenAction(std::string path, MvArchiveOpenActionDelegate* delegate)
    : m_path(std::move(path)), m_delegate(delegate)
{
}

void MvArchiveOpenAction::SplitPath()
{
    const std::string& given = m_path;
    const std::size_t slash = given.rfind('/');
    // For "x/y.7z" this gives "x" and "y.7z"; for "/y.7z" the slash is at 0, so the folder keeps
    // it as "/"; for "y.7z" the folder is ".".
    m_folder = slash == std::string::npos ? std::string(".") : given.substr(0, slash == 0 ? 1 : slash);
    m_openName = slash == std::string::npos ? given : given.substr(slash + 1);
}

HRESULT MvArchiveOpenAction::Run()
{
    SplitPath();
    // The slash is looked up again because m_openName may be replaced below; with no folder in the
    // path, openPath stays a bare name as it was given.
    const std::size_t slash = m_path.rfind('/');

    // Any volume of a set opens the whole set, from its first volume when that is there.
    const std::string first = MvVolumeName(m_openName).First();
    std::string openPath = m_path;
    // Handed a later volume whose first volume is not beside it, Run opens the given file and
    // records the gap.
    const bool firstMissing = first != m_openName && !SiblingExists(first);
    if (first != m_openName && !firstMissing) {
        m_openName = first;
        openPath = slash == std::string::npos ? first : m_folder + "/" + first;
    }
    m_volumes.Begin(m_openName);
    if (firstMissing) {
        NoteMissingVolume(first);
    }
    // A file that is not there is no format's to judge.
    struct stat status;
    // The error is read at once, before NoteOpened can change it.
    if (::stat(openPath.c_str(), &status) != 0) {
        const HRESULT missing = MvResultCode::FromLastError();
        m_volumes.NoteOpened(false);
        return missing;
    }
    // An existing path that is not a regular file still goes to the opener; only its size goes
    // unrecorded.
    const off_t openSize = RegularFileSize(openPath);
    if (openSize >= 0) {
        m_volumes.NoteHandedOut(m_openName, static_cast<std::uint64_t>(openSize));
    }
    MvArchiveOpener opener(*this);
    const HRESULT opened = opener.Open(openPath, &m_archive);
    m_recognised = opened == S_OK || opener.Recognised();
    m_volumes.NoteOpened(opened == S_OK);
    return opened;
}

HRESULT MvArchiveOpenAction::OpenAnotherReader(const MvArchive& first, std::unique_ptr<MvArchive>& out)
{
    // The action is reused, so its path and name now follow the reopen path. The opener sets one
    // only for a whole plain file not read through libarchive; otherwise it is empty.
    m_path = first.ReopenPath();
    if (m_path.empty()) {
        return E_FAIL;
    }
    SplitPath();
    m_volumes.Begin(m_openName);
    BeginAttempt();
    const MvComRef<MvFileInStream> stream(new MvFileInStream(m_path.c_str()));
    if (!stream->IsOpen()) {
        return MvResultFromErrno(stream->LastError());
    }
    IInArchive* created = nullptr;
    // No detection here: the first reader's format is used directly, with this action as the
    // callback.
    const HRESULT opened = MvArchiveEngine::Instance().OpenWithFormat(stream.Get(), first.Format(), this, &created);
    if (opened != S_OK) {
        return opened;
    }
    MvComRef<IInArchive> reader = MvComRef<IInArchive>::Adopt(created);
    // The file changed under us, say: its items are not those of the table.
    UInt32 count = 0;
    // If the count differs, the first archive's item indices would not hold for this reader, so it
    // is closed and refused.
    if (reader->GetNumberOfItems(&count) != S_OK || count != first.ItemCount()) {
        reader->Close();
        return E_FAIL;
    }
    out = std::make_unique<MvArchive>(first, reader.Detach(), MvStreamSize(stream.Get()));
    return S_OK;
}

void MvArchiveOpenAction::BeginAttempt()
{
    // The path is always joined to the folder, so a bare "y.7z" is recorded as "./y.7z".
    m_volumePaths.assign(1, m_folder + "/" + m_openName);
    NoteHandedOut(m_volumePaths.front());
}

void MvArchiveOpenAction::NoteHandedOut(const std::string& path)
{
    // A linear search keeps each path once, in the order it was first handed out.
    if (std::find(m_filesHandedOut.begin(), m_filesHandedOut.end(), path) == m_filesHandedOut.end()) {
        m_filesHandedOut.push_back(path);
    }
}

bool MvArchiveOpenAction::SiblingExists(const std::string& name) const
{
    return IsRegularFile(m_folder + "/" + name);
}

void MvArchiveOpenAction::NoteMissingVolume(const std::string& name)
{
    const std::string next = MvVolumeName(name).Next();
    // Whether the volume after the gap exists tells the diagnosis that the set goes on beyond the
    // missing one.
    m_volumes.NoteMissing(name, !next.empty() && SiblingExists(next));
}

void MvArchiveOpenAction::NoteOpenDamage(const MvOpenDamage& damage)
{
    // Only cutShort from the reported damage is used.
    if (damage.cutShort) {
        m_volumes.NoteCutShort();
    }
}

HRESULT MvArchiveOpenAction::QueryInterface(const GUID& iid, void** out)
{
    // No IProgress: this callback's SetTotal takes pointers where IProgress's
    // takes a number, so a caller using it as IProgress would read a number
    // as a pointer.
    return MvAnswerQuery(iid, out,
                         {
                             {IID_IArchiveOpenCallback, static_cast<IArchiveOpenCallback*>(this)},
                             {IID_IArchiveOpenVolumeCallback, static_cast<IArchiveOpenVolumeCallback*>(this)},
                             {IID_IArchiveOpenSetSubArchiveName, static_cast<IArchiveOpenSetSubArchiveName*>(this)},
                             {IID_ICryptoGetTextPassword, static_cast<ICryptoGetTextPassword*>(this)},
                             {IID_ICryptoGetTextPassword2, static_cast<ICryptoGetTextPassword2*>(this)},
                         });
}

HRESULT MvArchiveOpenAction::SetTotal(const UInt64* files, const UInt64* bytes)
{
    return MvBoundaryGuard([&]() -> HRESULT {
        return m_delegate ? m_delegate->SetTotal(files, bytes) : S_OK;
    });
}

HRESULT MvArchiveOpenAction::SetCompleted(const UInt64* files, const UInt64* bytes)
{
    return MvBoundaryGuard([&]() -> HRESULT {
        return m_delegate ? m_delegate->SetCompleted(files, bytes) : S_OK;
    });
}

HRESULT MvArchiveOpenAction::GetProperty(PROPID propID, PROPVARIANT* value)
{
    return MvBoundaryGuard([&]() -> HRESULT {
        MvPropVariant answer;
        if (propID == kpidName) {
            // Only kpidName gets an answer; any other property gets the empty variant.
            answer.SetString(mvutf8::ToWide(m_openName).c_str());
        }
        return answer.Detach(value);
    });
}

HRESULT MvArchiveOpenAction::GetStream(const wchar_t* name, IInStream** inStream)
{
    return MvBoundaryGuard([&]() -> HRESULT {
        if (inStream == nullptr) {
            return E_FAIL;
        }
        *inStream = nullptr;
        // A null name becomes empty and is refused by the check below, which also keeps every
        // request inside m_folder.
        const std::string fileName = name != nullptr ? mvutf8::FromWide(name) : std::string();
        if (!IsPlainFileName(fileName)) {
            // S_FALSE tells the library the volume is not there; E_FAIL above is kept for a null
            // out pointer.
            return S_FALSE;
        }
        const std::string path = m_folder + "/" + fileName;
        const off_t size = RegularFileSize(path);
        // The stream is created only after stat finds a regular file, and the size recorded below
        // is the one stat gave.
        MvComRef<MvFileInStream> stream(size >= 0 ? new MvFileInStream(path.c_str()) : nullptr);
        if (!stream || !stream->IsOpen()) {
            NoteMissingVolume(fileName);
            return S_FALSE;
        }
        m_volumes.NoteHandedOut(fileName, static_cast<std::uint64_t>(size));
        // Added to this attempt's list in the order the library asks, and to the list across all
        // attempts once.
        m_volumePaths.push_back(path);
        NoteHandedOut(path);
        *inStream = stream.Detach();
        return S_OK;
    });
}

HRESULT MvArchiveOpenAction::SetSubArchiveName(const wchar_t* name)
{
    return MvBoundaryGuard([&]() -> HRESULT {
        return m_delegate ? m_delegate->SetSubArchiveName(name) : S_OK;
    });
}

// With nobody to ask, a password question is refused: answering S_OK without
// a password would let the library go on as if one had been given.
HRESULT MvArchiveOpenAction::CryptoGetTextPassword(BSTR* password)
{
    return MvBoundaryGuard([&]() -> HRESULT {
        return m_delegate ? m_delegate->CryptoGetTextPassword(password) : E_ABORT;
    });
}

HRESULT MvArchiveOpenAction::CryptoGetTextPassword2(Int32* passwordIsDefined, BSTR* password)
{
    return MvBoundaryGuard([&]() -> HRESULT {
        // Without a delegate this is refused in the same way as the single-answer question.
        return m_delegate ? m_delegate->CryptoGetTextPassword2(passwordIsDefined, password) : E_ABORT;
    });
}
