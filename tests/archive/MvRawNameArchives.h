// Archives whose item names are written byte for byte as the tests give them,
// the way programs on other systems write them: ZIP entries with or without
// the UTF-8 flag and a Unicode path field (Python's zipfile with its name
// encoding bypassed), GNU tar, cpio (newc) and LHA made by hand. Every file
// item holds "x".
#pragma once

#include <string>
#include <vector>

#include <boost/filesystem.hpp>

namespace mvarchivetest {

struct RawZipEntry {
    // The name: UTF-8 text that Python encodes with the codec encoding
    // ("gbk", "cp932"), or with no encoding the header's bytes as they are. A
    // trailing "/" makes a folder entry.
    std::string name;
    std::string encoding;
    bool utf8Flag = false;    // general purpose flag bit 11
    std::string unicodePath;  // UTF-8 text of an Info-ZIP Unicode path field, if not empty
};

void MakeRawZip(const boost::filesystem::path& archive, const std::vector<RawZipEntry>& entries);

// format: "tar" (GNU), "cpio" (newc) or "lha" (level 0 headers, stored);
// names as in RawZipEntry, all with the one encoding.
void MakeRawArchive(const boost::filesystem::path& archive, const std::string& format,
                    const std::vector<std::string>& names, const std::string& encoding = std::string());

// Three hundred names (UTF-8) of a Chinese office's archive, each a file in
// one of six folders: a long list in one language for the name guess.
std::vector<std::string> ChineseOfficeNames();

}  // namespace mvarchivetest
