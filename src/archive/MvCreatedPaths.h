// What one extraction run created, recorded as it goes, so that a failed or
// cancelled run can take away exactly that: its own files and folders, never
// anything that was there before it started.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class MvCreatedPaths {
public:
    void AddFile(const std::string& path);
    void AddFolder(const std::string& path);
    // Removes every recorded path, newest first, so a folder is emptied before
    // it goes. A folder that still holds something not recorded stays.
    void RemoveAll();
    bool Empty() const { return m_entries.empty(); }

private:
    void Add(const std::string& path, bool folder);

    // A run may create hundreds of thousands of files: the paths lie one after
    // the other in one buffer, each ended by a NUL, instead of one allocation
    // each beside the record.
    struct Entry {
        std::size_t offset;
        bool folder;
    };
    std::string m_paths;
    std::vector<Entry> m_entries;
};
