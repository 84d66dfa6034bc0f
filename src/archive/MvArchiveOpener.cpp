#include "MvArchiveOpener.h"

#include <algorithm>
#include <cwctype>
#include <string_view>

#include "engine/MvArchiveEngine.h"
#include "engine/MvArchiveFormat.h"
#include "engine/MvFileBase.h"
#include "engine/MvFileInStream.h"
#include "engine/MvMultiVolumeInStream.h"
#include "engine/MvReaderDamage.h"
#include "engine/MvSubInStream.h"
#include "engine/MvUtf8.h"
#include "MvArchive.h"
#include "MvArchiveOpenAction.h"
#include "MvDecoderRoute.h"
#include "MvLibarchiveInArchive.h"
#include "MvNestedOpener.h"
#include "MvVolumeName.h"

namespace {

// How far into a file an archive behind other data is looked for. Stubs of
// self-extracting archives are well below a megabyte.
constexpr std::size_t kSearchWindow = 4u << 20;
// Signatures shorter than this turn up by chance in any binary.
constexpr std::size_t kShortestSearchedSignature = 4;
// Occurrences of one signature tried, and candidates tried in all, so that a
// file full of false hits costs a bounded number of opening attempts.
constexpr std::size_t kHitsPerSignature = 4;
constexpr std::size_t kMostCandidates = 32;

bool EqualsIgnoringCase(const std::wstring& a, const std::wstring& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
               return std::towlower(static_cast<wint_t>(x)) == std::towlower(static_cast<wint_t>(y));
           });
}

std::wstring ExtensionOf(const std::wstring& path)
{
    const std::size_t slash = path.rfind(L'/');
    const std::size_t dot = path.rfind(L'.');
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) {
        return std::wstring();
    }
    return path.substr(dot + 1);
}

std::string ReadPrefix(IInStream* stream, std::size_t limit)
{
    std::string bytes(limit, '\0');
    std::size_t filled = 0;
    stream->Seek(0, kMvSeekSet, nullptr);
    while (filled < limit) {
        UInt32 processed = 0;
        const auto chunk = static_cast<UInt32>(std::min<std::size_t>(limit - filled, 1u << 20));
        if (stream->Read(&bytes[filled], chunk, &processed) != S_OK || processed == 0) {
            break;
        }
        filled += processed;
    }
    bytes.resize(filled);
    stream->Seek(0, kMvSeekSet, nullptr);
    return bytes;
}

struct Candidate {
    UInt64 start;
    const MvArchiveFormat* format;
};

}  // namespace

MvArchiveOpener::MvArchiveOpener(MvArchiveOpenAction& action) : m_action(action) {}

HRESULT MvArchiveOpener::Open(const std::string& path, MvArchive** out)
{
    const auto& formats = MvArchiveEngine::Instance().Library().Formats();
    m_tried.assign(formats.size(), false);
    const MvComRef<IInStream> input = OpenInput(path);
    Opened opened;
    HRESULT result = OpenAtStart(input.Get(), opened);
    if (result == S_OK && (opened.format->Flags() & MvArchiveFormat::kPreArchive) != 0) {
        // An executable opens as one, but what people mean by it is the
        // archive that a self-extractor carries behind its code.
        Opened carried;
        if (OpenFurtherIn(input.Get(), carried) == S_OK) {
            opened = std::move(carried);
        }
    }
    // The slower ways only for a file that no format claimed at its start: a
    // damaged archive must not turn into something found inside it.
    const bool claimed = m_firstFailure != S_OK;
    m_recognised = claimed;
    // A split file is also known by the name it was cut from (x.lzma.001).
    const std::string joinedName = m_firstVolume ? JoinedName(path) : std::string();
    if (result != S_OK && result != E_ABORT && !claimed) {
        result = OpenFurtherIn(input.Get(), opened);
        if (m_firstVolume && result != S_OK && result != E_ABORT) {
            result = OpenByExtension(input.Get(), joinedName, opened);
        }
        // A split file that nothing recognises is handed over volume by
        // volume: the library's split handler joins the volumes itself. Not
        // when the name it was cut from is one format's own: x.7z.001 that
        // no reader opens is a damaged 7z (as `7z t` says), not a file to
        // hand out. A name that several formats share (x.img, x.iso) says
        // nothing certain, and a raw disk image is joined, as 7z does.
        const bool damagedSplitArchive = m_firstVolume && NamesOneFormat(joinedName);
        m_recognised = damagedSplitArchive;
        IInStream* byName = m_firstVolume ? m_firstVolume.Get() : input.Get();
        if (result != S_OK && result != E_ABORT && !damagedSplitArchive) {
            result = OpenByExtension(byName, path, opened);
        }
        if (result != S_OK && result != E_ABORT && !damagedSplitArchive) {
            result = OpenFallback(byName, opened);
        }
    }
    if (result == E_ABORT) {
        return result;
    }
    if (result != S_OK) {
        return claimed && m_firstFailure != S_FALSE ? m_firstFailure : E_FAIL;
    }
    // An archive inside the one item of a compressed file is what the file
    // is made for (proj.tar.gz); extracted straight out of it, with one reader.
    bool nested = false;
    if (!opened.throughLibarchive && opened.stream == input.Get()) {
        MvNestedOpener::Found inner;
        const HRESULT found =
            MvNestedOpener::Open(opened.format, opened.reader.Get(), input.Get(), opened.size, &m_action, inner);
        if (found == E_ABORT) {
            return found;
        }
        if (found == S_OK) {
            opened.format = inner.format;
            opened.reader = std::move(inner.reader);
            nested = true;
        }
    }
    // Another reader opens the file from its start, where a handler that
    // began further in would not find the archive.
    const bool wholePlainFile = !nested && !m_firstVolume && opened.stream == input.Get() && opened.start == 0 &&
                                m_action.VolumePaths().size() == 1;
    // The joined stream of a split file is the file it was cut from: a
    // single-stream format names its item after that (x.lzma.001 gives x).
    const bool joined = m_firstVolume && opened.stream == input.Get();
    *out = new MvArchive(mvutf8::ToWide(joined ? joinedName : path), opened.format, opened.reader.Detach(),
                         opened.size, m_action.NameEncoding());
    if (!opened.throughLibarchive && wholePlainFile) {
        (*out)->SetReopenPath(path);
    }
    return S_OK;
}

MvComRef<IInStream> MvArchiveOpener::OpenInput(const std::string& path)
{
    MvComRef<IInStream> first(new MvFileInStream(path.c_str()));
    const std::string& fileSystemPath = path;
    const std::size_t slash = fileSystemPath.rfind('/');
    MvVolumeName volume(slash == std::string::npos ? fileSystemPath : fileSystemPath.substr(slash + 1));
    if (volume.GetStyle() != MvVolumeName::Style::Numbered) {
        return first;
    }
    // A split file is the file it was cut from; its content decides the format.
    MvComRef<MvMultiVolumeInStream> joined(new MvMultiVolumeInStream());
    if (joined->AddVolume(first.Get()) != S_OK) {
        return first;
    }
    m_firstVolume = std::move(first);
    for (std::string name = volume.Next(); !name.empty(); name = MvVolumeName(name).Next()) {
        IInStream* next = nullptr;
        if (m_action.GetStream(mvutf8::ToWide(name).c_str(), &next) != S_OK || next == nullptr) {
            break;
        }
        const MvComRef<IInStream> held = MvComRef<IInStream>::Adopt(next);
        if (joined->AddVolume(held.Get()) != S_OK) {
            break;
        }
    }
    return MvComRef<IInStream>(joined.Get());
}

HRESULT MvArchiveOpener::OpenAtStart(IInStream* stream, Opened& opened)
{
    const auto& formats = MvArchiveEngine::Instance().Library().Formats();
    for (std::size_t i = 0; i < formats.size(); ++i) {
        const MvArchiveFormat* format = formats[i].get();
        if (!format->MatchSignature(stream)) {
            continue;
        }
        m_tried[i] = true;
        const HRESULT result = TryFormat(format, stream, opened);
        if (result == S_OK || result == E_ABORT) {
            return result;
        }
        // An executable that its handler refuses may still carry an archive.
        if (m_firstFailure == S_OK && (format->Flags() & MvArchiveFormat::kPreArchive) == 0) {
            m_firstFailure = result;
        }
    }
    return S_FALSE;
}

HRESULT MvArchiveOpener::OpenFurtherIn(IInStream* stream, Opened& opened)
{
    const std::string prefix = ReadPrefix(stream, kSearchWindow);
    const std::string_view window(prefix);
    std::vector<Candidate> candidates;
    for (const auto& format : MvArchiveEngine::Instance().Library().Formats()) {
        if ((format->Flags() & MvArchiveFormat::kFindSignature) == 0) {
            continue;
        }
        const UInt64 offset = format->SignatureOffset();
        for (const std::string& signature : format->Signatures()) {
            if (signature.size() < kShortestSearchedSignature) {
                continue;
            }
            std::size_t hits = 0;
            for (std::size_t at = window.find(signature, offset + 1); at != std::string_view::npos && hits < kHitsPerSignature;
                 at = window.find(signature, at + 1), ++hits) {
                candidates.push_back(Candidate{at - offset, format.get()});
            }
        }
    }
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.start != b.start ? a.start < b.start : a.format->Index() < b.format->Index();
    });
    candidates.resize(std::min(candidates.size(), kMostCandidates));
    for (const Candidate& candidate : candidates) {
        const MvComRef<IInStream> part(new MvSubInStream(stream, candidate.start));
        if (!candidate.format->MatchSignature(part.Get())) {
            continue;
        }
        // A self-extracting ZIP counts its stub in its offsets (zip -A); its
        // handler reads those on the whole file, as 7z does, and finds the
        // stub's size itself. A stub the offsets do not count needs the part
        // behind it alone.
        if ((candidate.format->Flags() & MvArchiveFormat::kUseGlobalOffset) != 0) {
            const HRESULT whole = TryFormat(candidate.format, stream, opened, candidate.start);
            if (whole == S_OK || whole == E_ABORT) {
                return whole;
            }
        }
        const HRESULT result = TryFormat(candidate.format, part.Get(), opened);
        if (result == S_OK || result == E_ABORT) {
            return result;
        }
    }
    return S_FALSE;
}

std::string MvArchiveOpener::JoinedName(const std::string& firstVolumePath)
{
    const std::size_t dot = firstVolumePath.rfind('.');
    const std::size_t slash = firstVolumePath.rfind('/');
    const bool inName = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return inName ? firstVolumePath.substr(0, dot) : firstVolumePath;
}

std::wstring MvArchiveOpener::ListedExtension(const std::string& path)
{
    return MvArchiveFormat::ListedExtension(ExtensionOf(mvutf8::ToWide(path)));
}

bool MvArchiveOpener::FormatListsExtension(const MvArchiveFormat& format, const std::wstring& extension)
{
    const auto& pairs = format.ExtensionPairs();
    return !extension.empty() && std::any_of(pairs.begin(), pairs.end(), [&](const auto& pair) {
        return EqualsIgnoringCase(pair.first, extension);
    });
}

bool MvArchiveOpener::NamesOneFormat(const std::string& path)
{
    const std::wstring extension = ListedExtension(path);
    const auto& formats = MvArchiveEngine::Instance().Library().Formats();
    return std::count_if(formats.begin(), formats.end(), [&](const auto& format) {
               return FormatListsExtension(*format, extension);
           }) == 1;
}

HRESULT MvArchiveOpener::OpenByExtension(IInStream* stream, const std::string& path, Opened& opened)
{
    const std::wstring extension = ListedExtension(path);
    if (extension.empty()) {
        return S_FALSE;
    }
    const auto& formats = MvArchiveEngine::Instance().Library().Formats();
    for (std::size_t i = 0; i < formats.size(); ++i) {
        if (m_tried[i] || !FormatListsExtension(*formats[i], extension)) {
            continue;
        }
        m_tried[i] = true;
        const HRESULT result = TryFormat(formats[i].get(), stream, opened);
        if (result == S_OK || result == E_ABORT) {
            return result;
        }
    }
    return S_FALSE;
}

HRESULT MvArchiveOpener::OpenFallback(IInStream* stream, Opened& opened)
{
    const auto& formats = MvArchiveEngine::Instance().Library().Formats();
    std::size_t fallback = 0;
    while (fallback < formats.size() && formats[fallback]->Name() != MvArchiveLibrary::kFallbackFormatName) {
        ++fallback;
    }
    if (fallback == formats.size() || m_tried[fallback]) {
        return S_FALSE;
    }
    m_tried[fallback] = true;
    return TryFormat(formats[fallback].get(), stream, opened);
}

HRESULT MvArchiveOpener::TryFormat(const MvArchiveFormat* format, IInStream* stream, Opened& opened, UInt64 start)
{
    m_action.BeginAttempt();
    stream->Seek(static_cast<Int64>(start), kMvSeekSet, nullptr);
    IInArchive* created = nullptr;
    MvOpenDamage damage;
    const HRESULT result = MvArchiveEngine::Instance().OpenWithFormat(stream, format, &m_action, &created, &damage);
    m_action.NoteOpenDamage(damage);
    if (result != S_OK) {
        return result;
    }
    MvComRef<IInArchive> reader = MvComRef<IInArchive>::Adopt(created);
    const bool rarDecoders = MvArchiveEngine::Instance().HasRarDecoders();
    reader = MvDecoderRoute::Route(*format, std::move(reader), m_action.VolumePaths(), rarDecoders,
                                   opened.throughLibarchive);
    opened.format = format;
    opened.reader = std::move(reader);
    opened.size = MvStreamSize(stream);
    opened.stream = stream;
    opened.start = start;
    return S_OK;
}
