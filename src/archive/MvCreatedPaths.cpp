#include "MvCreatedPaths.h"

#include <unistd.h>

void MvCreatedPaths::AddFile(const std::string& path)
{
    Add(path, false);
}

void MvCreatedPaths::AddFolder(const std::string& path)
{
    Add(path, true);
}

void MvCreatedPaths::Add(const std::string& path, bool folder)
{
    m_entries.push_back({m_paths.size(), folder});
    m_paths.append(path.c_str(), path.size() + 1);
}

void MvCreatedPaths::RemoveAll()
{
    for (auto entry = m_entries.rbegin(); entry != m_entries.rend(); ++entry) {
        const char* path = m_paths.c_str() + entry->offset;
        // Failures are left alone: a path already gone is what was wanted, and
        // a folder that is not empty holds something this run did not make.
        if (entry->folder) {
            ::rmdir(path);
        } else {
            ::unlink(path);
        }
    }
    m_entries.clear();
    m_paths.clear();
}
