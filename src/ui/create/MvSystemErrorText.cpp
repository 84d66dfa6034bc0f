#include "MvSystemErrorText.h"

#include <cstring>

#include "engine/MvResultCode.h"

wxString MvSystemErrorText(int error)
{
    const std::string reason = MvResultCode::ChineseErrnoReason(error);
    if (!reason.empty()) {
        return wxString::FromUTF8(reason);
    }
    // Rare causes keep their number and the system's own wording.
    return wxString::Format(wxString::FromUTF8("错误 %d：%s"), error, wxString(std::strerror(error)));
}
