// The rows of the create-archive window's list, in the order they were added,
// shown through a data-view control in three columns (name, size, path). No two
// rows share a name without regard to letter case: a path whose name is taken
// is put to the user, who replaces the listed row or keeps it.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include <wx/bmpbndl.h>
#include <wx/dataview.h>

#include "MvFileListItem.h"

class MvCreateArchiveFileListModel : public wxDataViewIndexListModel {
public:
    enum class AddResult {
        Added,
        Replaced,
        Kept,        // the name was taken and the user kept the listed row
        Unreadable,  // no status, or neither a regular file nor a folder
    };

    MvCreateArchiveFileListModel();

    unsigned int GetColumnCount() const override;
    wxString GetColumnType(unsigned int column) const override;
    void GetValueByRow(wxVariant& value, unsigned int row, unsigned int column) const override;
    bool SetValueByRow(const wxVariant& value, unsigned int row, unsigned int column) override;

    // Adds path (file-system bytes) as a new row, or asks whether it replaces
    // the row that has its name. On Unreadable, reason says why in a few words.
    AddResult AddPath(const std::string& path, wxString& reason);
    // The row whose name equals name without regard to letter case (Unicode
    // case folding, the same whatever the process's locale), or -1.
    int FindByName(const wxString& name) const;
    // Removes the rows of items, given in any order; invalid items are skipped.
    void RemoveItems(const wxDataViewItemArray& items);
    void Clear();
    std::vector<MvFileListItem> GetItems() const { return m_items; }
    std::size_t GetRowCount() const { return m_items.size(); }

    // The key under which a name is compared: its Unicode case fold in UTF-8.
    static std::string NameKey(const wxString& name);

    // Asks whether newPath replaces the listed row existingPath that has name;
    // true for replace.
    static bool AskReplace(const wxString& existingPath, const wxString& newPath, const wxString& name);

private:
    void RebuildIndex();

    std::vector<MvFileListItem> m_items;
    // Name key -> row of the one row holding it. Adding then costs one look-up
    // instead of a scan of the list, so a drop of many paths stays linear.
    std::unordered_map<std::string, std::size_t> m_rowByName;
    wxBitmapBundle m_folderIcon;
    wxBitmapBundle m_fileIcon;
};
