/*
 * Builds the ordered, name-indexed list of archive items from chosen files and folders. AddFile
 * names an item after the last component of its path. AddDirectory adds the folder itself and
 * then, through MvDirectoryWalk, every entry below it as folder/relative. Each name is looked up
 * in m_index by its case-folded form, and a clash goes to the DuplicateQuestion, whose answer
 * keeps, replaces or aborts. A failure records a path and reason through Fail and returns
 * kExpansionFailed. The Get methods serve the library by index, converting Unix seconds to
 * FILETIME.
 */
#include "MvFileItemCollection.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include <boost/filesystem.hpp>

#include "engine/MvUtf8.h"
#include "MvDirectoryWalk.h"

namespace fs = boost::filesystem;

namespace {
// FILETIME counts 100-nanosecond ticks since 1601; this is the count at the Unix epoch.
constexpr std::uint64_t kUnixEpochAsFileTime = 116444736000000000ULL;
constexpr std::uint64_t kFileTimeTicksPerSecond = 10000000ULL;
}  // namespace

MvFileItemCollection::MvFileItemCollection(DuplicateQuestion* question) : m_question(question)
{
}

HRESULT MvFileItemCollection::AddFile(const std::string& path)
{
    return AddItem(path, fs::path(path).filename().string());
}

HRESULT MvFileItemCollection::AddDirectory(const std::string& dir)
{
    const std::string base = fs::path(dir).filename().string();
    // A folder of the same name that is already listed is merged: no question is asked for the
    // folder itself, and only the clashing entries below it are asked about.
    const MvFileItem* listed = FindItem(base);
    if (listed == nullptr || !listed->IsDirectory()) {
        const HRESULT added = AddSource(dir, base, nullptr);
        if (added != S_OK) {
            return added;
        }
        // A chosen link to a folder, kept as a link, has nothing below it.
        const MvFileItem* own = FindItem(base);
        if (own != nullptr && own->IsLink()) {
            return S_OK;
        }
    }
    MvDirectoryWalk walk([this, &base](const std::string& path, const std::string& relative,
                                       const struct stat* status, int statusError) {
        // A dangling link has no status to follow, but is stored as it is
        // where links are kept.
        if (status == nullptr && !m_keepLinks) {
            return Fail(path, std::strerror(statusError));
        }
        return AddSource(path, base + "/" + relative, status);
    });
    walk.KeepLinks(m_keepLinks);
    const HRESULT result = walk.Run(dir);
    // Only a folder the walk could not list lands here; a Fail raised inside the visitor already
    // returned kExpansionFailed with its own path and reason.
    if (walk.ListingHasFailed()) {
        return Fail(walk.FailedPath(), std::strerror(walk.FailedError()));
    }
    return result;
}

HRESULT MvFileItemCollection::AddItem(const std::string& path, const std::string& archiveName)
{
    return AddSource(path, archiveName, nullptr);
}

HRESULT MvFileItemCollection::AddSource(const std::string& path, const std::string& archiveName,
                                        const struct stat* status)
{
    if (MvFileItem* existing = FindMutableItem(archiveName)) {
        return AnswerExisting(*existing, path, archiveName, status);
    }
    // Items are held by pointer, so an item found earlier keeps its address while m_items grows.
    auto item = std::make_unique<MvFileItem>(path, archiveName);
    std::string failure;
    if (!Fill(*item, status, failure)) {
        return Fail(path, failure);
    }
    // size() before the push_back is the new item's index.
    m_index.emplace(FoldAsciiCase(archiveName), m_items.size());
    m_items.push_back(std::move(item));
    return S_OK;
}

bool MvFileItemCollection::Fill(MvFileItem& item, const struct stat* status, std::string& failure) const
{
    // A status given by the walk is the link's own where links are kept.
    if (m_keepLinks) {
        return status != nullptr ? item.RefreshKeepingLink(*status, failure) : item.RefreshKeepingLink(failure);
    }
    return status != nullptr ? item.Refresh(*status, failure) : item.Refresh(failure);
}

HRESULT MvFileItemCollection::AnswerExisting(MvFileItem& existing, const std::string& path,
                                            const std::string& archiveName, const struct stat* status)
{
    // Without an owner to ask, the item already listed stays, as with Skip.
    const MvDuplicateAnswer answer = m_question != nullptr ? m_question->AskDuplicate(path, existing, archiveName)
                                                           : MvDuplicateAnswer::Skip;
    // The switch covers every enumerator; S_FALSE is returned only for a value outside them.
    switch (answer) {
    case MvDuplicateAnswer::Abort:
        return E_ABORT;
    case MvDuplicateAnswer::Skip:
        return S_OK;
    case MvDuplicateAnswer::Replace: {
        // The replacement keeps the listed spelling: if "Readme" was listed and "README" replaces
        // it, the name stays "Readme".
        MvFileItem replacement(path, existing.ArchiveName());
        std::string failure;
        if (!Fill(replacement, status, failure)) {
            return Fail(path, failure);
        }
        // The assignment happens only after Fill succeeded, so a failed replacement leaves the
        // listed item untouched.
        existing = replacement;
        return S_OK;
    }
    }
    return S_FALSE;
}

HRESULT MvFileItemCollection::Fail(const std::string& path, const std::string& reason)
{
    m_failedPath = path;
    m_failureReason = reason;
    return kExpansionFailed;
}

const MvFileItem* MvFileItemCollection::FindItem(const std::string& archiveName) const
{
    return FindMutableItem(archiveName);
}

MvFileItem* MvFileItemCollection::FindMutableItem(const std::string& archiveName) const
{
    // The index holds only folded names, so "A.txt" and "a.TXT" find the same item.
    const auto found = m_index.find(FoldAsciiCase(archiveName));
    return found == m_index.end() ? nullptr : m_items[found->second].get();
}

std::string MvFileItemCollection::FoldAsciiCase(const std::string& name)
{
    // Names are compared as the archive will store them: bytes that are not
    // UTF-8 are stored escaped, and an escape can meet the same character
    // spelled in UTF-8 by another name, which is then a clash like any other.
    const bool plain = std::all_of(name.begin(), name.end(), [](char c) { return (c & 0x80) == 0; });
    std::string folded = plain ? name : mvutf8::FromWide(mvutf8::ToWideKeepingBytes(name));
    // Only A to Z are folded: "Dir/File.TXT" becomes "dir/file.txt", while "É" and "é" stay
    // distinct.
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return folded;
}

const MvFileItem& MvFileItemCollection::ItemAt(Int32 index) const
{
    // Every Get method goes through this check, so a negative or past-the-end index throws
    // std::out_of_range.
    if (index < 0 || static_cast<std::size_t>(index) >= m_items.size()) {
        throw std::out_of_range("item index out of range");
    }
    return *m_items[static_cast<std::size_t>(index)];
}

std::string MvFileItemCollection::GetPath(Int32 index) const
{
    return ItemAt(index).Path();
}

std::string MvFileItemCollection::GetArchiveName(Int32 index) const
{
    return ItemAt(index).ArchiveName();
}

bool MvFileItemCollection::IsDirectory(Int32 index) const
{
    return ItemAt(index).IsDirectory();
}

UInt64 MvFileItemCollection::GetSize(Int32 index) const
{
    return ItemAt(index).Size();
}

FILETIME MvFileItemCollection::GetCTime(Int32 index) const
{
    return ToFileTime(ItemAt(index).CTime());
}

FILETIME MvFileItemCollection::GetATime(Int32 index) const
{
    return ToFileTime(ItemAt(index).ATime());
}

FILETIME MvFileItemCollection::GetMTime(Int32 index) const
{
    return ToFileTime(ItemAt(index).MTime());
}

FILETIME MvFileItemCollection::ToFileTime(std::int64_t unixSeconds)
{
    // Example: 1 second gives 10000000 plus the epoch ticks; a negative time wraps in the cast,
    // yet the unsigned sum still comes out right for any time after 1601.
    const std::uint64_t ticks =
        static_cast<std::uint64_t>(unixSeconds) * kFileTimeTicksPerSecond + kUnixEpochAsFileTime;
    FILETIME result;
    result.dwLowDateTime = static_cast<std::uint32_t>(ticks & 0xFFFFFFFFu);
    result.dwHighDateTime = static_cast<std::uint32_t>(ticks >> 32);
    return result;
}
