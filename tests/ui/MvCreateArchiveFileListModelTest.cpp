// The create-archive list on its own: rows as the file system has them, the
// same-name question answered both ways, removal in any order, refusal of
// paths that cannot be read, sorting that leaves the list order alone.
#include <clocale>
#include <string>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <wx/dataview.h>

#include "MvCreateArchiveTestSupport.h"
#include "desktop/MvDesktop.h"
#include "desktop/MvPathText.h"
#include "ui/create/MvCreateArchiveFileListModel.h"

namespace {

namespace fs = boost::filesystem;
using mvgui::FromUtf8;
using mvgui::RowNames;
using mvgui::SameNameQuestion;
using mvgui::ToUtf8;
using AddResult = MvCreateArchiveFileListModel::AddResult;

// Tests the list model directly, with no window around it.
class FileListModel : public testing::Test {
protected:
    // The model is created with new and held by wxObjectDataPtr, which releases it.
    FileListModel() : m_model(new MvCreateArchiveFileListModel) {}

    AddResult Add(const fs::path& path)
    {
        wxString reason;
        // The reason text is dropped here. Tests that check reasons call AddPath themselves.
        return m_model->AddPath(path.string(), reason);
    }

    // Reads a cell as the view would. Column 0 holds icon and text, and only the text is returned.
    wxString Cell(unsigned int row, unsigned int column)
    {
        wxVariant value;
        m_model->GetValueByRow(value, row, column);
        if (column == 0) {
            wxDataViewIconText iconText;
            iconText << value;
            return iconText.GetText();
        }
        return value.GetString();
    }

    mvtest::TempDir m_root;
    wxObjectDataPtr<MvCreateArchiveFileListModel> m_model;
};

TEST_F(FileListModel, RowsShowNameSizeAndPath)
{
    mvtest::WriteFile(m_root / "a" / "data.bin", std::string(1500, 'd'));
    mvtest::WriteFile(m_root / "empty.txt", "");
    fs::create_directories(m_root / "folder");
    MV_EXPECT_NO_DIALOG({
        EXPECT_EQ(Add(m_root / "a" / "data.bin"), AddResult::Added);
        EXPECT_EQ(Add(m_root / "empty.txt"), AddResult::Added);
        EXPECT_EQ(Add(m_root / "folder"), AddResult::Added);
    });
    ASSERT_EQ(m_model->GetCount(), 3u);
    EXPECT_EQ(Cell(0, 0), "data.bin");
    // Sizes are shown through FormatByteCount, so the test does not depend on how it words sizes.
    EXPECT_EQ(Cell(0, 1), FormatByteCount(1500));
    EXPECT_EQ(ToUtf8(Cell(0, 2)), (m_root / "a" / "data.bin").string());
    EXPECT_EQ(Cell(1, 1), FormatByteCount(0));
    EXPECT_FALSE(Cell(1, 1).empty());
    EXPECT_EQ(Cell(2, 0), "folder");
    EXPECT_EQ(Cell(2, 1), "") << "a folder row has an empty size cell";
    EXPECT_TRUE(m_model->GetItems()[2].m_isDir);
    EXPECT_EQ(m_model->GetColumnType(0), "wxDataViewIconText");
    EXPECT_EQ(m_model->GetColumnType(1), "string");
    // SetValueByRow reports success, but the cell keeps its value.
    EXPECT_TRUE(m_model->SetValueByRow(wxVariant("edited"), 0, 0));
    EXPECT_EQ(Cell(0, 0), "data.bin") << "cells cannot be edited";
}

TEST_F(FileListModel, SameNameIsPutToTheUserAndAnsweredBothWays)
{
    const fs::path first = m_root / "a" / "readme.txt";
    const fs::path second = m_root / "b" / "README.TXT";
    mvtest::WriteFile(first, "first");
    mvtest::WriteFile(second, "the second one");
    mvtest::WriteFile(m_root / "other.txt", "x");
    MV_EXPECT_NO_DIALOG({
        Add(first);
        Add(m_root / "other.txt");
    });

    // Answering wxID_NO keeps the first file, and the row order is unchanged.
    wxTEST_DIALOG(EXPECT_EQ(Add(second), AddResult::Kept),
                  SameNameQuestion(first.string(), second.string(), "README.TXT", wxID_NO));
    EXPECT_EQ(RowNames(*m_model), (std::vector<std::string>{"readme.txt", "other.txt"}));

    // Answering wxID_YES replaces the row in place at index 0.
    wxTEST_DIALOG(EXPECT_EQ(Add(second), AddResult::Replaced),
                  SameNameQuestion(first.string(), second.string(), "README.TXT", wxID_YES));
    EXPECT_EQ(RowNames(*m_model), (std::vector<std::string>{"README.TXT", "other.txt"}));
    EXPECT_EQ(m_model->GetItems()[0].m_path, second.string());
    // "the second one" is 14 bytes.
    EXPECT_EQ(m_model->GetItems()[0].m_size, 14u);
}

// The very same path again is already there: no question, no change.
TEST_F(FileListModel, SamePathTwiceIsAlreadyListed)
{
    const fs::path file = m_root / "same.txt";
    const fs::path folder = m_root / "项目资料";
    mvtest::WriteFile(file, "x");
    fs::create_directories(folder);
    MV_EXPECT_NO_DIALOG({
        Add(file);
        Add(folder);
        EXPECT_EQ(Add(file), AddResult::AlreadyListed);
        EXPECT_EQ(Add(folder), AddResult::AlreadyListed);
    });
    EXPECT_EQ(RowNames(*m_model), (std::vector<std::string>{"same.txt", "项目资料"}));
}

// The question says what is listed under the name: a folder here.
TEST_F(FileListModel, SameNameQuestionNamesTheListedKind)
{
    fs::create_directories(m_root / "a" / "项目资料");
    mvtest::WriteFile(m_root / "b" / "项目资料", "a file of that name");
    Add(m_root / "a" / "项目资料");
    // The true argument makes the expected question say that a folder is listed under the name.
    wxTEST_DIALOG(EXPECT_EQ(Add(m_root / "b" / "项目资料"), AddResult::Kept),
                  SameNameQuestion((m_root / "a" / "项目资料").string(), (m_root / "b" / "项目资料").string(),
                                   "项目资料", wxID_NO, true));
    EXPECT_TRUE(m_model->GetItems()[0].m_isDir);
}

TEST_F(FileListModel, FolderReplacingAFileBecomesAFolderRow)
{
    mvtest::WriteFile(m_root / "a" / "x", "file");
    fs::create_directories(m_root / "b" / "x");
    Add(m_root / "a" / "x");
    // A folder replaces a file row, and the row then has an empty size cell.
    wxTEST_DIALOG(Add(m_root / "b" / "x"),
                  SameNameQuestion((m_root / "a" / "x").string(), (m_root / "b" / "x").string(), "x", wxID_YES));
    ASSERT_EQ(m_model->GetCount(), 1u);
    EXPECT_TRUE(m_model->GetItems()[0].m_isDir);
    EXPECT_EQ(Cell(0, 1), "");
}

// The fold does not depend on the process's character type.
TEST_F(FileListModel, LettersBeyondAsciiFoldInAnyLocale)
{
    const std::string upper = "Ä.txt";
    const std::string lower = "ä.txt";
    mvtest::WriteFile(m_root / "a" / upper, "1");
    mvtest::WriteFile(m_root / "b" / lower, "2");
    // The current value is copied into a string, because the pointer setlocale returns can be
    // overwritten by the next call.
    const std::string previous = std::setlocale(LC_CTYPE, nullptr);
    // In the "C" locale, Ä and ä still count as the same name.
    std::setlocale(LC_CTYPE, "C");
    Add(m_root / "a" / upper);
    wxTEST_DIALOG(EXPECT_EQ(Add(m_root / "b" / lower), AddResult::Kept),
                  SameNameQuestion((m_root / "a" / upper).string(), (m_root / "b" / lower).string(), lower,
                                   wxID_NO));
    std::setlocale(LC_CTYPE, previous.c_str());
    // FindByName folds ASCII and non-ASCII letters alike. "a.txt" has no umlaut, so it finds
    // nothing and returns -1.
    EXPECT_EQ(m_model->FindByName("ä.TXT"), 0);
    EXPECT_EQ(m_model->FindByName("a.txt"), -1);
}

// Names are compared by their bytes: two that are not UTF-8 and differ only
// there are shown alike but are different names; the same bytes in another
// ASCII case are the same name.
TEST_F(FileListModel, NamesThatAreNotUtf8AreComparedByTheirBytes)
{
    mvtest::WriteFile(m_root / "a" / "n_\xfe", "1");
    mvtest::WriteFile(m_root / "a" / "n_\xff", "2");
    mvtest::WriteFile(m_root / "b" / "N_\xfe", "3");
    // 0xFE and 0xFF are different bytes, so the second name adds a row without a question.
    MV_EXPECT_NO_DIALOG(EXPECT_EQ(Add(m_root / "a" / "n_\xfe"), AddResult::Added));
    MV_EXPECT_NO_DIALOG(EXPECT_EQ(Add(m_root / "a" / "n_\xff"), AddResult::Added));
    EXPECT_EQ(m_model->FindByName("n_\xff"), 1);
    // Only the ASCII letter differs in case, so this finds row 0.
    EXPECT_EQ(m_model->FindByName("N_\xFE"), 0);
    // The question shows each name and path in its displayed form from MvPathText::Display.
    wxTEST_DIALOG(EXPECT_EQ(Add(m_root / "b" / "N_\xfe"), AddResult::Kept),
                  SameNameQuestion(ToUtf8(MvPathText::Display((m_root / "a" / "n_\xfe").string())),
                                   ToUtf8(MvPathText::Display((m_root / "b" / "N_\xfe").string())),
                                   ToUtf8(MvPathText::Display("N_\xfe")), wxID_NO));
    EXPECT_EQ(m_model->GetRowCount(), 2u);
}

TEST_F(FileListModel, RemovingASelectionInAnyOrderKeepsTheRest)
{
    for (const char* name : {"r0", "r1", "r2", "r3", "r4", "r5"}) {
        mvtest::WriteFile(m_root / name, name);
        Add(m_root / name);
    }
    wxDataViewItemArray selection;
    // Rows are selected out of order (4, 1, 3). The result must not depend on that order.
    for (unsigned int row : {4u, 1u, 3u}) {
        selection.push_back(m_model->GetItem(row));
    }
    selection.push_back(wxDataViewItem());  // an empty item is skipped
    // After removing rows 1, 3 and 4, r0, r2 and r5 remain, in that order.
    m_model->RemoveItems(selection);
    EXPECT_EQ(RowNames(*m_model), (std::vector<std::string>{"r0", "r2", "r5"}));
    EXPECT_EQ(m_model->GetCount(), 3u);
    // The same names can be added again without a question.
    MV_EXPECT_NO_DIALOG(EXPECT_EQ(Add(m_root / "r4"), AddResult::Added));
    // A name added again after removal is appended at the end.
    EXPECT_EQ(m_model->FindByName("r4"), 3);

    m_model->Clear();
    EXPECT_EQ(m_model->GetCount(), 0u);
    MV_EXPECT_NO_DIALOG(Add(m_root / "r1"));
    // After Clear, item and row map to each other again from 0.
    EXPECT_EQ(m_model->GetRow(m_model->GetItem(0)), 0u);
    EXPECT_EQ(RowNames(*m_model), (std::vector<std::string>{"r1"}));
}

TEST_F(FileListModel, PathsThatCannotBeReadAreRefusedWithAReason)
{
    // The link is followed, so a link with no target counts as missing.
    fs::create_symlink(m_root / "nowhere", m_root / "dangling");
    ASSERT_EQ(::mkfifo((m_root / "fifo").c_str(), 0600), 0);
    mvtest::WriteFile(m_root / "plain", "x");
    const struct {
        fs::path path;
        const char* reason;
    } cases[] = {
        {m_root / "vanished", "文件或文件夹不存在"},
        {m_root / "dangling", "文件或文件夹不存在"},
        {m_root / "fifo", "不是普通文件或文件夹"},
        {m_root / "plain" / "below", "路径中有一项不是文件夹"},
    };
    for (const auto& c : cases) {
        wxString reason;
        // Each case is refused with its own reason and without a dialog.
        MV_EXPECT_NO_DIALOG(EXPECT_EQ(m_model->AddPath(c.path.string(), reason), AddResult::Unreadable));
        EXPECT_EQ(ToUtf8(reason), c.reason) << c.path;
    }
    EXPECT_EQ(m_model->GetCount(), 0u);
}

// Lists the names in screen order: each screen row is mapped through ListRowAt to its index in the
// list.
std::vector<std::string> ScreenNames(MvCreateArchiveFileListModel& model)
{
    std::vector<std::string> names;
    for (unsigned int row = 0; row < model.GetCount(); ++row) {
        names.push_back(ToUtf8(model.GetItems()[model.ListRowAt(row)].m_name));
    }
    return names;
}

TEST_F(FileListModel, SortingOrdersTheScreenByShownTextsAndLeavesTheListOrder)
{
    mvtest::WriteFile(m_root / "b.txt", std::string(900, 'x'));
    mvtest::WriteFile(m_root / "a.txt", std::string(2000, 'x'));
    mvtest::WriteFile(m_root / "d.txt", std::string(2000, 'y'));
    mvtest::WriteFile(m_root / "e.txt", std::string(15000, 'z'));
    fs::create_directories(m_root / "c");
    fs::create_directories(m_root / "0dir");
    for (const char* name : {"b.txt", "a.txt", "c", "d.txt", "e.txt", "0dir"}) {
        Add(m_root / name);
    }
    const std::vector<std::string> listOrder{"b.txt", "a.txt", "c", "d.txt", "e.txt", "0dir"};
    const struct {
        int column;
        bool ascending;
        std::vector<std::string> screen;
    } cases[] = {
        {0, true, {"0dir", "a.txt", "b.txt", "c", "d.txt", "e.txt"}},
        {0, false, {"e.txt", "d.txt", "c", "b.txt", "a.txt", "0dir"}},
        // Sizes order by bytes (900 before 2,000 before 15,000, whatever the
        // texts), equal sizes in the order of adding, the folders after the
        // files by name in both directions.
        {1, true, {"b.txt", "a.txt", "d.txt", "e.txt", "0dir", "c"}},
        {1, false, {"e.txt", "a.txt", "d.txt", "b.txt", "0dir", "c"}},
        {-1, true, listOrder},
    };
    for (const auto& c : cases) {
        // SortBy with column -1 brings back the order of adding.
        m_model->SortBy(c.column, c.ascending);
        EXPECT_EQ(ScreenNames(*m_model), c.screen) << c.column;
        // Sorting never changes the order of the list itself.
        EXPECT_EQ(RowNames(*m_model), listOrder);
        // Cell reads by screen row, so row 0 is the first name on the screen.
        EXPECT_EQ(ToUtf8(Cell(0, 0)), c.screen[0]);
    }

    // Removing by screen position removes the rows shown there.
    m_model->SortBy(0, true);
    wxDataViewItemArray selection;
    // After sorting by name, screen row 1 is a.txt, while in the list it is row 1 as well. The
    // result below shows the screen row is the one removed.
    selection.push_back(m_model->GetItem(1));  // a.txt on the screen
    m_model->RemoveItems(selection);
    EXPECT_EQ(RowNames(*m_model), (std::vector<std::string>{"b.txt", "c", "d.txt", "e.txt", "0dir"}));
    // The screen keeps its name order after the removal.
    EXPECT_EQ(ScreenNames(*m_model), (std::vector<std::string>{"0dir", "b.txt", "c", "d.txt", "e.txt"}));
}

}  // namespace
