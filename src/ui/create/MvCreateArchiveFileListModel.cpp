/*
 * Holds the create-archive list as rows in the order they were added, plus a screen order that
 * maps each control position to a row and an index from case-folded name to row. AddPath reads a
 * path's status, then appends a row or, when the name is taken, asks whether to replace it.
 * ReportAppended passes appended rows on to the control, and waits while a Batch lives. ReportAll
 * rebuilds and sorts the screen order and resets the control; removal compacts the rows and
 * rebuilds the index.
 */
#include "MvCreateArchiveFileListModel.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <numeric>

#include <sys/stat.h>

#include <glib.h>
#include <wx/artprov.h>
#include <wx/msgdlg.h>

#include "desktop/MvDesktop.h"
#include "desktop/MvPathText.h"
#include "engine/MvUtf8.h"
#include "MvSystemErrorText.h"

namespace {

enum Column : unsigned int { kNameColumn = 0, kSizeColumn = 1, kPathColumn = 2, kColumnCount = 3 };

// Up to this many new rows are reported one by one, which keeps the control's
// selection and scroll position; more are reported as one reset.
constexpr std::size_t kRowsReportedSingly = 32;

struct GFreeDeleter {
    void operator()(gchar* text) const { g_free(text); }
};

wxString Text(const char* utf8)
{
    return wxString::FromUTF8(utf8);
}


// The last component; trailing "/" (as some file managers hand folders over)
// belong to no component.
std::string LastComponent(const std::string& path)
{
    std::size_t end = path.size();
    // Stopping at 1 keeps the root: "/" and "///" keep end at 1, while "/a/b/" drops end to 4,
    // leaving "/a/b".
    while (end > 1 && path[end - 1] == '/') {
        --end;
    }
    const std::size_t slash = path.rfind('/', end - 1);
    if (slash == std::string::npos) {
        return path.substr(0, end);
    }
    // After a slash is found, end is 1 only when the path is all slashes, which gives "/". For
    // "/a/b/", the slash is found at 2 and the result is "b".
    return end == 1 ? path.substr(0, 1) : path.substr(slash + 1, end - slash - 1);
}

// Status through symbolic links; only regular files and folders can go into an
// archive. False with reason set otherwise.
bool ReadRow(const std::string& path, MvFileListItem& row, wxString& reason)
{
    struct stat status;
    // stat follows symbolic links, so a link counts as what it points to. errno is read right
    // after the failure, before anything else can change it.
    if (::stat(path.c_str(), &status) != 0) {
        reason = MvSystemErrorText(errno);
        return false;
    }
    if (S_ISDIR(status.st_mode)) {
        row.m_isDir = true;
        // A folder's contents are not walked here, so its row holds no size.
        row.m_size = 0;
    } else if (S_ISREG(status.st_mode)) {
        row.m_isDir = false;
        row.m_size = static_cast<std::uint64_t>(status.st_size);
    } else {
        reason = Text("不是普通文件或文件夹");
        return false;
    }
    row.m_path = path;
    // The name comes from the path as given, so a path ending in "/" still gets its folder's name.
    row.m_name = MvPathText::Display(LastComponent(path));
    return true;
}

}  // namespace

MvCreateArchiveFileListModel::Batch::Batch(MvCreateArchiveFileListModel& model) : m_model(model)
{
    m_model.m_batching = true;
}

MvCreateArchiveFileListModel::Batch::~Batch()
{
    m_model.m_batching = false;
    // Reports the rows added during the batch. If none were added it does nothing, since the
    // screen already covers the list.
    m_model.ReportAppended();
}

MvCreateArchiveFileListModel::MvCreateArchiveFileListModel()
    : wxDataViewVirtualListModel(0)
{
}

const wxBitmapBundle& MvCreateArchiveFileListModel::IconFor(bool isDir) const
{
    // Each kind is fetched once, on first use, and kept in its mutable member; that is why this
    // const method may assign it.
    wxBitmapBundle& icon = isDir ? m_folderIcon : m_fileIcon;
    if (!icon.IsOk()) {
        icon = wxArtProvider::GetBitmapBundle(isDir ? wxART_FOLDER : wxART_NORMAL_FILE, wxART_OTHER);
    }
    return icon;
}

unsigned int MvCreateArchiveFileListModel::GetColumnCount() const
{
    return kColumnCount;
}

wxString MvCreateArchiveFileListModel::GetColumnType(unsigned int column) const
{
    return column == kNameColumn ? "wxDataViewIconText" : "string";
}

wxString MvCreateArchiveFileListModel::CellText(std::size_t listRow, unsigned int column) const
{
    const MvFileListItem& item = m_items[listRow];
    switch (column) {
    case kNameColumn:
        return item.m_name;
    case kSizeColumn:
        return item.m_isDir ? wxString() : FormatByteCount(static_cast<long long>(item.m_size));
    default:
        return MvPathText::Display(item.m_path);
    }
}

void MvCreateArchiveFileListModel::GetValueByRow(wxVariant& value, unsigned int row, unsigned int column) const
{
    if (row >= m_screen.size() || column >= kColumnCount) {
        return;
    }
    const std::size_t listRow = m_screen[row];
    if (column == kNameColumn) {
        value << wxDataViewIconText(m_items[listRow].m_name, IconFor(m_items[listRow].m_isDir));
    } else {
        value = CellText(listRow, column);
    }
}

bool MvCreateArchiveFileListModel::SetValueByRow(const wxVariant&, unsigned int, unsigned int)
{
    return true;
}

std::string MvCreateArchiveFileListModel::NameKey(const std::string& name)
{
    // Bytes that are not UTF-8 take the archive library's escape, which keeps
    // names that differ only there apart (their shown forms are the same).
    const std::string utf8 = mvutf8::FromWide(mvutf8::ToWideKeepingBytes(name));
    // Case folding maps both "ReadMe" and "README" to "readme". If it returns no string, the
    // unfolded UTF-8 serves as the key.
    std::unique_ptr<gchar, GFreeDeleter> folded(g_utf8_casefold(utf8.data(), static_cast<gssize>(utf8.size())));
    return folded ? std::string(folded.get()) : utf8;
}

int MvCreateArchiveFileListModel::FindByName(const std::string& name) const
{
    const auto found = m_rowByName.find(NameKey(name));
    return found == m_rowByName.end() ? -1 : static_cast<int>(found->second);
}

MvCreateArchiveFileListModel::AddResult MvCreateArchiveFileListModel::AddPath(const std::string& path,
                                                                              wxString& reason)
{
    MvFileListItem row;
    if (!ReadRow(path, row, reason)) {
        return AddResult::Unreadable;
    }
    const int existing = FindByName(LastComponent(path));
    if (existing < 0) {
        // The new row's list position is the current row count, recorded before the push.
        m_rowByName.emplace(NameKey(LastComponent(path)), m_items.size());
        m_items.push_back(std::move(row));
        if (!m_batching) {
            ReportAppended();
        }
        return AddResult::Added;
    }
    const auto index = static_cast<std::size_t>(existing);
    // Paths are compared byte for byte, so a differently spelled path to the same file counts as a
    // different path.
    if (m_items[index].m_path == path) {
        return AddResult::AlreadyListed;
    }
    // The control shows the whole list while the user decides.
    ReportAppended();
    if (!AskReplace(MvPathText::Display(m_items[index].m_path), MvPathText::Display(path), row.m_name,
                    m_items[index].m_isDir)) {
        return AddResult::Kept;
    }
    // The answer took a while: read the path again, as it is now.
    if (!ReadRow(path, row, reason)) {
        return AddResult::Unreadable;
    }
    // The new name folds to the same key, so the index entry stays right.
    m_items[index] = std::move(row);
    if (m_sortColumn < 0) {
        // When unsorted, the screen position equals the list row, because ReportAppended above
        // made the screen cover every row. When sorted, the new row's texts may move it, so the
        // whole order is rebuilt.
        RowChanged(static_cast<unsigned int>(index));
    } else {
        ReportAll();
    }
    return AddResult::Replaced;
}

bool MvCreateArchiveFileListModel::AskReplace(const wxString& existingPath, const wxString& newPath,
                                              const wxString& name, bool existingIsFolder)
{
    const wxString listed =
        wxString::Format(existingIsFolder ? Text("文件夹“%s”已在列表中。") : Text("文件“%s”已在列表中。"), name);
    wxMessageDialog dialog(nullptr,
                           listed + "\n\n" +
                               wxString::Format(Text("列表中的：%s\n新添加的：%s\n\n是否用新添加的替换列表中的？"),
                                                existingPath, newPath),
                           "Morvel", wxCENTRE | wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
    dialog.SetYesNoLabels(Text("替换(&R)"), Text("保留原项(&K)"));
    return dialog.ShowModal() == wxID_YES;
}

void MvCreateArchiveFileListModel::RemoveItems(const wxDataViewItemArray& items)
{
    // One flag per list row. Screen positions from the selection are mapped to list rows before
    // being flagged.
    std::vector<bool> removed(m_items.size(), false);
    bool any = false;
    for (const wxDataViewItem& item : items) {
        if (!item.IsOk()) {
            continue;
        }
        const unsigned int row = GetRow(item);
        if (row >= m_screen.size()) {
            // A position past the screen ends the scan; rows already flagged are still removed.
            break;
        }
        removed[m_screen[row]] = true;
        any = true;
    }
    if (!any) {
        return;
    }
    // One pass keeps the remaining rows in their order, whatever order the
    // selection came in.
    std::size_t kept = 0;
    for (std::size_t row = 0; row < m_items.size(); ++row) {
        if (!removed[row]) {
            if (kept != row) {
                // Example: rows 0..4 with 1 and 3 removed. Row 2 moves to 1, row 4 moves to 2, and
                // the resize leaves 3 rows.
                m_items[kept] = std::move(m_items[row]);
            }
            ++kept;
        }
    }
    m_items.resize(kept);
    // Compaction shifted the list rows, so every index entry is recomputed before the screen is
    // rebuilt.
    RebuildIndex();
    ReportAll();
}

void MvCreateArchiveFileListModel::Clear()
{
    m_items.clear();
    m_rowByName.clear();
    ReportAll();
}

void MvCreateArchiveFileListModel::SortBy(int column, bool ascending)
{
    m_sortColumn = (column >= 0 && column < static_cast<int>(kColumnCount)) ? column : -1;
    m_ascending = ascending;
    ReportAll();
}

void MvCreateArchiveFileListModel::ReportAppended()
{
    const std::size_t shown = m_screen.size();
    // The screen's size is the number of rows the control knows. With no new rows there is nothing
    // to report.
    if (m_items.size() <= shown) {
        return;
    }
    // A sorted screen must place new rows by key, and many rows go faster as one reset. For
    // example, 40 new rows cause a reset, while 5 are appended one by one.
    if (m_sortColumn >= 0 || m_items.size() - shown > kRowsReportedSingly) {
        ReportAll();
        return;
    }
    for (std::size_t row = shown; row < m_items.size(); ++row) {
        // When unsorted, the screen is the identity, so the new position maps to the same list
        // row.
        m_screen.push_back(row);
        RowAppended();
    }
}

void MvCreateArchiveFileListModel::ReportAll()
{
    m_screen.resize(m_items.size());
    // Starting from list order lets the stable sort keep rows with equal keys in the order they
    // were added.
    std::iota(m_screen.begin(), m_screen.end(), std::size_t{0});
    if (m_sortColumn == kSizeColumn) {
        SortScreenBySize();
    } else if (m_sortColumn >= 0) {
        // Each shown text once, not once per comparison.
        std::vector<wxString> keys(m_items.size());
        for (std::size_t row = 0; row < m_items.size(); ++row) {
            keys[row] = CellText(row, static_cast<unsigned int>(m_sortColumn));
        }
        const bool ascending = m_ascending;
        std::stable_sort(m_screen.begin(), m_screen.end(), [&keys, ascending](std::size_t a, std::size_t b) {
            // Descending swaps the arguments rather than negating the result. This keeps a strict
            // ordering, so equal keys stay in adding order in both directions.
            return ascending ? keys[a].Cmp(keys[b]) < 0 : keys[b].Cmp(keys[a]) < 0;
        });
    }
    Reset(static_cast<unsigned int>(m_items.size()));
}

void MvCreateArchiveFileListModel::SortScreenBySize()
{
    // Folders have no size of their own: they come after the files either
    // way, by name, so that turning the order round moves only the files.
    std::vector<std::string> folderKeys(m_items.size());
    for (std::size_t row = 0; row < m_items.size(); ++row) {
        if (m_items[row].m_isDir) {
            folderKeys[row] = NameKey(LastComponent(m_items[row].m_path));
        }
    }
    const bool ascending = m_ascending;
    std::stable_sort(m_screen.begin(), m_screen.end(), [&](std::size_t a, std::size_t b) {
        const MvFileListItem& first = m_items[a];
        const MvFileListItem& second = m_items[b];
        if (first.m_isDir != second.m_isDir) {
            // When the kinds differ, a comes first exactly when b is the folder, so files lead
            // either way.
            return second.m_isDir;
        }
        if (first.m_isDir) {
            return folderKeys[a] < folderKeys[b];
        }
        return ascending ? first.m_size < second.m_size : second.m_size < first.m_size;
    });
}

void MvCreateArchiveFileListModel::RebuildIndex()
{
    m_rowByName.clear();
    for (std::size_t row = 0; row < m_items.size(); ++row) {
        m_rowByName.emplace(NameKey(LastComponent(m_items[row].m_path)), row);
    }
}
