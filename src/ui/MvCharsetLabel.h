// The name a user sees for a character set of archive names: the language it
// writes and the name it is known by ("简体中文 (GB18030)"); a character set
// without a label of its own is shown by its iconv name.
#pragma once

#include <string>

#include <wx/string.h>

class MvCharsetLabel {
public:
    static wxString Text(const std::string& charset);
};
