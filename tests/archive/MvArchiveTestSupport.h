// Helpers shared by the archive reading suites: making archives with the
// independent tools, and opening or extracting them through the archive core.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "MvTestSupport.h"
#include "archive/MvArchive.h"

class MvRecordingDelegate;

namespace mvarchivetest {

namespace fs = boost::filesystem;

enum class EntryKind { File, Folder, Link };

// One entry of a ZIP written by Python's zipfile, in the order given. A link
// carries its target as its data and the symbolic-link mode bits.
struct ZipEntry {
    std::string name;
    std::string data;
    EntryKind kind = EntryKind::File;
};

// Writes a ZIP with Python's zipfile (stored or deflated). Every "\x1f" in a
// name becomes a NUL byte in the written headers, which zipfile cannot write.
void MakeZipWithPython(const fs::path& archive, const std::vector<ZipEntry>& entries, bool deflate = true);

// Writes a GNU-format tar with Python's tarfile; each entry is (kind, name,
// data, octal mode) with kind "file", "dir", "sym" or "hard" and data a
// file's content or a link's target; every entry gets the time mtime.
void MakeTarWithPython(const fs::path& archive, const std::vector<std::vector<std::string>>& entries,
                       long long mtime);

// Writes files (relative path -> content) below root.
void WriteTree(const fs::path& root, const std::map<std::string, std::string>& files);

struct OpenOutcome {
    HRESULT result = S_OK;
    std::unique_ptr<MvArchive> archive;
};

// Opens path through MvArchiveOpenAction, as the extraction window does.
OpenOutcome OpenArchive(const fs::path& path, MvRecordingDelegate* delegate);

// Extracts all of archive below destination through MvArchiveExtractAction.
HRESULT ExtractArchive(const MvArchive& archive, const fs::path& destination, MvRecordingDelegate* delegate);

// The entries of a snapshot that do not lie below the folder prefix "skip/".
std::map<std::string, std::string> Outside(const std::map<std::string, std::string>& snapshot,
                                           const std::string& skip);

}  // namespace mvarchivetest
