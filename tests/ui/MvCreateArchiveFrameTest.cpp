// The create-archive window as a user meets it: the proposed destination, the
// format and extension in step, Browse, the list commands and drops, closing
// with and without rows, the menus, and the two dialogs of the Help menu.
#include <regex>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dnd.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include "MvCreateArchiveTestSupport.h"
#include "desktop/MvDesktop.h"
#include "desktop/MvPathText.h"
#include "desktop/MvPreferences.h"
#include "ui/dialogs/MvAboutDialog.h"
#include "ui/dialogs/MvPreferenceDialog.h"

namespace {

namespace fs = boost::filesystem;
using mvgui::CloseQuestion;
using mvgui::FromUtf8;
using mvgui::IsAlive;
using mvgui::RowNames;
using mvgui::ToUtf8;
using Frame = MvCreateArchiveFrame;

// Stem of the archive name the frame proposes by default; tests build expected paths by appending
// an extension, or a number before it, such as kStem + "1.zip" once the plain and the 0 names are
// taken.
const std::string kStem = "新建压缩文件";

// Counts the refreshes of the commands that a drop causes.
class CountingFrame : public MvCreateArchiveFrame {
public:
    // Each call is counted and then passed on to the base class, so the frame behaves as usual;
    // tests zero the counter after Open so that only the calls caused by the step under test are
    // counted.
    void UpdateControls() override
    {
        ++updates;
        MvCreateArchiveFrame::UpdateControls();
    }
    // Public so the tests can reset it and read it directly; it starts at 0 and only
    // UpdateControls raises it.
    int updates = 0;
};

// Checks how Browse sets up its save dialog, then cancels it: the GTK dialog
// gives back no path that was set while it was not shown.
class SaveAsCheck : public wxExpectModalBase<wxFileDialog, SaveAsCheck> {
public:
    // The filter index the dialog must open on, which is the index of the frame's current format
    // in the choice (0 for ZIP, 1 for 7z).
    explicit SaveAsCheck(int filterIndex) : m_filterIndex(filterIndex) {}

protected:
    // The wildcard is checked as one string, so its order fixes which filter index stands for
    // which format. Returning wxID_CANCEL makes Browse behave as if the user dismissed the dialog.
    int OnInvoked(wxFileDialog* dialog) const override
    {
        EXPECT_EQ(ToUtf8(dialog->GetMessage()), "保存为");
        EXPECT_EQ(ToUtf8(dialog->GetWildcard()),
                  "ZIP 压缩文件（*.zip）|*.zip|7z 压缩文件（*.7z）|*.7z|"
                  "tar.gz 压缩文件（*.tar.gz）|*.tar.gz|tar.xz 压缩文件（*.tar.xz）|*.tar.xz");
        EXPECT_EQ(dialog->GetFilterIndex(), m_filterIndex);
        EXPECT_TRUE(dialog->HasFlag(wxFD_SAVE));
        EXPECT_TRUE(dialog->HasFlag(wxFD_OVERWRITE_PROMPT));
        return wxID_CANCEL;
    }

private:
    int m_filterIndex;
};

// Closes the preferences dialog as the user does, after an optional change.
class PreferencesAnswer : public wxExpectModalBase<MvPreferenceDialog, PreferencesAnswer> {
public:
    // An empty std::function is the default; it means the dialog is closed with the values it
    // opened with.
    explicit PreferencesAnswer(std::function<void(MvPreferenceDialog*)> change = {}) : m_change(std::move(change)) {}

protected:
    // The change runs before Close because closing is what saves the dialog's values, so a change
    // made afterwards would not reach the store or the frame.
    int OnInvoked(MvPreferenceDialog* dialog) const override
    {
        if (m_change) {
            m_change(dialog);
        }
        dialog->Close();
        // This is the modal result handed back to the frame's preferences command.
        return wxID_OK;
    }

private:
    std::function<void(MvPreferenceDialog*)> m_change;
};

// Each test opens at most one frame at a time through Open. TearDown destroys whatever m_frame
// still points at, so a test that lets the frame close itself must null m_frame first. Otherwise
// the frame would be destroyed a second time.
class CreateArchiveFrame : public testing::Test {
protected:
    void TearDown() override
    {
        // A null pointer here means the test never opened a frame or has already seen it close.
        if (m_frame != nullptr) {
            mvgui::DestroyFrame(m_frame);
        }
    }

    // The template parameter lets a test open a subclass such as CountingFrame; format is the
    // default-format index stored in the preferences, 0 for ZIP and 1 for 7z.
    template <class T = Frame>
    T* Open(int format = 0)
    {
        // The preferences scope is created before the frame, so the constructor reads m_root as
        // the default folder and the given format when it proposes its first destination.
        m_scope = std::make_unique<mvgui::PreferencesScope>(m_root.Path().string(), format);
        auto* frame = new T;
        m_frame = frame;
        frame->Show();
        return frame;
    }

    // Returns the path field's text as UTF-8, for comparison with the paths built from
    // std::string.
    std::string Field() const { return ToUtf8(m_frame->PathText()->GetValue()); }

    std::string Selected() const
    {
        // Selection ends are character positions; Mid takes the span between them, so a field
        // "/a.7z" with the selection from 1 to 2 gives "a".
        long from = 0;
        long to = 0;
        m_frame->PathText()->GetSelection(&from, &to);
        return ToUtf8(m_frame->PathText()->GetValue().Mid(from, to - from));
    }

    void ChooseFormat(int format)
    {
        // SetSelection by itself sends no wxEVT_CHOICE, so the event is built by hand with the
        // same id, object and index that a user's choice carries. This makes the frame's handler
        // run.
        m_frame->FormatChoice()->SetSelection(format);
        wxCommandEvent event(wxEVT_CHOICE, Frame::ID_FORMAT);
        event.SetEventObject(m_frame->FormatChoice());
        event.SetInt(format);
        m_frame->FormatChoice()->GetEventHandler()->ProcessEvent(event);
    }

    void Click(wxButton* button)
    {
        // The event goes through the button's own handler chain, as a real click does, so the
        // handler the frame bound to that id runs.
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(event);
    }

    fs::path File(const std::string& name, const std::string& content = "x")
    {
        // Each call writes the file under m_files. The default content is one byte, which is why a
        // listed file shows a size of 1.
        const fs::path path = m_files / name;
        mvtest::WriteFile(path, content);
        return path;
    }

    void AddQuietly(const std::vector<fs::path>& paths)
    {
        // Paths are handed over as UTF-8 text; the macro fails the test if AddPaths opens any
        // dialog, such as a refusal.
        wxArrayString list;
        for (const fs::path& path : paths) {
            list.push_back(FromUtf8(path.string()));
        }
        MV_EXPECT_NO_DIALOG(m_frame->AddPaths(list));
    }

    bool CommandsEnabled(bool expected)
    {
        wxMenuBar* bar = m_frame->GetMenuBar();
        const bool all[] = {m_frame->CompressButton()->IsEnabled(), bar->IsEnabled(Frame::ID_SELECT_ALL)};
        for (bool enabled : all) {
            if (enabled != expected) {
                return false;
            }
        }
        return true;
    }

    // Whether the remove command is offered, in the tool bar and the menu alike.
    bool RemoveEnabled() const
    {
        // The tool bar's state is the one returned; a menu item that disagrees with it fails the
        // test through EXPECT_EQ without stopping it.
        const bool tool = m_frame->GetToolBar()->GetToolEnabled(Frame::ID_REMOVE_SELECTED);
        EXPECT_EQ(tool, m_frame->GetMenuBar()->IsEnabled(Frame::ID_REMOVE_SELECTED));
        return tool;
    }

    // Selects the rows at these screen positions as a click does: the list
    // tells the window its selection changed.
    void SelectRows(const std::vector<unsigned int>& rows)
    {
        // UnselectAll comes first, so an empty vector leaves nothing selected. Row numbers are
        // mapped to items through the model.
        wxDataViewCtrl* list = m_frame->FileList();
        list->UnselectAll();
        for (unsigned int row : rows) {
            list->Select(m_frame->Model()->GetItem(row));
        }
        // Selecting rows from code sends no selection event. This event is sent by hand so the
        // frame refreshes its remove command as it would after a click.
        wxDataViewEvent changed(wxEVT_DATAVIEW_SELECTION_CHANGED, list, wxDataViewItem());
        list->ProcessWindowEvent(changed);
    }

    // A key as the toolkit hands it to the control that has the focus.
    static void PressKey(wxWindow& target, int key)
    {
        // wxEVT_CHAR_HOOK reaches handlers before the focused control's own key handling; the key
        // code is set on the field directly because the event is built without a real keystroke.
        wxKeyEvent press(wxEVT_CHAR_HOOK);
        press.m_keyCode = key;
        press.SetEventObject(&target);
        target.ProcessWindowEvent(press);
    }

    // Folder used as the default archive folder; destinations and numbered names are expected
    // inside it.
    mvtest::TempDir m_root;
    // Folder holding the source files that tests add, drop or list.
    mvtest::TempDir m_files;
    std::unique_ptr<mvgui::PreferencesScope> m_scope;
    Frame* m_frame = nullptr;
};

TEST_F(CreateArchiveFrame, IsBuiltAsTheUserSeesIt)
{
    // Open() uses the default format index 0.
    Frame* frame = Open();
    EXPECT_EQ(frame->GetTitle(), "Morvel");
    EXPECT_EQ(frame->GetMinSize(), wxSize(800, 500));
    EXPECT_GE(frame->GetSize().GetWidth(), 800);
    EXPECT_EQ(frame->FileList()->GetColumnCount(), 3u);
    EXPECT_EQ(ToUtf8(frame->FileList()->GetColumn(0)->GetTitle()), "  名称");
    EXPECT_EQ(ToUtf8(frame->FileList()->GetColumn(1)->GetTitle()), "大小");
    EXPECT_EQ(ToUtf8(frame->FileList()->GetColumn(2)->GetTitle()), "文件路径");
    EXPECT_EQ(frame->FormatChoice()->GetString(0), "ZIP");
    EXPECT_EQ(frame->FormatChoice()->GetString(1), "7z");
    EXPECT_EQ(ToUtf8(frame->CompressButton()->GetLabel()), "压缩(&C)");

    wxToolBarBase* tools = frame->GetToolBar();
    const std::pair<int, const char*> expectedTools[] = {
        {Frame::ID_ADD_FILES, "添加文件"}, {Frame::ID_ADD_FOLDER, "添加文件夹"}, {Frame::ID_REMOVE_SELECTED, "从列表中移除"}};
    for (const auto& expected : expectedTools) {
        const wxToolBarToolBase* tool = tools->FindById(expected.first);
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(ToUtf8(tool->GetLabel()), expected.second);
        EXPECT_TRUE(tool->GetNormalBitmap().IsOk());
        EXPECT_EQ(tool->GetNormalBitmap().GetSize(), wxSize(64, 64));
    }
    // The remove tool starts disabled because nothing is selected, so it needs a bitmap for that
    // state.
    EXPECT_TRUE(tools->FindById(Frame::ID_REMOVE_SELECTED)->GetDisabledBitmap().IsOk());
    // A drop target must exist for the drop tests below to reach OnDropFiles.
    EXPECT_NE(frame->GetDropTarget(), nullptr);
}

TEST_F(CreateArchiveFrame, DefaultDestinationIsNumberedAndItsNameSelected)
{
    // With the plain name and the 0 name both taken, the proposal counts on to kStem + "1.zip".
    mvtest::WriteFile(m_root / (kStem + ".zip"), "taken");
    mvtest::WriteFile(m_root / (kStem + "0.zip"), "taken");
    Open(0);
    EXPECT_EQ(Field(), (m_root / (kStem + "1.zip")).string());
    // The selection spans the name without its extension, so typing replaces only the name.
    EXPECT_EQ(Selected(), kStem + "1");
    EXPECT_EQ(m_frame->GetFormat(), MvCompressFormat::Zip);
}

TEST_F(CreateArchiveFrame, DefaultFormatSevenZipGivesASevenZipName)
{
    Open(1);
    EXPECT_EQ(m_frame->FormatChoice()->GetStringSelection(), "7z");
    EXPECT_EQ(Field(), (m_root / (kStem + ".7z")).string());
}

TEST_F(CreateArchiveFrame, UnusableDefaultFolderGivesWayToTheDocumentsFolder)
{
    mvtest::WriteFile(m_root / "plain", "a file, not a folder");
    Open(0);
    // This scope lives to the end of the test and points the default folder below a plain file, a
    // folder that cannot exist. The proposal made afterwards falls back to the documents folder.
    mvgui::PreferencesScope unusable((m_root / "plain" / "below").string(), 0);
    const std::string proposal = ToUtf8(m_frame->MakeDefaultDestination());
    // rfind with position 0 only matches at the start, so this checks that the proposal begins
    // with the documents folder and the stem.
    EXPECT_EQ(proposal.rfind(GetDocumentsDir() + "/" + kStem, 0), 0u) << proposal;
}

TEST_F(CreateArchiveFrame, ChoosingAFormatSetsTheExtension)
{
    Open(0);
    const struct {
        const char* field;
        int format;
        const char* expected;
        const char* selected;
    } cases[] = {
        {"/a.zip", 1, "/a.7z", "a"},
        {"/a", 1, "/a.7z", "a"},
        {"/x.d/b.7z", 0, "/x.d/b.zip", "b"},
    };
    for (const auto& c : cases) {
        m_frame->SetDestination(c.field);
        ChooseFormat(c.format);
        EXPECT_EQ(Field(), c.expected);
        EXPECT_EQ(Selected(), c.selected);
    }
}

TEST_F(CreateArchiveFrame, SelectionCoversTheWholeNameWhenTheOnlyDotIsInAFolder)
{
    Open(0);
    m_frame->SetDestination("/a.d/archive");
    EXPECT_EQ(Selected(), "archive");
    m_frame->SetDestination("name.zip");
    EXPECT_EQ(Selected(), "name");
}

TEST_F(CreateArchiveFrame, BrowseOffersTheChosenFormatAndCancelChangesNothing)
{
    // Format 1 is 7z, so the save dialog must open on filter index 1.
    Open(1);
    const std::string before = Field();
    // Browse has no accessor, so its button is found by id and clicked; SaveAsCheck cancels the
    // dialog.
    wxTEST_DIALOG(Click(static_cast<wxButton*>(m_frame->FindWindow(Frame::ID_BROWSE))), SaveAsCheck(1));
    EXPECT_EQ(Field(), before);
    EXPECT_EQ(m_frame->GetFormat(), MvCompressFormat::SevenZip);
}

TEST_F(CreateArchiveFrame, AChosenDestinationSetsTheFormatAndTheDefaultFolder)
{
    Open(1);
    mvtest::TempDir chosen;
    const std::string path = (chosen / "x.ZIPX").string();
    // The chosen path ends in an upper-case ".ZIPX"; the field keeps it as given while the format
    // turns to ZIP.
    m_frame->ApplyChosenDestination(FromUtf8(path));
    EXPECT_EQ(Field(), path);
    EXPECT_EQ(Selected(), "x");
    EXPECT_EQ(m_frame->GetFormat(), MvCompressFormat::Zip);
    // The chosen file's folder is written to the store, as a fresh load from disk shows, and the
    // next proposal is made inside it.
    EXPECT_EQ(MvPreferences::LoadFreshForTesting()->GetDefaultArchiveFolder(), chosen.Path().string());
    EXPECT_EQ(ToUtf8(m_frame->MakeDefaultDestination()), (chosen / (kStem + ".zip")).string());

    // A name that names no format leaves the format alone.
    m_frame->ApplyChosenDestination(FromUtf8((chosen / "y.tar").string()));
    EXPECT_EQ(m_frame->GetFormat(), MvCompressFormat::Zip);
    EXPECT_EQ(Field(), (chosen / "y.tar").string());
}

TEST_F(CreateArchiveFrame, PreferencesResetTheFormatToTheStoredDefault)
{
    Open(0);
    // Saving first puts ZIP on disk as the stored default, so the 7z chosen below changes only the
    // frame.
    MvPreferences::Instance().Save();
    ChooseFormat(1);
    ASSERT_EQ(Field(), (m_root / (kStem + ".7z")).string());
    // Closing preferences unchanged puts the frame back to the stored ZIP, and the field's
    // extension follows.
    wxTEST_DIALOG(m_frame->ProcessCommand(wxID_PREFERENCES), PreferencesAnswer());
    EXPECT_EQ(m_frame->GetFormat(), MvCompressFormat::Zip);
    EXPECT_EQ(Field(), (m_root / (kStem + ".zip")).string());

    // Here the dialog's format is changed to 7z before it closes; the frame, the field and the
    // store all follow.
    wxTEST_DIALOG(m_frame->ProcessCommand(wxID_PREFERENCES),
                  PreferencesAnswer([](MvPreferenceDialog* dialog) { dialog->FormatChoice()->SetSelection(1); }));
    EXPECT_EQ(m_frame->GetFormat(), MvCompressFormat::SevenZip);
    EXPECT_EQ(Field(), (m_root / (kStem + ".7z")).string());
    EXPECT_EQ(MvPreferences::LoadFreshForTesting()->GetDefaultFormat(), MvCompressFormat::SevenZip);
}

TEST_F(CreateArchiveFrame, CommandsNeedRows)
{
    Open();
    // With no rows, compress and Select All are both disabled.
    EXPECT_TRUE(CommandsEnabled(false));
    AddQuietly({File("one.txt"), File("two.txt")});
    EXPECT_TRUE(CommandsEnabled(true));

    EXPECT_FALSE(RemoveEnabled()) << "nothing is selected";
    // ProcessCommand returns true when a handler took the command.
    EXPECT_TRUE(m_frame->ProcessCommand(Frame::ID_SELECT_ALL));
    EXPECT_TRUE(RemoveEnabled());
    EXPECT_TRUE(m_frame->ProcessCommand(Frame::ID_REMOVE_SELECTED));
    // Removing every row returns the window to its empty state, with the commands disabled again.
    EXPECT_EQ(m_frame->Model()->GetCount(), 0u);
    EXPECT_TRUE(CommandsEnabled(false));
    EXPECT_FALSE(RemoveEnabled());
}

TEST_F(CreateArchiveFrame, RemoveFollowsTheSelection)
{
    Open();
    AddQuietly({File("r0"), File("r1")});
    EXPECT_FALSE(RemoveEnabled());
    // Selecting one row enables remove, and clearing the selection disables it again; SelectRows
    // sends the event that the frame reacts to.
    SelectRows({1});
    EXPECT_TRUE(RemoveEnabled());
    SelectRows({});
    EXPECT_FALSE(RemoveEnabled());
}

TEST_F(CreateArchiveFrame, DeleteRemovesTheSelectedRowsOnlyFromTheList)
{
    Open();
    AddQuietly({File("r0"), File("r1"), File("r2"), File("r3")});
    // Rows 0 and 2 are selected; Delete on the list removes exactly those, leaving r1 and r3 in
    // their order.
    SelectRows({0, 2});
    PressKey(*m_frame->FileList(), WXK_DELETE);
    EXPECT_EQ(RowNames(*m_frame->Model()), (std::vector<std::string>{"r1", "r3"}));
    EXPECT_FALSE(RemoveEnabled());
    // Removal affects only the list, not the disk.
    EXPECT_TRUE(fs::exists(m_files / "r0")) << "the file itself stays";
    // With nothing selected, Delete does nothing.
    PressKey(*m_frame->FileList(), WXK_DELETE);
    EXPECT_EQ(m_frame->Model()->GetCount(), 2u);
}

TEST_F(CreateArchiveFrame, SamePathAgainAsksNothingAndAddsNothing)
{
    Open();
    // A folder with a non-ASCII name is added next to a file, then both are added again.
    fs::create_directories(m_files / "项目资料");
    AddQuietly({m_files / "项目资料", File("a.txt")});
    AddQuietly({m_files / "项目资料", m_files / "a.txt"});
    // The second add neither opens a dialog nor duplicates rows, and the order from the first add
    // stands.
    EXPECT_EQ(RowNames(*m_frame->Model()), (std::vector<std::string>{"项目资料", "a.txt"}));
}

TEST_F(CreateArchiveFrame, EnterInThePathFieldCompresses)
{
    Open(0);
    AddQuietly({File("payload.txt", "payload")});
    // ChangeValue sends no text event, so the field holds the typed path without other handlers
    // reacting before Enter.
    m_frame->PathText()->ChangeValue(FromUtf8((m_root / "entered.zip").string()));
    wxCommandEvent enter(wxEVT_TEXT_ENTER, m_frame->PathText()->GetId());
    enter.SetEventObject(m_frame->PathText());
    MV_EXPECT_NO_DIALOG(m_frame->PathText()->ProcessWindowEvent(enter));
    ASSERT_TRUE(fs::is_regular_file(m_root / "entered.zip"));
    // An independent reader lists the archive's entries; Python's zipfile prints the names as a
    // list.
    const mvtest::CommandResult listed = mvtest::RunPython(
        "import sys, zipfile\nprint(zipfile.ZipFile(sys.argv[1]).namelist())", {(m_root / "entered.zip").string()});
    EXPECT_EQ(listed.output, "['payload.txt']\n");
    // A successful compress empties the list.
    EXPECT_EQ(m_frame->Model()->GetCount(), 0u);

    // With no rows, Enter writes nothing.
    m_frame->PathText()->ChangeValue(FromUtf8((m_root / "nothing.zip").string()));
    MV_EXPECT_NO_DIALOG(m_frame->PathText()->ProcessWindowEvent(enter));
    EXPECT_FALSE(fs::exists(m_root / "nothing.zip"));
}

// What was typed decides where the archive goes and in which format.
TEST_F(CreateArchiveFrame, TypedFolderAndTypedExtensionAreFollowed)
{
    // The folder box.7z exists so that a name ending in an archive extension can still denote a
    // folder.
    Open(0);
    fs::create_directories(m_root / "target");
    fs::create_directories(m_root / "box.7z");
    const struct {
        std::string field;
        MvCompressFormat format;
        std::string written;
    } cases[] = {
        // An existing folder gets the default name inside it.
        {(m_root / "target").string(), MvCompressFormat::Zip, (m_root / "target" / (kStem + ".zip")).string()},
        // The other format's extension chooses that format.
        {(m_root / "x.7z").string(), MvCompressFormat::SevenZip, (m_root / "x.7z").string()},
        {(m_root / "y.ZIP").string(), MvCompressFormat::Zip, (m_root / "y.zip").string()},
        // A folder whose name looks like an archive's is still a folder.
        {(m_root / "box.7z").string(), MvCompressFormat::Zip, (m_root / "box.7z" / (kStem + ".zip")).string()},
    };
    // Each case adds a fresh row because every successful compress has emptied the list.
    for (const auto& c : cases) {
        AddQuietly({File("payload.txt")});
        m_frame->PathText()->ChangeValue(FromUtf8(c.field));
        MV_EXPECT_NO_DIALOG(Click(m_frame->CompressButton()));
        EXPECT_EQ(m_frame->GetFormat(), c.format) << c.field;
        ASSERT_TRUE(fs::is_regular_file(c.written)) << c.field;
        // The archive's signature, as any reader finds it.
        const std::string start = mvtest::ReadFile(c.written).substr(0, 4);
        // The first four bytes are compared with the signature of the format the frame ended on,
        // so the file's content is checked as well as its name.
        EXPECT_EQ(start, c.format == MvCompressFormat::Zip ? std::string("PK\x03\x04") : std::string("7z\xbc\xaf"))
            << c.field;
        // Back to ZIP for the next case.
        ChooseFormat(0);
    }
}

TEST_F(CreateArchiveFrame, RemoveAndSelectAllWorkOnTheControlsSelection)
{
    Open();
    AddQuietly({File("r0"), File("r1"), File("r2"), File("r3")});
    wxDataViewCtrl* list = m_frame->FileList();
    // Rows are selected in the order 3 then 0; remove takes both whatever the order, leaving r1
    // and r2.
    SelectRows({3, 0});
    EXPECT_TRUE(m_frame->ProcessCommand(Frame::ID_REMOVE_SELECTED));
    EXPECT_EQ(RowNames(*m_frame->Model()), (std::vector<std::string>{"r1", "r2"}));

    EXPECT_TRUE(m_frame->ProcessCommand(Frame::ID_SELECT_ALL));
    // Select All selects every row the control shows, here the 2 that remain.
    EXPECT_EQ(list->GetSelectedItemsCount(), 2);
    EXPECT_EQ(m_frame->Model()->GetCount(), 2u) << "select all leaves the rows alone";
}

TEST_F(CreateArchiveFrame, ADropAddsInOrderAndRefreshesOnce)
{
    auto* frame = Open<CountingFrame>();
    // Zeroed after Open so only the drop's refreshes are counted.
    frame->updates = 0;
    wxArrayString dropped;
    // The names are dropped in non-alphabetical order, to show that rows keep the drop order
    // rather than being sorted.
    for (const char* name : {"c.txt", "a.txt", "b.txt"}) {
        dropped.push_back(FromUtf8(File(name).string()));
    }
    // GetDropTarget returns the base wxDropTarget; the cast reaches OnDropFiles, and the assertion
    // fails if the target is of another kind.
    auto* target = dynamic_cast<wxFileDropTarget*>(frame->GetDropTarget());
    ASSERT_NE(target, nullptr);
    MV_EXPECT_NO_DIALOG(EXPECT_TRUE(target->OnDropFiles(10, 10, dropped)));
    EXPECT_EQ(RowNames(*frame->Model()), (std::vector<std::string>{"c.txt", "a.txt", "b.txt"}));
    // Three paths cause a single refresh, not one per path.
    EXPECT_EQ(frame->updates, 1);
    EXPECT_TRUE(CommandsEnabled(true));
}

// A dropped path comes as the toolkit's file-name text; a folder and a file
// name holding 0xFE, which is not UTF-8, are listed with their own bytes.
TEST_F(CreateArchiveFrame, ADroppedPathThatIsNotUtf8KeepsItsBytes)
{
    auto* frame = Open<CountingFrame>();
    // File creates the parent folder as well, so both the folder and the file name carry the byte.
    const fs::path file = File("box_\xfe/data_\xfe.txt");
    wxArrayString dropped;
    // wxConvFileName turns the file-system bytes into the text a drop delivers; the assertion
    // below guards that the conversion produced text at all.
    dropped.push_back(wxString(file.string().c_str(), *wxConvFileName));
    ASSERT_FALSE(dropped[0].empty());
    auto* target = dynamic_cast<wxFileDropTarget*>(frame->GetDropTarget());
    ASSERT_NE(target, nullptr);
    MV_EXPECT_NO_DIALOG(EXPECT_TRUE(target->OnDropFiles(10, 10, dropped)));
    const std::vector<MvFileListItem> items = frame->Model()->GetItems();
    ASSERT_EQ(items.size(), 1u);
    // The stored path must equal the original bytes; the size 1 comes from File's default one-byte
    // content.
    EXPECT_EQ(items[0].m_path, file.string());
    EXPECT_EQ(items[0].m_size, 1u);
}

// morvel --compress PATH...: the paths listed as a drop lists them, the
// archive proposed beside the first, named after it when it is alone (a file
// without its extension), else after the folder holding them; numbered when
// taken.
TEST_F(CreateArchiveFrame, PathsFromTheCommandLineAreListedWithTheArchiveBesideThem)
{
    // The frame from Open is replaced in each case below.
    Open();
    fs::create_directories(m_files / "照片");
    File("照片/一.jpg");
    // The name of m_files itself, the folder holding the files, which names the archive when
    // several paths are listed.
    const std::string folderName = m_files.Path().filename().string();
    const struct {
        const char* name;
        std::vector<std::string> paths;
        std::vector<std::string> rows;
        std::string field;
    } cases[] = {
        {"one folder", {"照片"}, {"照片"}, "照片.zip"},
        {"one file", {"报告.pdf"}, {"报告.pdf"}, "报告.zip"},
        {"three files", {"a.txt", "b.txt", "报告.pdf"}, {"a.txt", "b.txt", "报告.pdf"}, folderName + ".zip"},
        {"a taken name", {"c_\xfe.txt"}, {"c_\xfe.txt"}, "c_\xfe" "0.zip"},
    };
    // c_\xfe.zip exists so that the one-file case must number its proposal.
    for (const char* name : {"a.txt", "b.txt", "报告.pdf", "c_\xfe.txt", "c_\xfe.zip"}) {
        File(name);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // On the first pass this destroys the frame from Open; m_frame is reassigned at once so
        // that TearDown destroys only the last frame.
        mvgui::DestroyFrame(m_frame);
        auto* frame = new Frame;
        m_frame = frame;
        std::vector<std::string> paths;
        for (const std::string& path : c.paths) {
            paths.push_back((m_files / path).string());
        }
        // Paths are listed before Show, as a start from the command line does.
        MV_EXPECT_NO_DIALOG(frame->ListForCompression(paths));
        frame->Show();
        std::vector<std::string> rows;
        for (const MvFileListItem& item : frame->Model()->GetItems()) {
            rows.push_back(fs::path(item.m_path).filename().string());
        }
        EXPECT_EQ(rows, c.rows);
        const std::string expected = (m_files / c.field).string();
        // The field is compared as file-system bytes, since the expected path holds a byte that is
        // not UTF-8.
        EXPECT_EQ(MvPathText::FileSystemBytes(frame->PathText()->GetValue()), expected);
    }
}

// The add dialogs open on a folder that exists (GTK would otherwise show its
// recent list, where a typed path does nothing), and then where the user added
// from last.
TEST_F(CreateArchiveFrame, AddDialogsOpenWhereTheUserAddedFromLast)
{
    class DirectoryCheck : public wxExpectModalBase<wxFileDialog, DirectoryCheck> {
    public:
        explicit DirectoryCheck(std::string expected) : m_expected(std::move(expected)) {}

    protected:
        // The directory is compared as file-system bytes, then the dialog is cancelled so nothing
        // is added.
        int OnInvoked(wxFileDialog* dialog) const override
        {
            EXPECT_EQ(MvPathText::FileSystemBytes(dialog->GetDirectory()), m_expected);
            return wxID_CANCEL;
        }

    private:
        std::string m_expected;
    };

    Open();
    // Before anything is added, the add dialogs' folder must be a directory that exists.
    const std::string first = MvPathText::FileSystemBytes(m_frame->AddDialogFolder());
    EXPECT_TRUE(fs::is_directory(first)) << first;
    wxTEST_DIALOG(m_frame->ProcessCommand(Frame::ID_ADD_FILES), DirectoryCheck(first));

    const fs::path file = File("box_\xfe/a.txt");
    wxArrayString chosen;
    chosen.push_back(MvPathText::FromFileSystemBytes(file.string()));
    // The folder of the first chosen path is remembered, so the next add dialog opens on box_\xfe.
    m_frame->RememberAddFolder(chosen);
    EXPECT_EQ(MvPathText::FileSystemBytes(m_frame->AddDialogFolder()), (m_files / "box_\xfe").string());
    wxTEST_DIALOG(m_frame->ProcessCommand(Frame::ID_ADD_FILES), DirectoryCheck((m_files / "box_\xfe").string()));

    // A remembered folder that has gone gives way again.
    fs::remove_all(m_files / "box_\xfe");
    EXPECT_EQ(MvPathText::FileSystemBytes(m_frame->AddDialogFolder()), first);
}

TEST_F(CreateArchiveFrame, UnreadablePathsAreNamedOnceAndTheBatchGoesOn)
{
    // The counting frame is used so that the refresh count can be checked after the refusal.
    auto* frame = Open<CountingFrame>();
    frame->updates = 0;
    const fs::path fifo = m_files / "fifo";
    // A named pipe exists but is not a regular file, so it cannot be listed.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Never created, so this path is missing when dropped.
    const fs::path gone = m_files / "gone.txt";
    wxArrayString dropped;
    for (const fs::path& path : {File("first.txt"), gone, fifo, File("last.txt")}) {
        dropped.push_back(FromUtf8(path.string()));
    }
    auto* target = dynamic_cast<wxFileDropTarget*>(frame->GetDropTarget());
    // One refusal answer is given both refused paths and a reason text. The drop still returns
    // true and lists the two readable files in their order.
    wxTEST_DIALOG(EXPECT_TRUE(target->OnDropFiles(0, 0, dropped)),
                  mvgui::RefusalAnswer({FromUtf8(gone.string()), FromUtf8(fifo.string()), mvgui::Utf8("不存在")}));
    EXPECT_EQ(RowNames(*frame->Model()), (std::vector<std::string>{"first.txt", "last.txt"}));
    EXPECT_EQ(frame->updates, 1);
}

TEST_F(CreateArchiveFrame, ClosingAnEmptyWindowAsksNothing)
{
    Open();
    // Closing with no rows opens no question.
    MV_EXPECT_NO_DIALOG(m_frame->Close());
    // Destruction happens while events run, so the loop runs them for up to 10 seconds until the
    // frame is gone; m_frame is then nulled so TearDown does not destroy it again.
    EXPECT_TRUE(mvgui::RunEventsUntil([this] { return !IsAlive(m_frame); }, std::chrono::seconds(10)));
    m_frame = nullptr;
}

TEST_F(CreateArchiveFrame, ClosingWithRowsAsksAndNoKeepsTheWindow)
{
    Open();
    AddQuietly({File("kept.txt")});
    // Answering no to the close question keeps the window.
    wxTEST_DIALOG(m_frame->Close(), CloseQuestion(wxID_NO));
    // Events run for 50 ms, with a condition that is never met, so that any pending destruction
    // would have happened before the check.
    mvgui::RunEventsUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_TRUE(IsAlive(m_frame));

    // Ctrl+Q is the quit command, and it goes the same way.
    const wxMenuItem* quit = m_frame->GetMenuBar()->FindItem(wxID_EXIT);
    ASSERT_NE(quit, nullptr);
    // GetAccel hands back a newly allocated entry that the caller owns, so it is held in a
    // unique_ptr.
    std::unique_ptr<wxAcceleratorEntry> accel(quit->GetAccel());
    ASSERT_NE(accel, nullptr);
    EXPECT_EQ(accel->GetKeyCode(), 'Q');
    EXPECT_EQ(accel->GetFlags(), wxACCEL_CTRL);
    wxTEST_DIALOG(m_frame->ProcessCommand(wxID_EXIT), CloseQuestion(wxID_NO));
    EXPECT_TRUE(IsAlive(m_frame));
    // Answering yes to the same question lets the quit command close the window.
    wxTEST_DIALOG(m_frame->ProcessCommand(wxID_EXIT), CloseQuestion(wxID_YES));
    EXPECT_TRUE(mvgui::RunEventsUntil([this] { return !IsAlive(m_frame); }, std::chrono::seconds(10)));
    m_frame = nullptr;
}

TEST_F(CreateArchiveFrame, TheCloseQuestionHasChineseButtonsAndKeepsTheWindowByDefault)
{
    Open();
    AddQuietly({File("kept.txt")});
    class Labels : public wxExpectModalBase<wxMessageDialog, Labels> {
    protected:
        int OnInvoked(wxMessageDialog* dialog) const override
        {
            // ButtonLabel turns the dialog's label into the text that is compared here.
            EXPECT_EQ(ToUtf8(MvWordingCheck::ButtonLabel(dialog->GetYesLabel())), "是(&Y)");
            EXPECT_EQ(ToUtf8(MvWordingCheck::ButtonLabel(dialog->GetNoLabel())), "否(&N)");
            // Enter answers 否: the window stays.
            EXPECT_TRUE(dialog->GetMessageDialogStyle() & wxNO_DEFAULT);
            return wxID_NO;
        }
    };
    wxTEST_DIALOG(m_frame->Close(), Labels());
}

TEST_F(CreateArchiveFrame, MenusCarryTheirLabelsAndAccelerators)
{
    Frame* frame = Open();
    wxMenuBar* bar = frame->GetMenuBar();
    // The two menus, in order, are the list menu and the help menu.
    ASSERT_EQ(bar->GetMenuCount(), 2u);
    // Alt plus a Latin letter opens each menu, as a Chinese input method leaves it alone.
    EXPECT_EQ(ToUtf8(bar->GetMenuLabel(0)), "列表(&L)");
    EXPECT_EQ(ToUtf8(bar->GetMenuLabel(1)), "帮助(&H)");
    const struct {
        int id;
        const char* text;
        int flags;
        int key;
    } items[] = {
        {Frame::ID_ADD_FILES, "添加文件(&F)…", wxACCEL_CTRL, 'O'},
        {Frame::ID_ADD_FOLDER, "添加文件夹(&D)…", wxACCEL_CTRL | wxACCEL_ALT, 'O'},
        {Frame::ID_REMOVE_SELECTED, "从列表中移除(&R)", wxACCEL_CTRL, 'D'},
        {Frame::ID_SELECT_ALL, "全选(&A)", wxACCEL_CTRL, 'A'},
        {wxID_EXIT, "退出(&Q)", wxACCEL_CTRL, 'Q'},
        {wxID_PREFERENCES, "首选项(&P)…", 0, 0},
        {wxID_ABOUT, "关于 Morvel(&A)", 0, 0},
    };
    for (const auto& item : items) {
        const wxMenuItem* found = bar->FindItem(item.id);
        ASSERT_NE(found, nullptr) << item.text;
        const std::string label = ToUtf8(found->GetItemLabel());
        // An item label may carry its accelerator after a tab, so only the text before the tab is
        // compared.
        EXPECT_EQ(label.substr(0, label.find('\t')), item.text);
        std::unique_ptr<wxAcceleratorEntry> accel(found->GetAccel());
        if (item.key == 0) {
            EXPECT_EQ(accel, nullptr) << item.text;
            continue;
        }
        ASSERT_NE(accel, nullptr) << item.text;
        EXPECT_EQ(accel->GetFlags(), item.flags) << item.text;
        EXPECT_EQ(accel->GetKeyCode(), item.key) << item.text;
    }
    // No web site is configured in this build: no feedback or home-page items.
    if (Frame::GetWebSite().empty()) {
        EXPECT_EQ(bar->FindItem(Frame::ID_FEEDBACK), nullptr);
        EXPECT_EQ(bar->FindItem(Frame::ID_HOME_PAGE), nullptr);
    }
}

// Points at the test's vector only while that test runs. RecordUrl is a plain function so it can
// be passed as the frame's opener, and reaches the vector through this pointer.
std::vector<wxString>* g_openedUrls = nullptr;

void RecordUrl(const wxString& url)
{
    // Records each address the frame asks to open, in call order.
    g_openedUrls->push_back(url);
}

TEST_F(CreateArchiveFrame, WebSiteItemsOpenItsPagesWhenOneIsSet)
{
    // The site is a class-wide setting, so the previous value is kept and restored at the end.
    const wxString previous = Frame::GetWebSite();
    Frame::SetWebSite("https://morvel.example/");
    std::vector<wxString> opened;
    g_openedUrls = &opened;
    Frame::SetUrlOpener(&RecordUrl);
    // The site is set before Open so that the frame builds its feedback and home-page items.
    Frame* frame = Open();
    EXPECT_TRUE(frame->ProcessCommand(Frame::ID_FEEDBACK));
    EXPECT_TRUE(frame->ProcessCommand(Frame::ID_HOME_PAGE));
    EXPECT_EQ(ToUtf8(frame->GetMenuBar()->FindItem(Frame::ID_FEEDBACK)->GetItemLabel()), "问题反馈(&B)\tctrl-F");
    EXPECT_EQ(ToUtf8(frame->GetMenuBar()->FindItem(Frame::ID_HOME_PAGE)->GetItemLabel()), "官网(&W)\tctrl-H");
    // Feedback opens a page below the site root and the home page opens the root itself, in the
    // order the commands were sent.
    EXPECT_EQ(opened, (std::vector<wxString>{"https://morvel.example/comment/", "https://morvel.example/"}));
    Frame::SetWebSite(previous);
    g_openedUrls = nullptr;
}

TEST_F(CreateArchiveFrame, CompressSettlesAnEmptyOrRelativeDestinationBelowTheDefaultFolder)
{
    Open(0);
    fs::create_directories(m_root / "sub");
    // A snapshot of the working directory taken before compressing; it must be unchanged
    // afterwards, so relative names are never resolved against it.
    const fs::path workingDir = fs::current_path();
    const auto before = mvtest::Snapshot(workingDir);
    const struct {
        const char* field;
        std::string expected;
    } cases[] = {
        {"", (m_root / (kStem + ".zip")).string()},
        {"sub/a.tar", (m_root / "sub" / "a.zip").string()},
        {"b", (m_root / "b.zip").string()},
    };
    for (const auto& c : cases) {
        AddQuietly({File("payload.txt")});
        m_frame->PathText()->ChangeValue(c.field);
        MV_EXPECT_NO_DIALOG(Click(m_frame->CompressButton()));
        EXPECT_TRUE(fs::is_regular_file(c.expected)) << c.field;
    }
    EXPECT_EQ(mvtest::Snapshot(workingDir), before);
}

TEST_F(CreateArchiveFrame, CompressNamesAFolderItCannotUse)
{
    Open(0);
    AddQuietly({File("payload.txt")});
    mvtest::WriteFile(m_root / "plain", "x");
    // The path treats a plain file as a folder by ending it with a slash.
    const std::string field = (m_root / "plain").string() + "/";
    m_frame->PathText()->ChangeValue(FromUtf8(field));
    // The refusal names the typed text and a reason, and the field is left as typed.
    wxTEST_DIALOG(Click(m_frame->CompressButton()),
                  mvgui::RefusalAnswer({FromUtf8(field), mvgui::Utf8("路径中有一项不是文件夹")}));
    EXPECT_EQ(Field(), field);
}

class AboutAnswer : public wxExpectModalBase<MvAboutDialog, AboutAnswer> {
protected:
    int OnInvoked(MvAboutDialog* dialog) const override
    {
        EXPECT_EQ(ToUtf8(dialog->GetTitle()), "关于 Morvel");
        // Both flags are needed for a title bar with a close control.
        EXPECT_TRUE(dialog->HasFlag(wxCAPTION) && dialog->HasFlag(wxCLOSE_BOX)) << "no close control";
        // The cast yields null when no window has the id or when it is not a button; the label is
        // checked only when a button is found.
        auto* close = dynamic_cast<wxButton*>(dialog->FindWindow(wxID_CLOSE));
        EXPECT_NE(close, nullptr) << "no close button";
        if (close != nullptr) {
            EXPECT_EQ(ToUtf8(close->GetLabel()), "关闭(&C)");
        }
        EXPECT_EQ(ToUtf8(dialog->CreditsLabel()->GetLabel()), ToUtf8(MvAboutDialog::CreditsText()));
        EXPECT_EQ(ToUtf8(dialog->VersionLabel()->GetLabel()), std::string("版本 ") + MORVEL_PROJECT_VERSION);
        bool named = false;
        for (wxWindow* child : dialog->GetChildren()) {
            auto* text = dynamic_cast<wxStaticText*>(child);
            // named turns true once any static-text child carries this exact label, and stays
            // true.
            named = named || (text != nullptr && ToUtf8(text->GetLabel()) == "Morvel Linux 版");
        }
        EXPECT_TRUE(named);
        // Cancelling dismisses the dialog after the checks.
        return wxID_CANCEL;
    }
};

TEST_F(CreateArchiveFrame, AboutShowsTheVersion)
{
    Open();
    // The version text is the prefix followed by the application's version, with both sides
    // compared as UTF-8.
    EXPECT_EQ(ToUtf8(MvAboutDialog::VersionText()), ToUtf8(wxString::FromUTF8("版本 ") + GetAppVersion()));
    wxTEST_DIALOG(m_frame->ProcessCommand(wxID_ABOUT), AboutAnswer());
}

// The preferences dialog against the store on disk.
class PreferenceDialog : public testing::Test {
protected:
    // XDG_CONFIG_HOME is pointed at a temporary folder so the store file is written there and not
    // in the user's configuration. The previous value is kept for TearDown.
    void SetUp() override
    {
        const char* previous = std::getenv("XDG_CONFIG_HOME");
        m_previousConfig = previous != nullptr ? previous : "";
        ::setenv("XDG_CONFIG_HOME", m_config.Path().c_str(), 1);
        // The process-wide preferences are saved here and restored in TearDown, so a test that
        // changes them leaves the other tests unaffected.
        MvPreferences& preferences = MvPreferences::Instance();
        m_saved = {preferences.GetExtractRevealFinder(), preferences.GetCompressRevealFinder(),
                   preferences.GetDefaultFormat()};
        // The process's preferences as a fresh store gives them.
        const auto fresh = MvPreferences::LoadFreshForTesting();
        preferences.SetExtractRevealFinder(fresh->GetExtractRevealFinder());
        preferences.SetCompressRevealFinder(fresh->GetCompressRevealFinder());
        preferences.SetDefaultFormat(fresh->GetDefaultFormat());
    }

    void TearDown() override
    {
        // Puts back the values saved in SetUp and the previous configuration folder, in reverse
        // order of SetUp.
        MvPreferences& preferences = MvPreferences::Instance();
        preferences.SetExtractRevealFinder(m_saved.extract);
        preferences.SetCompressRevealFinder(m_saved.compress);
        preferences.SetDefaultFormat(m_saved.format);
        ::setenv("XDG_CONFIG_HOME", m_previousConfig.c_str(), 1);
    }

    // Where the store is expected below the redirected configuration folder.
    fs::path StoreFile() const { return m_config / "morvel" / "morvel.conf"; }

    // The three preference values this fixture saves and restores.
    struct Values {
        bool extract;
        bool compress;
        MvCompressFormat format;
    };
    mvtest::TempDir m_config;
    std::string m_previousConfig;
    // Value-initialised so the fields are defined before SetUp fills them.
    Values m_saved{};
};

TEST_F(PreferenceDialog, FreshStoreShowsBothBoxesTickedAndZip)
{
    // No store file exists yet, so the dialog must show the defaults.
    ASSERT_FALSE(fs::exists(StoreFile()));
    auto* dialog = new MvPreferenceDialog(nullptr);
    EXPECT_EQ(ToUtf8(dialog->GetTitle()), "首选项");
    EXPECT_TRUE(dialog->ExtractRevealBox()->GetValue());
    EXPECT_TRUE(dialog->CompressRevealBox()->GetValue());
    EXPECT_EQ(dialog->FormatChoice()->GetStringSelection(), "ZIP");
    EXPECT_EQ(ToUtf8(dialog->ExtractRevealBox()->GetLabel()), "解压完成后在文件管理器中显示解压后的文件夹(&E)");
    EXPECT_EQ(ToUtf8(dialog->CompressRevealBox()->GetLabel()), "压缩完成后在文件管理器中显示压缩包(&C)");

    // Closing without a change writes the same values back.
    dialog->Close();
    ASSERT_TRUE(fs::exists(StoreFile()));
    const auto stored = MvPreferences::LoadFreshForTesting();
    EXPECT_TRUE(stored->GetExtractRevealFinder());
    EXPECT_TRUE(stored->GetCompressRevealFinder());
    EXPECT_EQ(stored->GetDefaultFormat(), MvCompressFormat::Zip);
    const std::string text = mvtest::ReadFile(StoreFile());
    // Each key must appear in the file text with its value: both boxes as 1 and the format as 0,
    // ZIP's index.
    for (const char* key : {"ExtractRevealFinder=1", "CompressRevealFinder=1", "DefaultFormat=0"}) {
        EXPECT_NE(text.find(key), std::string::npos) << text;
    }
    dialog->Destroy();
}

TEST_F(PreferenceDialog, EveryCloseSavesWhatTheDialogShows)
{
    // The dialog has no parent and is closed several times below without being destroyed, so each
    // Close sees the state left by the earlier ones.
    auto* dialog = new MvPreferenceDialog(nullptr);
    dialog->ExtractRevealBox()->SetValue(false);
    dialog->FormatChoice()->SetSelection(1);
    dialog->Close();
    auto stored = MvPreferences::LoadFreshForTesting();
    EXPECT_FALSE(stored->GetExtractRevealFinder());
    EXPECT_TRUE(stored->GetCompressRevealFinder());
    EXPECT_EQ(stored->GetDefaultFormat(), MvCompressFormat::SevenZip);

    // Only the second box changes now; the store keeps the earlier changes too because the dialog
    // still shows them.
    dialog->CompressRevealBox()->SetValue(false);
    dialog->Close();
    stored = MvPreferences::LoadFreshForTesting();
    EXPECT_FALSE(stored->GetCompressRevealFinder());
    // Destroy is needed because Close on this dialog leaves it in place.
    dialog->Destroy();
}

// A dialog without buttons, shown modally: Escape, as the toolkit hands it to
// the control that has the focus (target), ends it. A watchdog ends a dialog
// that ignored the key, so that the test fails instead of waiting for ever.
constexpr int kEscapeIgnored = -2;

int PressEscapeWhileModal(wxDialog& dialog, wxWindow& target)
{
    // The lambda runs while the dialog is modal; after pressing Escape it waits up to 5 seconds
    // for the modal loop to end. The function returns the dialog's modal result.
    return mvgui::ShowModalAndRun(dialog, [&dialog, &target] {
        mvgui::PressEscape(target);
        if (!mvgui::RunEventsUntil([&dialog] { return !dialog.IsModal(); }, std::chrono::seconds(5))) {
            // kEscapeIgnored cannot be confused with an id that the dialog returns, so a caller
            // can tell the watchdog's end from a real one.
            dialog.EndModal(kEscapeIgnored);
        }
    });
}

TEST_F(PreferenceDialog, EscapeClosesAndSavesLikeTheCloseBox)
{
    // Kept on the stack; the modal run hides it and its destructor cleans it up at the end of the
    // test.
    MvPreferenceDialog dialog(nullptr);
    dialog.CompressRevealBox()->SetValue(false);
    // Escape is sent to the format choice, the control that would have the focus; the dialog ends
    // with wxID_OK and saves as the close box does.
    EXPECT_EQ(PressEscapeWhileModal(dialog, *dialog.FormatChoice()), wxID_OK);
    const auto stored = MvPreferences::LoadFreshForTesting();
    EXPECT_FALSE(stored->GetCompressRevealFinder());
    // The unchanged box keeps its default value.
    EXPECT_TRUE(stored->GetExtractRevealFinder());
}

// The versions are the ones the independent tools of the same packages report.
TEST(AboutDialog, CreditsNameTheLibrariesTheirLicencesAndVersions)
{
    // The 7-Zip banner is searched for a version of the form digits, dot, digits, with an optional
    // bracketed number before it; the captured group is the version.
    const mvtest::CommandResult sevenZip = mvtest::Run({"7z"});
    std::smatch found;
    ASSERT_TRUE(std::regex_search(sevenZip.output, found, std::regex("7-Zip(?: \\[[0-9]+\\])? ([0-9]+\\.[0-9]+)")))
        << sevenZip.output;
    const std::string sevenZipVersion = found[1];
    const mvtest::CommandResult bsdtar = mvtest::Run({"bsdtar", "--version"});
    // bsdtar's version output names the libarchive release, which the second group captures.
    ASSERT_TRUE(std::regex_search(bsdtar.output, found, std::regex("libarchive ([0-9.]+)"))) << bsdtar.output;
    const std::string libarchiveVersion = found[1];
    // The credits must name both libraries with the versions the tools reported and their
    // licences.
    EXPECT_EQ(ToUtf8(MvAboutDialog::CreditsText()),
              "使用 7-Zip 库 " + sevenZipVersion + "（GNU LGPL）和 libarchive " + libarchiveVersion + "（BSD）");
}

TEST(AboutDialog, TheCloseButtonClosesIt)
{
    MvAboutDialog dialog(nullptr);
    // The lambda runs while the dialog is modal and clicks its close button by sending the button
    // event from that button.
    const int answer = mvgui::ShowModalAndRun(dialog, [&dialog] {
        wxCommandEvent click(wxEVT_BUTTON, wxID_CLOSE);
        click.SetEventObject(dialog.FindWindow(wxID_CLOSE));
        dialog.FindWindow(wxID_CLOSE)->ProcessWindowEvent(click);
    });
    // Any result other than wxID_NONE means the modal loop was ended by the click.
    EXPECT_NE(answer, wxID_NONE);
    EXPECT_FALSE(dialog.IsShown());
}

TEST(AboutDialog, EscapeClosesIt)
{
    MvAboutDialog dialog(nullptr);
    // Here Escape is sent to the dialog itself; any result other than the watchdog's shows the key
    // ended it.
    EXPECT_NE(PressEscapeWhileModal(dialog, dialog), kEscapeIgnored);
    EXPECT_FALSE(dialog.IsShown());
}

}  // namespace
