// One row of the create-archive window's list: a chosen file or folder.
#pragma once

#include <cstdint>
#include <string>

#include <wx/string.h>

struct MvFileListItem {
    wxString m_name;         // the last component of the path, as shown and compared
    std::string m_path;      // the path as chosen, in file-system bytes
    bool m_isDir = false;    // status taken through symbolic links
    std::uint64_t m_size = 0;  // bytes; 0 for a folder
};
