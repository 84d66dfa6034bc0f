/*
 * Builds the about dialog as a vertical column of centred rows (icon, name, version, credits and
 * notice) with the close button at the bottom right. The version and credits texts come from two
 * static functions. They read the application's version and the two archive libraries' version
 * strings when the dialog is constructed. The dialog keeps the version and credits labels so they
 * can be read back through its accessors. The close button and Escape both go through Close, like
 * the window's close control.
 */
#include "MvAboutDialog.h"

#include <wx/button.h>
#include <wx/font.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "MvEscapeCloses.h"
#include "archive/MvLibarchiveLibrary.h"
#include "desktop/MvDesktop.h"
#include "engine/MvArchiveEngine.h"
#include "resources/MvResources.h"

namespace {

const wxSize kIconSize(48, 48);

// A copy of the window's own font with only its size and weight changed, so the face stays the
// platform's.
wxFont FontOf(const wxWindow* window, int pointSize, wxFontWeight weight)
{
    wxFont font = window->GetFont();
    font.SetPointSize(pointSize);
    font.SetWeight(weight);
    return font;
}

// The control between two stretch spacers, so that it stands in the middle.
wxSizer* Centred(wxWindow* control)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(0, 0, 1, wxEXPAND);
    row->Add(control, 0, wxALL, 0);
    row->Add(0, 0, 1, wxEXPAND);
    return row;
}

const wxString& Notice()
{
    static const wxString notice = wxString::FromUTF8("© 2026 Morvel 项目");
    return notice;
}

}  // namespace

wxString MvAboutDialog::CreditsText()
{
    // The 7-Zip library's version text. An empty one leaves only the library's name in the
    // credits.
    const std::string sevenZip = MvArchiveEngine::Instance().Library().VersionText();
    std::string libarchive;
    // When Get returns null the version stays empty and the credits name libarchive without a
    // number.
    if (const MvLibarchiveLibrary* library = MvLibarchiveLibrary::Get()) {
        // "libarchive 3.6.2": the number is what is wanted here.
        libarchive = library->version_string();
        const std::string prefix = "libarchive ";
        // The prefix is stripped only when the string starts with it. Any other form of the string
        // is kept whole.
        if (libarchive.compare(0, prefix.size(), prefix) == 0) {
            libarchive.erase(0, prefix.size());
        }
    }
    // The name alone for an empty version, otherwise name, space and version: ("libarchive",
    // "3.6.2") gives "libarchive 3.6.2".
    const auto named = [](const char* name, const std::string& version) {
        return version.empty() ? std::string(name) : std::string(name) + " " + version;
    };
    return wxString::FromUTF8("使用 " + named("7-Zip 库", sevenZip) + "（GNU LGPL）和 " +
                              named("libarchive", libarchive) + "（BSD）");
}

wxString MvAboutDialog::VersionText()
{
    return wxString::Format(wxString::FromUTF8("版本 %s"), GetAppVersion());
}

MvAboutDialog::MvAboutDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8("关于 Morvel"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxCLOSE_BOX)
{
    auto* icon = new wxStaticBitmap(this, wxID_ANY, MvResources::Bundle("AppIcon", kIconSize), wxDefaultPosition,
                                    kIconSize);
    auto* name = new wxStaticText(this, wxID_ANY, wxString::FromUTF8("Morvel Linux 版"), wxDefaultPosition,
                                  wxSize(-1, 25));
    name->SetFont(FontOf(this, 14, wxFONTWEIGHT_BOLD));
    m_version = new wxStaticText(this, wxID_ANY, VersionText(), wxDefaultPosition, wxSize(-1, 22));
    m_version->SetFont(FontOf(this, 12, wxFONTWEIGHT_LIGHT));
    m_credits = new wxStaticText(this, wxID_ANY, CreditsText());
    auto* notice = new wxStaticText(this, wxID_ANY, Notice(), wxDefaultPosition, wxSize(-1, 30));
    notice->SetFont(FontOf(this, 12, wxFONTWEIGHT_LIGHT));
    auto* close = new wxButton(this, wxID_CLOSE, wxString::FromUTF8("关闭(&C)"));
    close->SetDefault();
    // Goes through the close event, the same path the close control and Escape take.
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); });

    auto* outer = new wxBoxSizer(wxVERTICAL);
    // Rows added with proportion 1 share the spare height. The credits row keeps its own height
    // and gets 20-pixel margins at both sides.
    outer->Add(0, 20, 0, wxEXPAND);
    outer->Add(Centred(icon), 1, wxEXPAND);
    outer->Add(0, 5, 0, wxEXPAND);
    outer->Add(Centred(name), 1, wxEXPAND);
    outer->Add(Centred(m_version), 1, wxEXPAND);
    outer->Add(0, 0, 1, wxEXPAND);
    outer->Add(Centred(m_credits), 0, wxEXPAND | wxLEFT | wxRIGHT, 20);
    outer->Add(0, 8, 0, wxEXPAND);
    outer->Add(Centred(notice), 1, wxEXPAND);
    outer->Add(close, 0, wxALIGN_RIGHT | wxRIGHT | wxBOTTOM, 12);
    // The dialog is sized to the sizer's minimum, so the fixed label heights and spacers decide
    // the window's size.
    SetSizerAndFit(outer);
    MvEscapeCloses(*this);
    Centre(wxBOTH);
}
