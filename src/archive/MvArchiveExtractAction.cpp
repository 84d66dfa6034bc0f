#include "MvArchiveExtractAction.h"

#include <cerrno>
#include <sys/stat.h>

#include <boost/filesystem.hpp>

#include "../engine/MvFileBase.h"
#include "../engine/MvFileOutStream.h"
#include "MvArchive.h"

namespace {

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

bool IsRealFolder(const std::string& path)
{
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

MvArchiveExtractAction::MvArchiveExtractAction(const MvArchive* archive, const std::wstring& destination,
                                               MvArchiveExtractActionDelegate* delegate)
    : m_archive(archive),
      m_destination(destination),
      m_delegate(delegate),
      m_destinationBytes(MvFileBase::ToFileSystemPath(destination))
{
}

HRESULT MvArchiveExtractAction::Run()
{
    return m_archive->ExtractAll(this);
}

HRESULT MvArchiveExtractAction::QueryInterface(const GUID& iid, void** out)
{
    if (MvIsEqualGuid(iid, IID_IArchiveExtractCallback)) {
        return MvHandOutInterface(static_cast<IArchiveExtractCallback*>(this), out);
    }
    if (MvIsEqualGuid(iid, IID_IArchiveExtractCallbackMessage)) {
        return MvHandOutInterface(static_cast<IArchiveExtractCallbackMessage*>(this), out);
    }
    if (MvIsEqualGuid(iid, IID_ICryptoGetTextPassword)) {
        return MvHandOutInterface(static_cast<ICryptoGetTextPassword*>(this), out);
    }
    return E_NOTIMPL;
}

std::vector<std::string> MvArchiveExtractAction::TargetComponents(const MvArchiveItem& item)
{
    std::vector<std::string> components;
    AppendComponents(item.FolderPartBytes(), components);
    AppendComponents(item.NamePartBytes(), components);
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

bool MvArchiveExtractAction::EnsureDestination()
{
    if (!m_destinationReady) {
        // The destination and the folders above it are the caller's choice, so
        // links among them are followed as the caller meant them.
        boost::system::error_code error;
        boost::filesystem::create_directories(boost::filesystem::path(m_destinationBytes), error);
        m_destinationReady = boost::filesystem::is_directory(boost::filesystem::path(m_destinationBytes), error);
    }
    return m_destinationReady;
}

bool MvArchiveExtractAction::EnsureFolders(const std::vector<std::string>& components, std::size_t count)
{
    if (!EnsureDestination()) {
        return false;
    }
    std::string path = m_destinationBytes;
    for (std::size_t i = 0; i < count; ++i) {
        path += '/';
        path += components[i];
        if (m_knownFolders.count(path) != 0) {
            continue;
        }
        if (::mkdir(path.c_str(), 0777) != 0 && !(errno == EEXIST && IsRealFolder(path))) {
            return false;
        }
        m_knownFolders.insert(path);
    }
    return true;
}

HRESULT MvArchiveExtractAction::GetStream(UInt32 index, ISequentialOutStream** outStream,
                                          Int32 /*askExtractMode*/)
{
    const MvArchiveItem* item = m_archive->GetItem(index);
    if (item == nullptr) {
        return E_FAIL;
    }
    const std::vector<std::string> components = TargetComponents(*item);
    if (item->IsFolder()) {
        return EnsureFolders(components, components.size()) ? S_OK : E_FAIL;
    }
    const std::size_t parentCount = components.empty() ? 0 : components.size() - 1;
    if (!EnsureFolders(components, parentCount)) {
        return E_FAIL;
    }
    const std::string target = JoinBelowDestination(components, components.size());
    auto* stream = new MvFileOutStream(target.c_str());
    stream->AddRef();
    *outStream = stream;
    return S_OK;
}

HRESULT MvArchiveExtractAction::SetTotal(UInt64 total)
{
    return m_delegate ? m_delegate->SetTotal(total) : S_OK;
}

HRESULT MvArchiveExtractAction::SetCompleted(const UInt64* completeValue)
{
    return m_delegate ? m_delegate->SetCompleted(completeValue) : S_OK;
}

HRESULT MvArchiveExtractAction::PrepareOperation(Int32 askExtractMode)
{
    return m_delegate ? m_delegate->PrepareOperation(askExtractMode) : S_OK;
}

HRESULT MvArchiveExtractAction::SetOperationResult(Int32 opRes)
{
    return m_delegate ? m_delegate->SetOperationResult(opRes) : S_OK;
}

HRESULT MvArchiveExtractAction::ReportExtractResult(UInt32 indexType, UInt32 index, Int32 opRes)
{
    return m_delegate ? m_delegate->ReportExtractResult(indexType, index, opRes) : S_OK;
}

HRESULT MvArchiveExtractAction::CryptoGetTextPassword(BSTR* password)
{
    return m_delegate ? m_delegate->CryptoGetTextPassword(password) : S_OK;
}
