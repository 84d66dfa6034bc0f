// What one extraction run created, recorded as it goes, so that a failed or
// cancelled run can take away exactly that: its own files and folders, never
// anything that was there before it started.
#pragma once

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
    struct Entry {
        std::string path;
        bool folder;
    };
    std::vector<Entry> m_entries;
};
