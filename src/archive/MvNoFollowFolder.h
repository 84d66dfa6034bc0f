// A folder below an extraction's destination, opened one component at a time
// without following any symbolic link on the way, so that whatever is done
// through it (making a link, changing a mode) stays inside the destination
// even if something in the tree was swapped for a link meanwhile. The
// destination itself is the caller's choice, and followed as the caller meant.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class MvNoFollowFolder {
public:
    // The destination, then the first count components below it.
    MvNoFollowFolder(const std::string& destination, const std::vector<std::string>& components, std::size_t count);
    ~MvNoFollowFolder();
    MvNoFollowFolder(const MvNoFollowFolder&) = delete;
    MvNoFollowFolder& operator=(const MvNoFollowFolder&) = delete;

    bool IsOpen() const { return m_descriptor != -1; }
    int Descriptor() const { return m_descriptor; }
    // The errno of the component that would not open (ELOOP or ENOTDIR for a
    // link or a file in the way); 0 when open.
    int Error() const { return m_error; }

private:
    int m_descriptor = -1;
    int m_error = 0;
};
