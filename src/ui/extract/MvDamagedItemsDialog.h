// The question after an extraction that ended with damaged items: it names
// the first few of them and their count, and offers to keep the items that
// arrived intact (the default, and what Escape does, since it loses nothing
// that could still be had) or to delete everything the extraction made.
#pragma once

#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/string.h>

class wxCommandEvent;

class MvDamagedItemsDialog : public wxDialog {
public:
    enum {
        ID_KEEP_INTACT = 3100,
        ID_DELETE_ALL = 3101,
    };
    // How many names the dialog lists before it only counts.
    static constexpr std::size_t kListedNames = 5;

    // damagedItems: the items' names in the archive, as UTF-8; archiveName as
    // shown; passwordGiven: a wrong password may be the cause.
    MvDamagedItemsDialog(wxWindow* parent, const wxString& archiveName, const std::vector<std::string>& damagedItems,
                         bool passwordGiven);

    // The body as shown: the count, the first names, and what the buttons do.
    static wxString Message(const wxString& archiveName, const std::vector<std::string>& damagedItems,
                            bool passwordGiven);

private:
    void OnButton(wxCommandEvent& event);

    wxDECLARE_CLASS(MvDamagedItemsDialog);
};
