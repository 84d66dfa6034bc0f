/*
 * Builds destination paths for new archives by plain string work on "/"-separated paths plus stat
 * and lstat checks. NameSpan finds where a file name's stem starts and ends, treating the
 * compressed tar double extensions as one, and WithExtension and FormatOfExtension are built on
 * it. MakeNamed probes the file system for the first free name, stem.EXT, then stem0.EXT,
 * stem1.EXT and so on; MakeDefault, MakeBeside and Resolve each choose a folder and a stem and
 * hand over to it.
 */
#include "MvArchiveDestination.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include <sys/stat.h>

namespace {

const char kDefaultStem[] = "新建压缩文件";

std::string Join(const std::string& folder, const std::string& name)
{
    // An empty folder yields the bare name; a folder already ending in "/" gets no second one.
    if (folder.empty() || folder.back() == '/') {
        return folder + name;
    }
    return folder + "/" + name;
}

std::size_t NameStart(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    // Without a "/" the whole path is the file name.
    return slash == std::string::npos ? 0 : slash + 1;
}

bool StartsWithNoCase(const std::string& text, std::size_t at, const char* lowerPrefix)
{
    // Running out of text before the prefix ends is a mismatch, and only ASCII capitals are
    // folded, so lowerPrefix must be written in lower case.
    for (std::size_t i = 0; lowerPrefix[i] != '\0'; ++i) {
        if (at + i >= text.size()) {
            return false;
        }
        char c = text[at + i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != lowerPrefix[i]) {
            return false;
        }
    }
    return true;
}

// The compressed tars' double extensions count as one: switching such a name
// to another format replaces both parts.
const char* const kTarExtensions[] = {".tar.gz", ".tar.xz", ".tar.bz2", ".tar.zst"};

bool EndsWithNoCase(const std::string& text, std::size_t from, const char* lowerTail)
{
    const std::size_t length = std::char_traits<char>::length(lowerTail);
    // The tail must lie wholly at or after from: text must hold at least from plus the tail's
    // length.
    return text.size() >= from + length && StartsWithNoCase(text, text.size() - length, lowerTail);
}

}  // namespace

const char* MvArchiveDestination::Extension(MvCompressFormat format)
{
    switch (format) {
    case MvCompressFormat::SevenZip:
        return "7z";
    case MvCompressFormat::TarGz:
        return "tar.gz";
    case MvCompressFormat::TarXz:
        return "tar.xz";
    case MvCompressFormat::Zip:
        break;
    }
    // Zip, and any value the switch does not list, gives "zip".
    return "zip";
}

void MvArchiveDestination::NameSpan(const std::string& path, std::size_t& start, std::size_t& end)
{
    start = NameStart(path);
    for (const char* tail : kTarExtensions) {
        // A name that is nothing but the extension keeps it as its name.
        const std::size_t length = std::char_traits<char>::length(tail);
        if (path.size() > start + length && EndsWithNoCase(path, start, tail)) {
            end = path.size() - length;
            return;
        }
    }
    const std::size_t dot = path.rfind('.');
    // A dot before start lies in a folder's name: "/a.b/c" gives an end at the path's end.
    end = (dot == std::string::npos || dot < start) ? path.size() : dot;
}

std::string MvArchiveDestination::WithExtension(const std::string& path, MvCompressFormat format)
{
    std::size_t start = 0;
    std::size_t end = 0;
    NameSpan(path, start, end);
    // "/x/data.tar.gz" for 7z becomes "/x/data.7z"; "/x/notes" becomes "/x/notes.zip".
    return path.substr(0, end) + "." + Extension(format);
}

std::optional<MvCompressFormat> MvArchiveDestination::FormatOfExtension(const std::string& path)
{
    std::size_t start = 0;
    std::size_t end = 0;
    NameSpan(path, start, end);
    // A name without an extension names no format.
    if (end == path.size()) {
        return std::nullopt;
    }
    // Only the start of what follows the stem is compared, so ".zipx" counts as ZIP and ".7z.001"
    // as 7z.
    if (StartsWithNoCase(path, end, ".tar.gz") || StartsWithNoCase(path, end, ".tgz")) {
        return MvCompressFormat::TarGz;
    }
    if (StartsWithNoCase(path, end, ".tar.xz") || StartsWithNoCase(path, end, ".txz")) {
        return MvCompressFormat::TarXz;
    }
    if (StartsWithNoCase(path, end, ".zip")) {
        return MvCompressFormat::Zip;
    }
    if (StartsWithNoCase(path, end, ".7z")) {
        return MvCompressFormat::SevenZip;
    }
    if (EndsWithNoCase(path, end, ".tar.gz") || EndsWithNoCase(path, end, ".tgz")) {
        return MvCompressFormat::TarGz;
    }
    if (EndsWithNoCase(path, end, ".tar.xz") || EndsWithNoCase(path, end, ".txz")) {
        return MvCompressFormat::TarXz;
    }
    return std::nullopt;
}

int MvArchiveDestination::Taken(const std::string& path, int& error)
{
    struct stat status;
    // lstat does not follow a symbolic link, so a dangling link at the name still counts as taken
    // and is never written through.
    if (::lstat(path.c_str(), &status) == 0) {
        return 1;
    }
    // Only a missing entry means free; any other failure, such as EACCES or ENOTDIR, makes the
    // name untestable.
    if (errno == ENOENT) {
        return 0;
    }
    error = errno;
    return -1;
}

bool MvArchiveDestination::MakeDefault(const std::string& folder, MvCompressFormat format, std::string& result,
                                       int& error)
{
    return MakeNamed(folder, kDefaultStem, format, result, error);
}

bool MvArchiveDestination::MakeNamed(const std::string& folder, const std::string& stem, MvCompressFormat format,
                                     std::string& result, int& error)
{
    const std::string extension = Extension(format);
    std::string candidate = Join(folder, stem + "." + extension);
    // Each turn finds one more existing entry, and a folder holds finitely many,
    // so the search ends; an entry that cannot be tested ends it at once.
    for (unsigned long n = 0;; ++n) {
        const int taken = Taken(candidate, error);
        if (taken < 0) {
            return false;
        }
        if (taken == 0) {
            result = candidate;
            return true;
        }
        // Numbering starts at 0 after the bare name: "a.zip", then "a0.zip", "a1.zip".
        candidate = Join(folder, stem + std::to_string(n) + "." + extension);
    }
}

bool MvArchiveDestination::MakeBeside(const std::vector<std::string>& paths, MvCompressFormat format,
                                      std::string& result, int& error)
{
    if (paths.empty()) {
        error = ENOENT;
        return false;
    }
    std::string first = paths.front();
    // Trailing slashes are dropped so a folder given as "/home/u/docs/" yields the name "docs"; a
    // lone "/" is kept.
    while (first.size() > 1 && first.back() == '/') {
        first.pop_back();
    }
    const std::size_t start = NameStart(first);
    // A path directly under the root, such as "/report.pdf" with start 1, gets the folder "/";
    // "/home/u/report.pdf" gets "/home/u".
    const std::string folder = start <= 1 ? std::string("/") : first.substr(0, start - 1);
    std::string stem;
    if (paths.size() == 1) {
        stem = first.substr(start);
        struct stat status {};
        // stat follows links, so a link to a folder keeps its whole name as a folder does.
        const bool isFolder = ::stat(first.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
        const std::size_t dot = stem.rfind('.');
        // "report.pdf" gives "report"; a folder, or a name that is all
        // extension (".bashrc"), keeps its whole name.
        if (!isFolder && dot != std::string::npos && dot > 0) {
            stem.erase(dot);
        }
    } else {
        // Several items are named after their folder: items in "/home/u" give "u"; at the root the
        // folder "/" yields an empty stem, which falls back to the default.
        stem = folder.substr(NameStart(folder));
    }
    return MakeNamed(folder, stem.empty() ? std::string(kDefaultStem) : stem, format, result, error);
}

std::string MvArchiveDestination::Full(const std::string& text, const std::string& folder)
{
    return (!text.empty() && text.front() == '/') ? text : Join(folder, text);
}

bool MvArchiveDestination::Resolve(const std::string& text, const std::string& folder, MvCompressFormat format,
                                   std::string& result, int& error)
{
    const std::string full = Full(text, folder);
    struct stat status {};
    // A folder typed without its trailing "/" is still the folder to write
    // into: an archive named after it beside it is not what was asked for.
    if (text.empty() || full.back() == '/' || (::stat(full.c_str(), &status) == 0 && S_ISDIR(status.st_mode))) {
        return MakeDefault(full, format, result, error);
    }
    // No existence test here: an existing file at this path is taken as it stands, not numbered
    // away.
    result = WithExtension(full, format);
    return true;
}
