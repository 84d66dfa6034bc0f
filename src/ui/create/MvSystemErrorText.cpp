#include "MvSystemErrorText.h"

#include <cerrno>
#include <cstring>

wxString MvSystemErrorText(int error)
{
    switch (error) {
    case ENOENT:
        return wxString::FromUTF8("不存在");
    case EACCES:
    case EPERM:
        return wxString::FromUTF8("没有访问权限");
    case ELOOP:
        return wxString::FromUTF8("符号链接层数过多");
    case ENOTDIR:
        return wxString::FromUTF8("路径中有一项不是文件夹");
    case ENAMETOOLONG:
        return wxString::FromUTF8("路径太长");
    default:
        // Rare causes keep their number and the system's own wording.
        return wxString::Format(wxString::FromUTF8("错误 %d：%s"), error, wxString(std::strerror(error)));
    }
}
