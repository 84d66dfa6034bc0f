#include "MvArchiveExtractAction.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "engine/MvBoundaryGuard.h"
#include "engine/MvBstr.h"
#include "engine/MvPropVariant.h"
#include "engine/MvUtf8.h"
#include "MvArchive.h"

namespace {

namespace NResult = NArchive::NExtract::NOperationResult;

// Unix mode bits travel in the upper half of kpidAttrib when this bit is set.
constexpr UInt32 kAttribUnixExtension = 0x8000;
constexpr UInt32 kExecuteBits = 0111;

void AppendComponents(std::string_view part, std::vector<std::string>& components)
{
    std::size_t start = 0;
    while (start <= part.size()) {
        std::size_t end = part.find('/', start);
        if (end == std::string_view::npos) {
            end = part.size();
        }
        std::string component(part.substr(start, end - start));
        // A NUL would cut the path short when it reaches the system call and
        // could turn a harmless name into "..".
        for (char& c : component) {
            if (c == '\0') {
                c = '_';
            }
        }
        if (!component.empty() && component != "." && component != "..") {
            components.push_back(std::move(component));
        }
        start = end + 1;
    }
}

}  // namespace

std::atomic<unsigned> MvArchiveExtractAction::s_temporaryCounter{0};

MvArchiveExtractAction::MvArchiveExtractAction(const MvArchive* archive, std::string destination,
                                               MvArchiveExtractActionDelegate* delegate)
    : m_archive(archive),
      m_delegate(delegate),
      m_destinationBytes(destination),
      m_ownTree(std::make_unique<MvExtractedTree>(std::move(destination))),
      m_tree(m_ownTree.get())
{
}

MvArchiveExtractAction::MvArchiveExtractAction(const MvArchive* archive, MvExtractedTree* sharedTree,
                                               MvArchiveExtractActionDelegate* delegate)
    : m_archive(archive), m_delegate(delegate), m_destinationBytes(sharedTree->Destination()), m_tree(sharedTree)
{
}

void MvArchiveExtractAction::SetItems(std::vector<UInt32> indices)
{
    m_items = std::move(indices);
    m_someItems = true;
}

HRESULT MvArchiveExtractAction::Run()
{
    HRESULT result = m_tree->EnsureDestination();
    if (result == S_OK) {
        result = m_someItems ? m_archive->ExtractItems(m_items, this) : m_archive->ExtractAll(this);
    }
    DiscardPending();
    if (result == S_OK) {
        result = m_failure;
    }
    if (result == S_OK && m_archive->ReaderReportsDamage()) {
        result = E_FAIL;
    }
    if (m_ownTree) {
        if (result == S_OK) {
            m_ownTree->ApplyFolderTimes();
        } else {
            m_ownTree->RemoveAll();
        }
    }
    return result;
}

HRESULT MvArchiveExtractAction::QueryInterface(const GUID& iid, void** out)
{
    return MvAnswerQuery(
        iid, out,
        {
            {IID_IArchiveExtractCallback, static_cast<IArchiveExtractCallback*>(this)},
            {IID_IArchiveExtractCallbackMessage, static_cast<IArchiveExtractCallbackMessage*>(this)},
            {IID_IArchiveExtractCallbackMessage2, static_cast<IArchiveExtractCallbackMessage2*>(this)},
            {IID_ICryptoGetTextPassword, static_cast<ICryptoGetTextPassword*>(this)},
        });
}

std::vector<std::string> MvArchiveExtractAction::TargetComponents(const MvArchiveItem& item)
{
    std::vector<std::string> components;
    AppendComponents(item.FolderPartBytes(), components);
    AppendComponents(item.NamePartBytes(), components);
    return components;
}

std::vector<std::string> MvArchiveExtractAction::TargetComponents(std::string_view path)
{
    std::vector<std::string> components;
    AppendComponents(path, components);
    return components;
}

std::string MvArchiveExtractAction::JoinBelowDestination(const std::vector<std::string>& components,
                                                         std::size_t count) const
{
    std::string path = m_destinationBytes;
    for (std::size_t i = 0; i < count; ++i) {
        path += '/';
        path += components[i];
    }
    return path;
}

HRESULT MvArchiveExtractAction::GetStream(UInt32 index, ISequentialOutStream** outStream, Int32 askExtractMode)
{
    return MvBoundaryGuard([&]() -> HRESULT {
        // An item the library never reported on did not arrive whole.
        DiscardPending();
        if (askExtractMode == NArchive::NExtract::NAskMode::kSkip) {
            return S_OK;
        }
        const MvArchiveItem* item = m_archive->GetItem(index);
        if (item == nullptr) {
            return E_FAIL;
        }
        const std::vector<std::string> components = TargetComponents(*item);
        if (item->IsFolder()) {
            const HRESULT made = m_tree->EnsureFolders(components, components.size());
            if (made == S_OK) {
                MvPropVariant time;
                // A time the reader cannot read is left out, as for an item
                // stored without one: the folder itself is all there.
                if (m_archive->ReadProperty(index, kpidMTime, &time) == S_OK && time.vt == VT_FILETIME) {
                    m_tree->AddFolderTime(JoinBelowDestination(components, components.size()), time.filetime);
                }
            }
            return made;
        }
        if (components.empty()) {
            // Only skipped components: it would be the destination folder itself.
            return MvResultFromErrno(EISDIR);
        }
        const HRESULT parents = m_tree->EnsureFolders(components, components.size() - 1);
        if (parents != S_OK) {
            return parents;
        }
        if (m_delegate != nullptr) {
            m_delegate->ItemStarted(*item);
        }
        return BeginFile(index, JoinBelowDestination(components, components.size()), outStream);
    });
}

HRESULT MvArchiveExtractAction::BeginFile(UInt32 index, const std::string& target,
                                          ISequentialOutStream** outStream)
{
    m_pending = PendingFile();
    m_pending.target = target;
    MvPropVariant value;
    // A time the reader cannot read is left out, as for an item stored
    // without one: the file's content and mode are what the run guards.
    if (m_archive->ReadProperty(index, kpidMTime, &value) == S_OK && value.vt == VT_FILETIME) {
        m_pending.hasTime = true;
        m_pending.modified = value.filetime;
    }
    // The opening already knows whether any item is a hard link; most
    // archives have none, and then no item is asked.
    if (m_archive->HasHardLinks()) {
        std::string linkTarget;
        const HRESULT link = ReadHardLink(index, linkTarget);
        if (link != S_OK) {
            return link;
        }
        if (!linkTarget.empty()) {
            return BeginHardLink(linkTarget, target);
        }
    }
    UInt32 mode = 0;
    const HRESULT modeRead = ReadFileMode(index, mode);
    if (modeRead != S_OK) {
        return modeRead;
    }
    const unsigned permissions = 0666u | (mode & kExecuteBits);

    // A new file is written in place; a file that was there is replaced only
    // when the item is complete.
    MvComRef<MvFileOutStream> stream(
        new MvFileOutStream(target, O_EXCL | O_NOFOLLOW, permissions));
    if (stream->IsOpen()) {
        m_tree->AddFile(target);
        m_pending.written = target;
    } else if (stream->LastError() == EEXIST) {
        const HRESULT opened = OpenBeside(target, permissions, stream, m_pending.written);
        if (opened != S_OK) {
            return opened;
        }
    } else {
        return MvResultFromErrno(stream->LastError());
    }
    m_pending.stream = std::move(stream);
    m_hasPending = true;
    // The library gets a reference of its own; the pending item keeps one.
    *outStream = MvComRef<MvFileOutStream>(m_pending.stream.Get()).Detach();
    return S_OK;
}

HRESULT MvArchiveExtractAction::OpenBeside(const std::string& target, unsigned permissions,
                                           MvComRef<MvFileOutStream>& stream, std::string& written)
{
    const std::size_t slash = target.rfind('/');
    const std::string folder = target.substr(0, slash + 1);
    // A short name of its own keeps within the file system's name length
    // whatever the target's name is.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = folder + ".mvpart-" + std::to_string(::getpid()) + "-" +
                                      std::to_string(++s_temporaryCounter);
        MvComRef<MvFileOutStream> beside(new MvFileOutStream(candidate, O_EXCL | O_NOFOLLOW, permissions));
        if (beside->IsOpen()) {
            stream = std::move(beside);
            written = candidate;
            return S_OK;
        }
        if (beside->LastError() != EEXIST) {
            return MvResultFromErrno(beside->LastError());
        }
    }
    return MvResultFromErrno(EEXIST);
}

HRESULT MvArchiveExtractAction::ReadHardLink(UInt32 index, std::string& linkTarget) const
{
    // Unread, the item could be taken for a file when it is a link, or the
    // other way round: the step fails instead.
    linkTarget.clear();
    MvPropVariant value;
    HRESULT result = m_archive->ReadProperty(index, kpidHardLink, &value);
    if (result != S_OK || value.vt != VT_BSTR || value.bstrVal == nullptr || value.bstrVal[0] == 0) {
        return result;
    }
    // Formats that store a hard link's data with the link itself deliver it
    // like any file's.
    MvPropVariant size;
    result = m_archive->ReadProperty(index, kpidSize, &size);
    if (result == S_OK && !(size.vt == VT_UI8 && size.uhVal != 0)) {
        linkTarget = mvutf8::FromWide(value.bstrVal);
    }
    return result;
}

HRESULT MvArchiveExtractAction::ReadFileMode(UInt32 index, UInt32& mode) const
{
    // Only the execute bits of a stored mode are kept; set-id and sticky bits
    // never are, and the file-creation mask applies as to any new file. A
    // mode the reader cannot read fails the step rather than lose those bits.
    mode = 0;
    MvPropVariant value;
    HRESULT result = m_archive->ReadProperty(index, kpidPosixAttrib, &value);
    if (result != S_OK) {
        return result;
    }
    if (value.vt == VT_UI4) {
        mode = value.ulVal;
    } else {
        value.Clear();
        result = m_archive->ReadProperty(index, kpidAttrib, &value);
        if (result != S_OK) {
            return result;
        }
        if (value.vt == VT_UI4 && (value.ulVal & kAttribUnixExtension) != 0) {
            mode = value.ulVal >> 16;
        }
    }
    // A mode of another type than a regular file (a folder's, a socket's, or
    // type bits that name nothing, as in a damaged header) says nothing about
    // this file's bits; `7z x` ignores it too.
    if ((mode & S_IFMT) != S_IFREG) {
        mode = 0;
    }
    return S_OK;
}

HRESULT MvArchiveExtractAction::BeginHardLink(const std::string& linkTarget, const std::string& target)
{
    // The link's data is that of an earlier item of this run, found under the
    // same containment rule as every path; it becomes a link to that file.
    const std::vector<std::string> components = TargetComponents(linkTarget);
    const std::string source = JoinBelowDestination(components, components.size());
    if (components.empty() || m_completedFiles.count(source) == 0) {
        return MvResultFromErrno(ENOENT);
    }
    std::string written = target;
    if (::link(source.c_str(), target.c_str()) == 0) {
        m_tree->AddFile(target);
    } else if (errno == EEXIST) {
        written = target.substr(0, target.rfind('/') + 1) + ".mvpart-" + std::to_string(::getpid()) + "-" +
                  std::to_string(++s_temporaryCounter);
        if (::link(source.c_str(), written.c_str()) != 0) {
            return MvResultFromErrno(errno);
        }
    } else {
        return MvResultFromErrno(errno);
    }
    // Complete at once: the library has no data for it and, handed no
    // stream, reports no result for it either.
    m_pending = PendingFile();
    m_pending.target = target;
    m_pending.written = written;
    m_hasPending = true;
    return CommitPending();
}

HRESULT MvArchiveExtractAction::CommitPending()
{
    if (!m_hasPending) {
        return S_OK;
    }
    m_hasPending = false;
    PendingFile pending = std::move(m_pending);
    m_pending = PendingFile();
    if (pending.stream) {
        if (pending.hasTime) {
            timespec times[2];
            MvExtractedTree::FillTimes(pending.modified, times);
            ::futimens(pending.stream->Descriptor(), times);
        }
        pending.stream->Close();
    }
    if (pending.written != pending.target && ::rename(pending.written.c_str(), pending.target.c_str()) != 0) {
        const int error = errno;
        ::unlink(pending.written.c_str());
        return MvResultFromErrno(error);
    }
    // Kept only where a hard link may need it: a set of every path would
    // cost more than the rest of the run's records on many small files.
    if (m_archive->HasHardLinks()) {
        m_completedFiles.insert(pending.target);
    }
    return S_OK;
}

void MvArchiveExtractAction::DiscardPending()
{
    if (!m_hasPending) {
        return;
    }
    m_hasPending = false;
    if (m_pending.stream) {
        m_pending.stream->Close();
    }
    ::unlink(m_pending.written.c_str());
    m_pending = PendingFile();
    NoteFailure(E_FAIL);
}

void MvArchiveExtractAction::NoteFailure(HRESULT failure)
{
    if (m_failure == S_OK) {
        m_failure = failure;
    }
}

HRESULT MvArchiveExtractAction::SetTotal(UInt64 total)
{
    return MvBoundaryGuard([&]() -> HRESULT {
        return m_delegate ? m_delegate->SetTotal(total) : S_OK;
    });
}

HRESULT MvArchiveExtractAction::SetCompleted(const UInt64* completeValue)
{
    return MvBoundaryGuard([&]() -> HRESULT {
        return m_delegate ? m_delegate->SetCompleted(completeValue) : S_OK;
    });
}

HRESULT MvArchiveExtractAction::PrepareOperation(Int32 askExtractMode)
{
    return MvBoundaryGuard([&]() -> HRESULT {
        return m_delegate ? m_delegate->PrepareOperation(askExtractMode) : S_OK;
    });
}

HRESULT MvArchiveExtractAction::SetOperationResult(Int32 opRes)
{
    return MvBoundaryGuard([&]() -> HRESULT {
        HRESULT committed = S_OK;
        if (opRes == NResult::kOK) {
            committed = CommitPending();
            NoteFailure(committed);
        } else {
            DiscardPending();
            NoteFailure(E_FAIL);
        }
        const HRESULT answer = m_delegate ? m_delegate->SetOperationResult(opRes) : S_OK;
        return committed != S_OK ? committed : answer;
    });
}

HRESULT MvArchiveExtractAction::ReportExtractResult(UInt32 indexType, UInt32 index, Int32 opRes)
{
    return MvBoundaryGuard([&]() -> HRESULT {
        if (opRes != NResult::kOK) {
            NoteFailure(E_FAIL);
        }
        return m_delegate ? m_delegate->ReportExtractResult(indexType, index, opRes) : S_OK;
    });
}

// With nobody to ask, a password question is refused rather than answered
// with no password.
HRESULT MvArchiveExtractAction::CryptoGetTextPassword(BSTR* password)
{
    return MvBoundaryGuard([&]() -> HRESULT {
        return m_delegate ? m_delegate->CryptoGetTextPassword(password) : E_ABORT;
    });
}
