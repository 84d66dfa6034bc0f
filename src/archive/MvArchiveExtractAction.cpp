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

// ReportExtractResult's index type for an index of an item in the archive.
constexpr UInt32 kEventIndexInArchive = 1;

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
            result = m_ownTree->Finish();
        }
        if (result != S_OK) {
            m_ownTree->RemoveAll();
        }
    }
    return result;
}

std::vector<MvDeferredLinks::LeftOut> MvArchiveExtractAction::LeftOutLinks() const
{
    return m_ownTree ? m_ownTree->LeftOutLinks() : std::vector<MvDeferredLinks::LeftOut>();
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

void MvArchiveExtractAction::DropLeadingFolder(std::vector<std::string>& components) const
{
    if (!m_leadingFolder.empty() && !components.empty() && components[0] == m_leadingFolder) {
        components.erase(components.begin());
    }
}

std::vector<std::string> MvArchiveExtractAction::DestinationComponents(const MvArchiveItem& item) const
{
    std::vector<std::string> components = TargetComponents(item);
    DropLeadingFolder(components);
    return components;
}

std::vector<std::string> MvArchiveExtractAction::DestinationComponents(std::string_view path) const
{
    std::vector<std::string> components = TargetComponents(path);
    DropLeadingFolder(components);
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
        m_currentItem = index;
        m_hasCurrentItem = true;
        if (askExtractMode == NArchive::NExtract::NAskMode::kSkip) {
            return S_OK;
        }
        const MvArchiveItem* item = m_archive->GetItem(index);
        if (item == nullptr) {
            return E_FAIL;
        }
        const std::vector<std::string> components = DestinationComponents(*item);
        if (item->IsFolder()) {
            return BeginFolder(index, components);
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
        return BeginNonFolder(index, components, outStream);
    });
}

HRESULT MvArchiveExtractAction::BeginFolder(UInt32 index, const std::vector<std::string>& components)
{
    const HRESULT made = m_tree->EnsureFolders(components, components.size());
    if (made != S_OK || components.empty()) {
        return made;
    }
    MvPropVariant time;
    // A time the reader cannot read is left out, as for an item stored
    // without one: the folder itself is all there.
    if (m_archive->ReadProperty(index, kpidMTime, &time) == S_OK && time.vt == VT_FILETIME) {
        m_tree->AddFolderTime(JoinBelowDestination(components, components.size()), time.filetime);
    }
    MvItemMode mode;
    const HRESULT modeRead = MvItemMode::Read(*m_archive, index, mode);
    if (modeRead != S_OK) {
        return modeRead;
    }
    if (mode.GetKind() == MvItemMode::Kind::Folder) {
        m_tree->AddFolderMode(components, mode.PermissionsFor(MvItemMode::Kind::Folder, 0));
    }
    return S_OK;
}

HRESULT MvArchiveExtractAction::BeginNonFolder(UInt32 index, const std::vector<std::string>& components,
                                               ISequentialOutStream** outStream)
{
    const std::string target = JoinBelowDestination(components, components.size());
    m_pending = PendingFile();
    m_pending.target = target;
    ReadFileTime(index);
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
    MvItemMode mode;
    HRESULT result = MvItemMode::Read(*m_archive, index, mode);
    if (result != S_OK) {
        return result;
    }
    // Some readers tell a link by its mode, some by its target alone; the
    // target told as a property is taken before the item's data.
    std::string linkTarget;
    result = ReadSymbolicLink(index, linkTarget);
    if (result != S_OK) {
        return result;
    }
    if (mode.IsSymbolicLink() || !linkTarget.empty()) {
        m_pending.link.target = linkTarget;
        return BeginSymbolicLink(index, components, outStream);
    }
    return BeginFile(mode, target, outStream);
}

void MvArchiveExtractAction::ReadFileTime(UInt32 index)
{
    MvPropVariant value;
    // A time the reader cannot read is left out, as for an item stored
    // without one: the file's content and mode are what the run guards.
    if (m_archive->ReadProperty(index, kpidMTime, &value) == S_OK && value.vt == VT_FILETIME) {
        m_pending.hasTime = true;
        m_pending.modified = value.filetime;
    }
}

HRESULT MvArchiveExtractAction::BeginFile(const MvItemMode& mode, const std::string& target,
                                          ISequentialOutStream** outStream)
{
    // The file is created with the stored rwx bits, which the open reduces
    // by the umask; set-id and sticky bits are never among them.
    const unsigned permissions = mode.PermissionsFor(MvItemMode::Kind::File, 0666);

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

HRESULT MvArchiveExtractAction::BeginSymbolicLink(UInt32 index, const std::vector<std::string>& components,
                                                  ISequentialOutStream** outStream)
{
    MvDeferredLinks::Link& link = m_pending.link;
    link.index = index;
    link.components = components;
    // An empty regular file holds the link's place until the end of the run,
    // so nothing later can go through the link, nor through what it replaces.
    const std::string& target = m_pending.target;
    const int placeholder = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    struct stat status;
    if (placeholder != -1) {
        const int statted = ::fstat(placeholder, &status);
        const int error = errno;
        ::close(placeholder);
        m_tree->AddFile(target);
        if (statted != 0) {
            return MvResultFromErrno(error);
        }
        link.placeholderMade = true;
    } else if (errno != EEXIST || ::lstat(target.c_str(), &status) != 0) {
        return MvResultFromErrno(errno);
    }
    link.device = status.st_dev;
    link.inode = status.st_ino;
    m_pending.written = link.placeholderMade ? target : std::string();
    m_pending.isLink = true;
    m_pending.linkText = MvComRef<MvLinkTextStream>(new MvLinkTextStream());
    m_hasPending = true;
    *outStream = MvComRef<MvLinkTextStream>(m_pending.linkText.Get()).Detach();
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

HRESULT MvArchiveExtractAction::ReadSymbolicLink(UInt32 index, std::string& linkTarget) const
{
    linkTarget.clear();
    MvPropVariant value;
    const HRESULT result = m_archive->ReadProperty(index, kpidSymLink, &value);
    if (result == S_OK && value.vt == VT_BSTR && value.bstrVal != nullptr) {
        linkTarget = mvutf8::FromWide(value.bstrVal);
    }
    return result;
}

HRESULT MvArchiveExtractAction::BeginHardLink(const std::string& linkTarget, const std::string& target)
{
    // The link's data is that of an earlier item of this run, found under the
    // same containment rule as every path; it becomes a link to that file.
    const std::vector<std::string> components = DestinationComponents(linkTarget);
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
    if (pending.isLink) {
        if (pending.link.target.empty()) {
            pending.link.target = pending.linkText->Text();
        }
        m_tree->AddLink(std::move(pending.link));
        return S_OK;
    }
    if (pending.stream) {
        if (pending.hasTime) {
            timespec times[2];
            MvExtractedTree::FillTimes(pending.modified, times);
            ::futimens(pending.stream->Descriptor(), times);
        }
        pending.stream->Close();
    }
    if (pending.written != pending.target) {
        const HRESULT moved = MoveIntoPlace(pending.written, pending.target);
        if (moved != S_OK) {
            return moved;
        }
    }
    // Kept only where a hard link may need it: a set of every path would
    // cost more than the rest of the run's records on many small files.
    if (m_archive->HasHardLinks()) {
        m_completedFiles.insert(pending.target);
    }
    return S_OK;
}

HRESULT MvArchiveExtractAction::MoveIntoPlace(const std::string& written, const std::string& target)
{
    HRESULT result = m_tree->KeepAside(target);
    if (result == S_OK && ::rename(written.c_str(), target.c_str()) != 0) {
        result = MvResultFromErrno(errno);
    }
    if (result != S_OK) {
        ::unlink(written.c_str());
    }
    return result;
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
    if (!m_pending.written.empty()) {
        ::unlink(m_pending.written.c_str());
    }
    m_pending = PendingFile();
    NoteFailure(E_FAIL);
}

void MvArchiveExtractAction::NoteFailure(HRESULT failure)
{
    if (m_failure == S_OK) {
        m_failure = failure;
    }
}

void MvArchiveExtractAction::NoteDamagedItem(UInt32 index)
{
    const MvArchiveItem* item = m_archive->GetItem(index);
    if (item != nullptr) {
        m_tree->AddDamagedItem(mvutf8::FromWide(item->Path()));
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

Int32 MvArchiveExtractAction::ItemResult(Int32 opRes) const
{
    if ((opRes != NResult::kDataError && opRes != NResult::kCRCError) || !m_hasCurrentItem) {
        return opRes;
    }
    // Most ciphers (7z's AES among them) carry no check value: a wrong key
    // only shows as garbage that fails to decode or to match its checksum.
    // In an encrypted item that is taken for the wrong password, which can be
    // asked again, rather than for damage, which cannot be mended.
    MvPropVariant encrypted;
    if (m_archive->ReadProperty(m_currentItem, kpidEncrypted, &encrypted) == S_OK && encrypted.vt == VT_BOOL &&
        encrypted.boolVal != VARIANT_FALSE) {
        return NResult::kWrongPassword;
    }
    return opRes;
}

HRESULT MvArchiveExtractAction::SetOperationResult(Int32 opRes)
{
    return MvBoundaryGuard([&]() -> HRESULT {
        const Int32 result = ItemResult(opRes);
        HRESULT committed = S_OK;
        if (result == NResult::kOK) {
            committed = CommitPending();
            NoteFailure(committed);
        } else {
            DiscardPending();
            NoteFailure(E_FAIL);
            if (m_hasCurrentItem) {
                NoteDamagedItem(m_currentItem);
            }
        }
        const HRESULT answer = m_delegate ? m_delegate->SetOperationResult(result) : S_OK;
        return committed != S_OK ? committed : answer;
    });
}

HRESULT MvArchiveExtractAction::ReportExtractResult(UInt32 indexType, UInt32 index, Int32 opRes)
{
    return MvBoundaryGuard([&]() -> HRESULT {
        if (opRes != NResult::kOK) {
            NoteFailure(E_FAIL);
            if (indexType == kEventIndexInArchive) {
                NoteDamagedItem(index);
            }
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
