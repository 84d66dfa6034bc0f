#include "MvCreatedPaths.h"

#include <unistd.h>

void MvCreatedPaths::AddFile(const std::string& path)
{
    m_entries.push_back({path, false});
}

void MvCreatedPaths::AddFolder(const std::string& path)
{
    m_entries.push_back({path, true});
}

void MvCreatedPaths::RemoveAll()
{
    for (auto entry = m_entries.rbegin(); entry != m_entries.rend(); ++entry) {
        // Failures are left alone: a path already gone is what was wanted, and
        // a folder that is not empty holds something this run did not make.
        if (entry->folder) {
            ::rmdir(entry->path.c_str());
        } else {
            ::unlink(entry->path.c_str());
        }
    }
    m_entries.clear();
}
