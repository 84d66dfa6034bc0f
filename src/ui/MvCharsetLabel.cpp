/*
 * Maps an iconv character-set name to a Chinese label for display, falling back to the name
 * itself.
 */
#include "MvCharsetLabel.h"

#include <map>

wxString MvCharsetLabel::Text(const std::string& charset)
{
    static const std::map<std::string, const char*> kLabels = {
        {"GB18030", "简体中文（GB18030）"},   {"BIG5", "繁体中文（Big5）"},
        {"SHIFT_JIS", "日文（Shift_JIS）"},   {"EUC-KR", "韩文（EUC-KR）"},
        {"IBM866", "俄文（CP866）"},          {"KOI8-R", "俄文（KOI8-R）"},
        {"WINDOWS-1251", "俄文（Windows-1251）"}, {"IBM437", "西欧（CP437）"},
    };
    // The lookup is exact and case-sensitive, so "gb18030" gets no label and is shown as written.
    const auto found = kLabels.find(charset);
    return found == kLabels.end() ? wxString::FromUTF8(charset) : wxString::FromUTF8(found->second);
}
