#include "MvArchiveUpdateAction.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

#include "engine/MvBoundaryGuard.h"
#include "engine/MvBstr.h"
#include "engine/MvComRef.h"
#include "engine/MvFileInStream.h"
#include "engine/MvPropVariant.h"
#include "engine/MvUtf8.h"
#include "MvFileItemCollection.h"
#include "MvArchiveUpdateActionDelegate.h"

namespace {

// The archive name in the library's wide form. The library keeps names as
// UTF-16 inside, so a character beyond U+FFFF goes in as its surrogate pair;
// handed over whole it would lose its upper bits in the archive. A byte that is
// not UTF-8 goes in as U+EF00 plus the byte, the library's own escape, so that
// two such names stay two and 7z gives the bytes back on extraction.
std::wstring LibraryName(const std::string& utf8)
{
    const std::wstring text = mvutf8::ToWideKeepingBytes(utf8);
    std::wstring name;
    name.reserve(text.size());
    for (wchar_t c : text) {
        const auto code = static_cast<std::uint32_t>(c);
        if (code > 0xFFFF) {
            name.push_back(static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10)));
            name.push_back(static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            name.push_back(c);
        }
    }
    return name;
}
}  // namespace

MvArchiveUpdateAction::MvArchiveUpdateAction(const MvFileItemCollection* collection,
                                             MvArchiveUpdateActionDelegate* delegate)
    : m_collection(collection), m_delegate(delegate)
{
}

HRESULT MvArchiveUpdateAction::QueryInterface(const GUID& iid, void** out)
{
    return MvAnswerQuery(iid, out,
                         {
                             {IID_IArchiveUpdateCallback, static_cast<IArchiveUpdateCallback*>(this)},
                             {IID_ICryptoGetTextPassword, static_cast<ICryptoGetTextPassword*>(this)},
                             {IID_ICryptoGetTextPassword2, static_cast<ICryptoGetTextPassword2*>(this)},
                             {IID_ICompressProgressInfo, static_cast<ICompressProgressInfo*>(this)},
                         });
}

HRESULT MvArchiveUpdateAction::SetTotal(UInt64 total)
{
    return MvBoundaryGuard([&]() -> HRESULT {
        m_total = total;
        return S_OK;
    });
}

HRESULT MvArchiveUpdateAction::SetCompleted(const UInt64* completeValue)
{
    return MvBoundaryGuard([&]() -> HRESULT {
        if (completeValue == nullptr || m_delegate == nullptr) {
            return S_OK;
        }
        m_delegate->BytesDone(*completeValue, m_total);
        return m_delegate->SetProgress(Percentage(*completeValue, m_total));
    });
}

double MvArchiveUpdateAction::Percentage(UInt64 completed, UInt64 total)
{
    if (total == 0) {
        return 0.0;
    }
    const float percent = static_cast<float>(completed) * 100.0f / static_cast<float>(total);
    return static_cast<double>(percent);
}

HRESULT MvArchiveUpdateAction::GetUpdateItemInfo(UInt32 /*index*/, Int32* newData, Int32* newProps,
                                            UInt32* indexInArchive)
{
    return MvBoundaryGuard([&]() -> HRESULT {
        if (newData != nullptr) {
            *newData = 1;
        }
        if (newProps != nullptr) {
            *newProps = 1;
        }
        if (indexInArchive != nullptr) {
            *indexInArchive = kMvNoIndexInArchive;
        }
        return S_OK;
    });
}

bool MvArchiveUpdateAction::IsValidIndex(UInt32 index) const
{
    return m_collection != nullptr && index < static_cast<UInt32>(m_collection->GetCount());
}

HRESULT MvArchiveUpdateAction::GetProperty(UInt32 index, PROPID propID, PROPVARIANT* value)
{
    return MvBoundaryGuard([&]() -> HRESULT {
        if (value == nullptr || !IsValidIndex(index)) {
            return E_INVALIDARG;
        }
        return FillProperty(static_cast<Int32>(index), propID, value);
    });
}

HRESULT MvArchiveUpdateAction::FillProperty(Int32 index, PROPID propID, PROPVARIANT* value) const
{
    MvPropVariant property;
    switch (propID) {
    case kpidPath:
        property.SetString(LibraryName(m_collection->GetArchiveName(index)).c_str());
        break;
    case kpidIsDir:
        property.SetBool(m_collection->IsDirectory(index));
        break;
    case kpidSize:
        property.SetUInt64(m_collection->GetSize(index));
        break;
    case kpidAttrib:
        property.SetUInt32(AttributesOf(m_collection->GetItem(index).Mode()));
        break;
    case kpidPosixAttrib:
        property.SetUInt32(m_collection->GetItem(index).Mode());
        break;
    case kpidSymLink:
        if (!m_collection->GetItem(index).IsLink()) {
            return S_OK;
        }
        property.SetString(LibraryName(m_collection->GetItem(index).LinkTarget()).c_str());
        break;
    case kpidCTime:
        property.SetFileTime(m_collection->GetCTime(index));
        break;
    case kpidATime:
        property.SetFileTime(m_collection->GetATime(index));
        break;
    case kpidMTime:
        property.SetFileTime(m_collection->GetMTime(index));
        break;
    default:
        return S_OK;
    }
    if (property.vt == VT_ERROR) {
        return property.scode;
    }
    return property.Detach(value);
}

HRESULT MvArchiveUpdateAction::GetStream(UInt32 index, ISequentialInStream** inStream)
{
    return MvBoundaryGuard([&]() -> HRESULT {
        if (inStream == nullptr || !IsValidIndex(index)) {
            return E_INVALIDARG;
        }
        // The tar writer asks for folders and links too: they have no data,
        // and a link must not be followed to its target's.
        const MvFileItem& item = m_collection->GetItem(static_cast<Int32>(index));
        if (item.IsDirectory() || item.IsLink()) {
            *inStream = nullptr;
            return S_OK;
        }
        if (m_delegate != nullptr) {
            m_delegate->ItemStarted(item.ArchiveName());
        }
        return OpenSource(item.Path(), inStream);
    });
}

HRESULT MvArchiveUpdateAction::OpenSource(const std::string& path, ISequentialInStream** inStream)
{
    // The source may have changed since the listing: a fifo or a device put in
    // its place must neither block the open nor be read as the file's data.
    MvComRef<MvFileInStream> stream(new MvFileInStream(path.c_str(), O_NONBLOCK | O_NOCTTY));
    if (!stream->IsOpen()) {
        return FailSource(path, std::strerror(stream->LastError()), MvResultFromErrno(stream->LastError()));
    }
    struct stat status;
    if (::fstat(stream->Descriptor(), &status) != 0) {
        return FailSource(path, std::strerror(errno), MvResultFromErrno(errno));
    }
    if (!S_ISREG(status.st_mode)) {
        return FailSource(path, "not a regular file", E_FAIL);
    }
    // O_NONBLOCK is the only status flag the open set that F_SETFL can
    // change, so clearing all of them needs no F_GETFL first: one call less
    // per file where a tree of small files is mostly such calls.
    if (::fcntl(stream->Descriptor(), F_SETFL, 0) == -1) {
        return FailSource(path, std::strerror(errno), MvResultFromErrno(errno));
    }
    *inStream = stream.Detach();
    return S_OK;
}

HRESULT MvArchiveUpdateAction::FailSource(const std::string& path, const std::string& reason, HRESULT result)
{
    m_failedPath = path;
    m_failureReason = reason;
    return result;
}

HRESULT MvArchiveUpdateAction::SetOperationResult(Int32 /*operationResult*/)
{
    return S_OK;
}

namespace {

HRESULT GiveText(const std::string& utf8, BSTR* out)
{
    *out = mvcom::SysAllocString(mvutf8::ToWideKeepingBytes(utf8).c_str());
    return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

}  // namespace

// Without a password of its own the question is refused rather than answered
// with an empty one.
HRESULT MvArchiveUpdateAction::CryptoGetTextPassword(BSTR* password)
{
    return MvBoundaryGuard([&]() -> HRESULT {
        if (password == nullptr) {
            return E_INVALIDARG;
        }
        if (m_password.empty()) {
            return E_ABORT;
        }
        return GiveText(m_password, password);
    });
}

// The writers ask this one: "not defined" means an archive without encryption.
HRESULT MvArchiveUpdateAction::CryptoGetTextPassword2(Int32* passwordIsDefined, BSTR* password)
{
    return MvBoundaryGuard([&]() -> HRESULT {
        if (passwordIsDefined == nullptr || password == nullptr) {
            return E_INVALIDARG;
        }
        *passwordIsDefined = m_password.empty() ? 0 : 1;
        *password = nullptr;
        return m_password.empty() ? S_OK : GiveText(m_password, password);
    });
}

UInt32 MvArchiveUpdateAction::AttributesOf(std::uint32_t mode)
{
    constexpr UInt32 kReadOnly = 0x1;
    constexpr UInt32 kDirectory = 0x10;
    constexpr UInt32 kUnixExtension = 0x8000;
    UInt32 attributes = kUnixExtension | (static_cast<UInt32>(mode & 0xFFFF) << 16);
    if (S_ISDIR(mode)) {
        attributes |= kDirectory;
    }
    if ((mode & S_IWUSR) == 0) {
        attributes |= kReadOnly;
    }
    return attributes;
}

HRESULT MvArchiveUpdateAction::SetRatioInfo(const UInt64* /*inSize*/, const UInt64* /*outSize*/)
{
    return S_OK;
}
