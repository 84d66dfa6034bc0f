// RAR 5 archives of stored items (folders, files, hard links), written byte
// for byte after the published RAR 5 format description, since no free tool
// writes RAR. Tests check what they make against bsdtar and `7z l`, which are
// independent readers of the format.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include <boost/filesystem.hpp>

class MvRar5Writer {
public:
    void AddFolder(const std::string& name);
    void AddFile(const std::string& name, const std::string& data);
    // A hard link to an earlier file. listedSize: the size its header gives;
    // RAR gives the target's, though the link stores no data.
    void AddHardLink(const std::string& name, const std::string& target, std::uint64_t listedSize);

    // The whole archive, with its end header.
    std::string Bytes() const;
    void Write(const boost::filesystem::path& path) const;
    // Where the stored data of a file added before begins in Bytes().
    std::size_t DataOffset(const std::string& name) const;

private:
    void AddEntry(const std::string& name, bool folder, const std::string& data, std::uint64_t size,
                  const std::string& extra);

    std::string m_body;
    std::map<std::string, std::size_t> m_dataOffsets;
};
