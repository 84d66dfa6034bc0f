// Where the toolkit's text and the file system's paths meet. Paths are bytes
// that need not be UTF-8; the toolkit hands paths over as text made with its
// file-name conversion (open requests, drops, file dialogs), which maps bytes
// that are not UTF-8 to characters of their own so that they come back
// unchanged. Text for the user is made from the bytes only for display.
#pragma once

#include <string>

#include <wx/string.h>

class MvPathText {
public:
    // The bytes of a path the toolkit handed over; empty when it holds
    // characters the file-name conversion cannot give back.
    static std::string FileSystemBytes(const wxString& path);
    // The toolkit's text for a path's bytes, through the same file-name
    // conversion, so that FileSystemBytes gives the very bytes back. For
    // fields and dialogs that hand the path back; to show one, use Display.
    static wxString FromFileSystemBytes(const std::string& path);
    // A path to show: bytes that are not UTF-8 are shown readably (as the
    // desktop's file manager shows such names), never dropped.
    static wxString Display(const std::string& path);
    // The last component of path, shown the same way.
    static wxString DisplayFileName(const std::string& path);
};
