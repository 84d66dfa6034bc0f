/*
 * Converts paths between the toolkit's text and the file system's bytes through the toolkit's
 * file-name conversion, and makes display text with GLib's display-name functions.
 */
#include "desktop/MvPathText.h"

#include <memory>

#include <glib.h>
#include <wx/strconv.h>

namespace {

struct GFreeDeleter {
    void operator()(gchar* text) const { g_free(text); }
};
using GText = std::unique_ptr<gchar, GFreeDeleter>;

// Owns the GLib string, so it is freed on every path; a null string gives empty text.
wxString FromGLib(GText text)
{
    return text ? wxString::FromUTF8(text.get()) : wxString();
}

} // namespace

std::string MvPathText::FileSystemBytes(const wxString& path)
{
    const auto bytes = path.fn_str();
    // A failed conversion gives a null buffer, returned as an empty path.
    return bytes.data() != nullptr ? std::string(bytes.data(), bytes.length()) : std::string();
}

wxString MvPathText::FromFileSystemBytes(const std::string& path)
{
    return wxString(path.c_str(), *wxConvFileName, path.size());
}

wxString MvPathText::Display(const std::string& path)
{
    return FromGLib(GText(g_filename_display_name(path.c_str())));
}

wxString MvPathText::DisplayFileName(const std::string& path)
{
    return FromGLib(GText(g_filename_display_basename(path.c_str())));
}
