// A ZIP whose headers are whole and one of whose members is damaged, made with
// Python's zipfile, and what the independent 7z command makes of it: the
// fixture of every test of keeping the intact items of a damaged extraction.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

namespace mvtest {

struct DamagedZip {
    boost::filesystem::path archive;
    // The damaged member's name in the archive.
    std::string damagedItem;
    std::size_t itemCount = 0;
};

// count deflated files of their own content in a few folders, written as
// folder/damaged.zip, with 64 bytes flipped in the middle of one member's
// compressed data.
DamagedZip MakeZipWithOneDamagedMember(const boost::filesystem::path& folder, std::size_t count = 200);

// The items `7z x` extracts intact from archive (relative path -> content, as
// Snapshot gives it), every item it reports an error for left out; scratch is
// a folder to extract into. damaged receives the names 7z reported.
std::map<std::string, std::string> SevenZipIntactItems(const boost::filesystem::path& archive,
                                                       const boost::filesystem::path& scratch,
                                                       std::vector<std::string>* damaged = nullptr);

}  // namespace mvtest
