// The rows of the create-archive window's list, in the order they were added,
// shown through a data-view control in three columns (name, size, path). No two
// rows share a name without regard to letter case: a path whose name is taken
// is put to the user, who replaces the listed row or keeps it.
//
// The control sees the rows by screen position (a virtual list): GTK's data
// view walks the rows of any other list model by searching for each row's
// position, which makes showing a list of n rows cost n² and a drop of 40,000
// files take many seconds. Sorting is therefore done here, as a screen order
// over the rows; the list order itself never changes by sorting.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include <wx/bmpbndl.h>
#include <wx/dataview.h>

#include "MvFileListItem.h"

class MvCreateArchiveFileListModel : public wxDataViewVirtualListModel {
public:
    enum class AddResult {
        Added,
        Replaced,
        Kept,        // the name was taken and the user kept the listed row
        AlreadyListed,  // the very same path is listed: nothing to do
        Unreadable,  // no status, or neither a regular file nor a folder
    };

    // While one lives, rows that AddPath appends reach the control together
    // when it ends (or before a question is asked), so that the control
    // re-reads the list once per drop instead of once per row.
    class Batch {
    public:
        explicit Batch(MvCreateArchiveFileListModel& model);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        MvCreateArchiveFileListModel& m_model;
    };

    MvCreateArchiveFileListModel();

    unsigned int GetColumnCount() const override;
    wxString GetColumnType(unsigned int column) const override;
    // row is a screen position.
    void GetValueByRow(wxVariant& value, unsigned int row, unsigned int column) const override;
    bool SetValueByRow(const wxVariant& value, unsigned int row, unsigned int column) override;

    // Adds path (file-system bytes) as a new row, or asks whether it replaces
    // the row that has its name. On Unreadable, reason says why in a few words.
    AddResult AddPath(const std::string& path, wxString& reason);
    // The row, in list order, whose name (the last component's bytes) equals
    // name without regard to letter case (Unicode case folding, the same
    // whatever the process's locale), or -1.
    int FindByName(const std::string& name) const;
    // Removes the rows of items (the control's selection), in any order;
    // invalid items are skipped.
    void RemoveItems(const wxDataViewItemArray& items);
    void Clear();
    // The rows in list order (the order of adding), whatever the screen shows.
    std::vector<MvFileListItem> GetItems() const { return m_items; }
    std::size_t GetRowCount() const { return m_items.size(); }

    // Orders the screen by column's shown texts, the size column by bytes
    // (folders after the files, by name); rows with equal keys keep the order
    // of adding. A column of -1 shows the list order.
    void SortBy(int column, bool ascending);
    // The list row shown at screen position row.
    std::size_t ListRowAt(unsigned int screenRow) const { return m_screen[screenRow]; }

    // The key under which a name (bytes) is compared: its Unicode case fold
    // in UTF-8.
    static std::string NameKey(const std::string& name);

    // Asks whether newPath replaces the listed row existingPath that has name
    // (a folder when existingIsFolder); true for replace.
    static bool AskReplace(const wxString& existingPath, const wxString& newPath, const wxString& name,
                           bool existingIsFolder);

private:
    wxString CellText(std::size_t listRow, unsigned int column) const;
    const wxBitmapBundle& IconFor(bool isDir) const;
    // Tells the control about rows appended but not yet shown.
    void ReportAppended();
    // Rebuilds the screen order and tells the control the list changed as a whole.
    void ReportAll();
    void RebuildIndex();
    void SortScreenBySize();

    std::vector<MvFileListItem> m_items;
    // Screen position -> list row.
    std::vector<std::size_t> m_screen;
    // Name key -> list row of the one row holding it. Adding then costs one
    // look-up instead of a scan of the list, so a drop stays linear.
    std::unordered_map<std::string, std::size_t> m_rowByName;
    int m_sortColumn = -1;
    bool m_ascending = true;
    bool m_batching = false;
    // Loaded when the first row is shown: the first look-up reads the whole
    // icon theme, which would otherwise hold up the window's start.
    mutable wxBitmapBundle m_folderIcon;
    mutable wxBitmapBundle m_fileIcon;
};
