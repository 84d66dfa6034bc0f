// The create window's options for the new archive: what reaches the session
// for each format, what is disabled for a format, the remembered level, the
// keyboard paths, names up to the file system's limit, a missing documents
// folder, and a layout that fits the window's 800 x 500.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <glib.h>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "MvCreateArchiveTestSupport.h"
#include "compress/MvArchiveDestination.h"
#include "desktop/MvDesktop.h"
#include "desktop/MvPathText.h"
#include "desktop/MvPreferences.h"
#include "ui/MvWorkerThread.h"

namespace {

namespace fs = boost::filesystem;
using mvgui::FromUtf8;
using mvgui::ToUtf8;
using Frame = MvCreateArchiveFrame;
using Panel = MvCompressOptionsPanel;

constexpr std::uint64_t kMiB = 1024 * 1024;

// Keeps what the window handed to the session and, when asked, refuses to
// start the run, so that nothing is written.
class CapturingFrame : public MvCreateArchiveFrame {
public:
    bool refuseStart = true;
    bool started = false;
    MvCompressOptions options;
    MvCompressFormat format = MvCompressFormat::Zip;
    std::string destination;

protected:
    bool StartWorker(MvWorkerThread& worker) override
    {
        started = true;
        options = CompressSession()->Options();
        destination = CompressSession()->Destination();
        return refuseStart ? false : MvCreateArchiveFrame::StartWorker(worker);
    }
};

mvgui::QuestionAnswer NotStartedMessage()
{
    return mvgui::QuestionAnswer(FromUtf8("无法启动压缩线程，没有写入任何文件。"), "Morvel", wxID_OK);
}

// Answers a message dialog whose text begins as given.
class MessageStartingWith : public wxExpectModalBase<wxMessageDialog, MessageStartingWith> {
public:
    explicit MessageStartingWith(const std::string& start) : m_start(start) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        EXPECT_EQ(ToUtf8(dialog->GetMessage()).rfind(m_start, 0), 0u) << ToUtf8(dialog->GetMessage());
        return wxID_OK;
    }

private:
    std::string m_start;
};

class CreateWindowOptions : public testing::Test {
protected:
    void TearDown() override
    {
        if (m_frame != nullptr) {
            mvgui::DestroyFrame(m_frame);
        }
    }

    template <class T = CapturingFrame>
    T* Open(MvCompressFormat format = MvCompressFormat::Zip, const std::string& folder = std::string())
    {
        m_scope = std::make_unique<mvgui::PreferencesScope>(folder.empty() ? m_out.Path().string() : folder,
                                                            static_cast<int>(format));
        auto* frame = new T;
        m_frame = frame;
        frame->Show();
        return frame;
    }

    void Add(const fs::path& path)
    {
        wxArrayString list;
        list.push_back(MvPathText::FromFileSystemBytes(path.string()));
        MV_EXPECT_NO_DIALOG(m_frame->AddPaths(list));
    }

    // The format chosen as the user does: the choice's own event.
    void ChooseFormat(MvCompressFormat format)
    {
        wxChoice* choice = m_frame->FormatChoice();
        choice->SetSelection(static_cast<int>(format));
        wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
        event.SetEventObject(choice);
        event.SetInt(choice->GetSelection());
        choice->GetEventHandler()->ProcessEvent(event);
    }

    void ChooseLevel(int selection)
    {
        wxChoice* choice = Options()->LevelChoice();
        choice->SetSelection(selection);
        wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
        event.SetEventObject(choice);
        event.SetInt(selection);
        choice->GetEventHandler()->ProcessEvent(event);
    }

    void Press()
    {
        wxButton* button = m_frame->CompressButton();
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(event);
    }

    Panel* Options() const { return m_frame->OptionsPanel(); }

    mvtest::TempDir m_out;
    mvtest::TempDir m_in;
    std::unique_ptr<mvgui::PreferencesScope> m_scope;
    Frame* m_frame = nullptr;
};

// What the user set in the panel, and what the session must get.
struct OptionsCase {
    const char* name;
    MvCompressFormat format;
    int levelSelection;
    const char* password;
    bool encryptNames;
    int cipherSelection;
    const char* volumeSize;
    MvCompressOptions expected;
};

MvCompressOptions Expect(int level, const char* password, bool encryptNames, MvZipCipher cipher,
                         std::uint64_t volumeSize)
{
    MvCompressOptions options;
    options.level = level;
    options.password = password;
    options.encryptNames = encryptNames;
    options.zipCipher = cipher;
    options.volumeSize = volumeSize;
    return options;
}

const MvZipCipher Aes = MvZipCipher::Aes256;
const MvZipCipher ZipCrypto = MvZipCipher::ZipCrypto;

// Whatever the format cannot do is set too, and must not reach the session.
const OptionsCase kOptionsCases[] = {
    {"ZipDefaults", MvCompressFormat::Zip, 3, "", false, 0, "不分卷", Expect(5, "", false, Aes, 0)},
    {"ZipAll", MvCompressFormat::Zip, 5, "秘密 pw", true, 1, "700 MB",
     Expect(9, "秘密 pw", false, ZipCrypto, 700 * kMiB)},
    {"ZipAesPicked1GB", MvCompressFormat::Zip, 0, "pw", false, 0, "1 GB", Expect(0, "pw", false, Aes, 1024 * kMiB)},
    {"ZipPlainNumberIsMiB", MvCompressFormat::Zip, 1, "", false, 0, " 4 ", Expect(1, "", false, Aes, 4 * kMiB)},
    {"SevenZipEncryptedNames", MvCompressFormat::SevenZip, 4, "pw", true, 1, "1.5 GB",
     Expect(7, "pw", true, Aes, 1536 * kMiB)},
    {"SevenZipNamesNeedAPassword", MvCompressFormat::SevenZip, 2, "", true, 0, "", Expect(3, "", false, Aes, 0)},
    {"TarGzNoPasswordNoVolumes", MvCompressFormat::TarGz, 1, "pw", true, 1, "100 MB",
     Expect(1, "", false, Aes, 0)},
    {"TarXzLevel", MvCompressFormat::TarXz, 4, "", false, 0, "4 GB", Expect(7, "", false, Aes, 0)},
};

class OptionsReachTheSession : public CreateWindowOptions, public testing::WithParamInterface<OptionsCase> {};

TEST_P(OptionsReachTheSession, PerFormat)
{
    const OptionsCase& c = GetParam();
    mvtest::WriteFile(m_in / "a.txt", "a");
    auto* frame = Open();
    Add(m_in / "a.txt");
    ChooseFormat(c.format);
    Options()->LevelChoice()->SetSelection(c.levelSelection);
    Options()->PasswordText()->ChangeValue(FromUtf8(c.password));
    Options()->EncryptNamesBox()->SetValue(c.encryptNames);
    Options()->ZipCipherChoice()->SetSelection(c.cipherSelection);
    Options()->VolumeSizeBox()->SetValue(FromUtf8(c.volumeSize));
    wxTEST_DIALOG(Press(), NotStartedMessage());
    ASSERT_TRUE(frame->started);
    EXPECT_EQ(frame->options.level, c.expected.level);
    EXPECT_EQ(frame->options.password, c.expected.password);
    EXPECT_EQ(frame->options.encryptNames, c.expected.encryptNames);
    EXPECT_EQ(frame->options.zipCipher, c.expected.zipCipher);
    EXPECT_EQ(frame->options.volumeSize, c.expected.volumeSize);
    EXPECT_EQ(frame->destination,
              (m_out / ("新建压缩文件." + std::string(MvArchiveDestination::Extension(c.format)))).string());
    // Nothing was written, and the list is kept for another try.
    EXPECT_TRUE(mvgui::Entries(m_out.Path()).empty());
    EXPECT_EQ(frame->Model()->GetRowCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Table, OptionsReachTheSession, testing::ValuesIn(kOptionsCases),
                         [](const testing::TestParamInfo<OptionsCase>& info) { return info.param.name; });

TEST_F(CreateWindowOptions, AVolumeSizeThatIsNoSizeStopsBeforeAnySession)
{
    mvtest::WriteFile(m_in / "a.txt", "a");
    auto* frame = Open();
    Add(m_in / "a.txt");
    for (const char* text : {"abc", "0 MB", "-5 MB", "1 XB"}) {
        Options()->VolumeSizeBox()->SetValue(FromUtf8(text));
        wxTEST_DIALOG(Press(), MessageStartingWith("分卷大小“" + std::string(text) + "”无效"));
        EXPECT_FALSE(frame->started) << text;
    }
    EXPECT_TRUE(mvgui::Entries(m_out.Path()).empty());
}

// Which controls each format leaves enabled: password, show password, volume
// size, encrypted names, ZIP cipher. Nothing is ever hidden.
struct EnabledCase {
    MvCompressFormat format;
    bool password;
    bool volumes;
    bool encryptNames;
    bool cipher;
};

TEST_F(CreateWindowOptions, WhatDoesNotApplyIsDisabledNotHidden)
{
    const EnabledCase cases[] = {
        {MvCompressFormat::Zip, true, true, false, true},
        {MvCompressFormat::SevenZip, true, true, true, false},
        {MvCompressFormat::TarGz, false, false, false, false},
        {MvCompressFormat::TarXz, false, false, false, false},
    };
    Open();
    for (const EnabledCase& c : cases) {
        ChooseFormat(c.format);
        const int format = static_cast<int>(c.format);
        EXPECT_TRUE(Options()->LevelChoice()->IsEnabled()) << format;
        EXPECT_EQ(Options()->PasswordText()->IsEnabled(), c.password) << format;
        EXPECT_EQ(Options()->ShowPasswordBox()->IsEnabled(), c.password) << format;
        EXPECT_EQ(Options()->VolumeSizeBox()->IsEnabled(), c.volumes) << format;
        EXPECT_EQ(Options()->EncryptNamesBox()->IsEnabled(), c.encryptNames) << format;
        EXPECT_EQ(Options()->ZipCipherChoice()->IsEnabled(), c.cipher) << format;
        for (wxWindow* child : Options()->GetChildren()) {
            EXPECT_TRUE(child->IsShown()) << format << " " << ToUtf8(child->GetLabel());
        }
    }
}

TEST_F(CreateWindowOptions, FormatChoiceListsTheTarsAfterZipAnd7zAndTheExtensionFollows)
{
    Open();
    wxChoice* choice = m_frame->FormatChoice();
    ASSERT_EQ(choice->GetCount(), 4u);
    EXPECT_EQ(choice->GetString(0), "ZIP");
    EXPECT_EQ(choice->GetString(1), "7z");
    EXPECT_EQ(choice->GetString(2), "tar.gz");
    EXPECT_EQ(choice->GetString(3), "tar.xz");
    m_frame->PathText()->ChangeValue(FromUtf8((m_out / "报告.zip").string()));
    const std::pair<MvCompressFormat, const char*> steps[] = {
        {MvCompressFormat::TarGz, "报告.tar.gz"},
        {MvCompressFormat::TarXz, "报告.tar.xz"},
        {MvCompressFormat::SevenZip, "报告.7z"},
        {MvCompressFormat::TarGz, "报告.tar.gz"},
        {MvCompressFormat::Zip, "报告.zip"},
    };
    for (const auto& step : steps) {
        ChooseFormat(step.first);
        const wxString field = m_frame->PathText()->GetValue();
        EXPECT_EQ(ToUtf8(field), (m_out / step.second).string());
        // The name without its whole extension is selected for typing over.
        long from = 0;
        long to = 0;
        m_frame->PathText()->GetSelection(&from, &to);
        EXPECT_EQ(ToUtf8(field.Mid(from, to - from)), "报告") << step.second;
    }
    // A chosen name with a tar's extension selects that format.
    m_frame->ApplyChosenDestination(FromUtf8((m_out / "x.tar.xz").string()));
    EXPECT_EQ(m_frame->GetFormat(), MvCompressFormat::TarXz);
    EXPECT_FALSE(Options()->PasswordText()->IsEnabled());
}

TEST_F(CreateWindowOptions, ChosenLevelIsRememberedForTheNextWindow)
{
    Open();
    EXPECT_EQ(Options()->LevelChoice()->GetStringSelection(), FromUtf8("标准"));
    const std::vector<std::pair<int, const char*>> levels = {
        {0, "仅存储"}, {1, "最快"}, {3, "快速"}, {5, "标准"}, {7, "最大"}, {9, "极限"},
    };
    ASSERT_EQ(Options()->LevelChoice()->GetCount(), levels.size());
    for (unsigned int i = 0; i < levels.size(); ++i) {
        EXPECT_EQ(ToUtf8(Options()->LevelChoice()->GetString(i)), levels[i].second);
        EXPECT_EQ(Panel::LevelAt(static_cast<int>(i)), levels[i].first);
    }
    ChooseLevel(5);
    EXPECT_EQ(MvPreferences::LoadFreshForTesting()->GetCompressLevel(), 9);
    mvgui::DestroyFrame(m_frame);
    m_frame = new Frame;
    m_frame->Show();
    EXPECT_EQ(Options()->LevelChoice()->GetStringSelection(), FromUtf8("极限"));
    ChooseLevel(3);
    EXPECT_EQ(MvPreferences::LoadFreshForTesting()->GetCompressLevel(), 5);
}

TEST_F(CreateWindowOptions, ShowPasswordKeepsTheTextAndItsPlace)
{
    Open();
    Options()->PasswordText()->ChangeValue(FromUtf8("密码123"));
    EXPECT_TRUE(Options()->PasswordText()->HasFlag(wxTE_PASSWORD));
    wxCheckBox* show = Options()->ShowPasswordBox();
    for (const bool shown : {true, false}) {
        show->SetValue(shown);
        wxCommandEvent event(wxEVT_CHECKBOX, show->GetId());
        event.SetEventObject(show);
        event.SetInt(shown ? 1 : 0);
        show->GetEventHandler()->ProcessEvent(event);
        EXPECT_EQ(Options()->PasswordText()->HasFlag(wxTE_PASSWORD), !shown);
        EXPECT_EQ(ToUtf8(Options()->PasswordText()->GetValue()), "密码123");
        // Still in front of the check box for the Tab key, and the label's
        // key leads to the new field.
        EXPECT_EQ(Options()->PasswordText()->GetNextSibling(), show);
        EXPECT_EQ(Options()->Mnemonics().Target('P'), Options()->PasswordText());
    }
}

// Every new control has a Chinese label with a letter in the Chinese way,
// "(&X)", and Alt plus that letter leads to it.
TEST_F(CreateWindowOptions, EveryOptionHasALabelAndAKey)
{
    Open();
    const struct {
        const char* label;
        int key;
        wxWindow* target;
    } expected[] = {
        {"文件格式(&F)", 'F', Options()->FormatChoice()},   {"压缩级别(&E)", 'E', Options()->LevelChoice()},
        {"分卷大小(&V)", 'V', Options()->VolumeSizeBox()},  {"密码(&P)", 'P', Options()->PasswordText()},
        {"显示密码(&S)", 'S', Options()->ShowPasswordBox()}, {"加密文件名(&N)", 'N', Options()->EncryptNamesBox()},
        {"加密方式(&M)", 'M', Options()->ZipCipherChoice()},
    };
    std::vector<std::string> labels;
    for (wxWindow* child : Options()->GetChildren()) {
        if (dynamic_cast<wxStaticText*>(child) != nullptr || dynamic_cast<wxCheckBox*>(child) != nullptr) {
            labels.push_back(ToUtf8(child->GetLabel()));
        }
    }
    for (const auto& e : expected) {
        EXPECT_NE(std::find(labels.begin(), labels.end(), e.label), labels.end()) << e.label;
        EXPECT_EQ(MvMnemonicKeys::KeyOf(FromUtf8(e.label)), e.key) << e.label;
        EXPECT_EQ(Options()->Mnemonics().Target(e.key), e.target) << e.label;
    }
    ASSERT_EQ(ToUtf8(Options()->ZipCipherChoice()->GetString(0)), "AES-256");
    ASSERT_EQ(ToUtf8(Options()->ZipCipherChoice()->GetString(1)), "ZipCrypto（兼容 Windows 资源管理器）");

    // Alt+N through the window's key hook ticks the 7z names box; with ZIP
    // chosen the box is disabled and the key does nothing.
    auto press = [this](int key) {
        wxKeyEvent event(wxEVT_CHAR_HOOK);
        event.m_keyCode = key;
        event.m_altDown = true;
        event.SetEventObject(m_frame);
        m_frame->GetEventHandler()->ProcessEvent(event);
    };
    ChooseFormat(MvCompressFormat::SevenZip);
    press('N');
    EXPECT_TRUE(Options()->EncryptNamesBox()->GetValue());
    press('n');
    EXPECT_FALSE(Options()->EncryptNamesBox()->GetValue());
    ChooseFormat(MvCompressFormat::Zip);
    press('N');
    EXPECT_FALSE(Options()->EncryptNamesBox()->GetValue());
}

// The path row's letters: 保存为(&D) leads to the field, 浏览(&B) and
// 压缩(&C) are their buttons; Alt+C compresses as the button does, and does
// nothing while the button is disabled.
TEST_F(CreateWindowOptions, ThePathRowHasItsLettersToo)
{
    CapturingFrame* frame = Open();
    EXPECT_EQ(frame->Mnemonics().Target('D'), frame->PathText());
    EXPECT_EQ(frame->Mnemonics().Target('B'), frame->BrowseButton());
    EXPECT_EQ(frame->Mnemonics().Target('C'), frame->CompressButton());
    EXPECT_EQ(ToUtf8(frame->BrowseButton()->GetLabel()), "浏览(&B)…");
    EXPECT_EQ(ToUtf8(frame->CompressButton()->GetLabel()), "压缩(&C)");
    wxKeyEvent altC(wxEVT_CHAR_HOOK);
    altC.m_keyCode = 'c';
    altC.m_altDown = true;
    altC.SetEventObject(frame);
    MV_EXPECT_NO_DIALOG(frame->GetEventHandler()->ProcessEvent(altC));
    EXPECT_FALSE(frame->started);
    mvtest::WriteFile(m_in.Path() / "a.txt", "a");
    Add(m_in.Path() / "a.txt");
    wxTEST_DIALOG(frame->GetEventHandler()->ProcessEvent(altC), NotStartedMessage());
    EXPECT_TRUE(frame->started);
}

// Each child of the window, and each child of those, lies wholly inside its
// parent's client area: nothing is cut off at 800 x 500.
void ExpectInside(wxWindow* parent, const std::string& path)
{
    const wxSize area = parent->GetClientSize();
    for (wxWindow* child : parent->GetChildren()) {
        if (!child->IsShown() || child->IsTopLevel()) {
            continue;
        }
        const wxRect rect = child->GetRect();
        const std::string name = path + "/" + ToUtf8(child->GetName()) + "[" + ToUtf8(child->GetLabel()) + "]";
        EXPECT_GE(rect.x, 0) << name;
        EXPECT_GE(rect.y, 0) << name;
        EXPECT_LE(rect.GetRight(), area.x - 1) << name << " right " << rect.GetRight() << " of " << area.x;
        EXPECT_LE(rect.GetBottom(), area.y - 1) << name << " bottom " << rect.GetBottom() << " of " << area.y;
        EXPECT_GE(rect.width, child->GetBestSize().x > 0 && dynamic_cast<wxStaticText*>(child) != nullptr
                                  ? child->GetBestSize().x
                                  : 1)
            << name << " narrower than its text";
        EXPECT_GT(rect.height, 0) << name;
        if (dynamic_cast<wxPanel*>(child) != nullptr) {
            ExpectInside(child, name);
        }
    }
}

TEST_F(CreateWindowOptions, EverythingFitsTheWindowAt800By500)
{
    Open();
    m_frame->SetSize(800, 500);
    m_frame->Layout();
    wxTheApp->Yield();
    EXPECT_EQ(m_frame->GetSize(), wxSize(800, 500));
    ExpectInside(m_frame, "frame");
    // The options keep their size whatever the format.
    ChooseFormat(MvCompressFormat::TarXz);
    ExpectInside(m_frame, "frame(tar.xz)");
    // The list keeps a useful height.
    EXPECT_GE(m_frame->FileList()->GetSize().y, 120);
    if (const char* shot = std::getenv("MORVEL_SCREENSHOT")) {
        ChooseFormat(MvCompressFormat::SevenZip);
        m_frame->Raise();
        mvgui::RunEventsUntil([] { return false; }, std::chrono::milliseconds(500));
        const std::string command = std::string("import -window root ") + shot;
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }
}

// A name of 250 bytes (83 Chinese characters and ".zip") is written: the
// hidden name used meanwhile would be longer than the file system allows.
TEST_F(CreateWindowOptions, ArchiveNameOf250BytesIsWritten)
{
    mvtest::WriteFile(m_in / "a.txt", "a");
    auto* frame = Open();
    frame->refuseStart = false;
    Add(m_in / "a.txt");
    std::string name;
    while (name.size() + 3 <= 246) {
        name += "档";
    }
    name += std::string(246 - name.size(), 'x') + ".zip";
    ASSERT_EQ(name.size(), 250u);
    m_frame->PathText()->ChangeValue(FromUtf8((m_out / name).string()));
    MV_EXPECT_NO_DIALOG(Press());
    EXPECT_EQ(mvgui::Entries(m_out.Path()), std::vector<std::string>{name});
    const mvtest::CommandResult listed = mvtest::Run({"7z", "l", "-ba", (m_out / name).string()});
    EXPECT_EQ(listed.exitCode, 0) << listed.output;
    EXPECT_NE(listed.output.find("a.txt"), std::string::npos) << listed.output;
}

// A folder whose name is not UTF-8 chosen in the save dialog becomes the
// default folder with its bytes, and the next default name lies in it.
TEST_F(CreateWindowOptions, ChosenFolderThatIsNotUtf8IsRememberedWithItsBytes)
{
    mvtest::WriteFile(m_in / "a.txt", "a");
    const fs::path folder = m_out / "dir_\xfe";
    fs::create_directories(folder);
    auto* frame = Open();
    frame->refuseStart = false;
    Add(m_in / "a.txt");
    m_frame->ApplyChosenDestination(MvPathText::FromFileSystemBytes((folder / "x.7z").string()));
    EXPECT_EQ(m_frame->GetFormat(), MvCompressFormat::SevenZip);
    EXPECT_EQ(MvPreferences::LoadFreshForTesting()->GetDefaultArchiveFolder(), folder.string());
    MV_EXPECT_NO_DIALOG(Press());
    EXPECT_EQ(mvgui::Entries(folder), std::vector<std::string>{"x.7z"});
    EXPECT_EQ(MvPathText::FileSystemBytes(m_frame->PathText()->GetValue()),
              (folder / "新建压缩文件.7z").string());
}

// Points the desktop's documents folder at folder for the scope, through the
// user-dirs file the desktop reads (in this process's configuration folder).
class DocumentsFolderScope {
public:
    explicit DocumentsFolderScope(const fs::path& folder)
        : m_file(fs::path(g_get_user_config_dir()) / "user-dirs.dirs")
    {
        mvtest::WriteFile(m_file, "XDG_DOCUMENTS_DIR=\"" + folder.string() + "\"\n");
        g_reload_user_special_dirs_cache();
    }
    ~DocumentsFolderScope()
    {
        fs::remove(m_file);
        g_reload_user_special_dirs_cache();
    }

private:
    fs::path m_file;
};

// A fresh account: the documents folder does not exist yet. The first archive
// goes there all the same, the folder made for it; a run that writes nothing
// leaves no folder behind.
TEST_F(CreateWindowOptions, MissingDocumentsFolderIsMadeForTheFirstArchive)
{
    mvtest::WriteFile(m_in / "a.txt", "a");
    const fs::path documents = m_out / "home" / "文档";
    DocumentsFolderScope scope(documents);
    ASSERT_EQ(GetDocumentsDir(), documents.string());

    // Not started: nothing is left.
    auto* frame = Open(MvCompressFormat::Zip, "/nonexistent-morvel-folder");
    Add(m_in / "a.txt");
    EXPECT_EQ(MvPathText::FileSystemBytes(m_frame->PathText()->GetValue()), (documents / "新建压缩文件.zip").string());
    wxTEST_DIALOG(Press(), NotStartedMessage());
    EXPECT_TRUE(frame->started);
    EXPECT_FALSE(fs::exists(m_out / "home"));

    frame->refuseStart = false;
    MV_EXPECT_NO_DIALOG(Press());
    EXPECT_EQ(mvgui::Entries(documents), std::vector<std::string>{"新建压缩文件.zip"});
    const mvtest::CommandResult listed = mvtest::Run({"7z", "l", "-ba", (documents / "新建压缩文件.zip").string()});
    EXPECT_NE(listed.output.find("a.txt"), std::string::npos) << listed.output;
}

// A folder the user typed is not made: writing there reports the cause.
TEST_F(CreateWindowOptions, MissingTypedFolderIsNotMade)
{
    mvtest::WriteFile(m_in / "a.txt", "a");
    auto* frame = Open();
    frame->refuseStart = false;
    Add(m_in / "a.txt");
    m_frame->PathText()->ChangeValue(FromUtf8((m_out / "typed" / "x.zip").string()));
    wxTEST_DIALOG(Press(), MessageStartingWith("压缩错误（"));
    EXPECT_FALSE(fs::exists(m_out / "typed"));
}

}  // namespace
