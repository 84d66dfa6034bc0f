// One style in every window: the wording rules themselves, every Chinese
// literal of the sources, and every label of every window and dialog (its
// mnemonic in the Chinese form, no two controls of one window or one menu on
// the same letter, every label's letter leading to a control). Message boxes
// are checked wherever any test shows one (see MvGuiTestModalHook).
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include "MvCreateArchiveTestSupport.h"
#include "MvWordingCheck.h"
#include "ui/create/MvCompressProgressDialog.h"
#include "ui/dialogs/MvAboutDialog.h"
#include "ui/dialogs/MvMnemonicKeys.h"
#include "ui/dialogs/MvPreferenceDialog.h"
#include "ui/extract/MvDamagedItemsDialog.h"
#include "ui/extract/MvExtractFrame.h"
#include "ui/extract/MvGetPasswordDialog.h"
#include "ui/extract/MvNameEncodingDialog.h"

#ifndef MORVEL_SOURCE_DIR
#error MORVEL_SOURCE_DIR names the source tree
#endif

namespace {

namespace fs = boost::filesystem;
using mvgui::FromUtf8;

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        text += "\n  " + line;
    }
    return text;
}

// ---- The rules -------------------------------------------------------------

struct WordingCase {
    const char* text;
    bool right;
};

TEST(Wording, TellsTheHouseStyleFromMixedStyles)
{
    const WordingCase cases[] = {
        {"文件损坏，或不被支持的格式！", true},
        {"文件损坏,或不被支持的格式!", false},
        {"无法使用文件夹“%s”：%s", true},
        {"无法使用文件夹%s：%s", false},
        {"无法读取%s", false},
        {"%s已在列表中", false},
        {"ZIP 压缩文件（*.zip）|*.zip", true},
        {"ZIP压缩文件 (*.zip)", false},
        {"简体中文 (GB18030)", false},
        {"压缩错误[%08x]", false},
        {"共 %zu 项，%s", true},
        {"共%zu项", false},
        {"Morvel Linux版", false},
        {"请稍候...", false},
        {"文件\"a.txt\"已存在", false},
        {"文件“a.txt已存在", false},
        {"文件a.txt”已存在", false},
        {"“a,b (1).zip”已存在", true},
        {"添加文件(&F)…\tctrl-O", true},
        {"剩余约 1 分 20 秒", true},
        {"AES-256", true},
        {"Morvel: 1, 2 (3)", true},
    };
    for (const WordingCase& c : cases) {
        const auto problems = MvWordingCheck::Problems(FromUtf8(c.text));
        EXPECT_EQ(problems.empty(), c.right) << c.text << Joined(problems);
    }
}

TEST(Wording, MnemonicsAreALatinLetterInBracketsAfterTheLabel)
{
    const WordingCase cases[] = {
        {"添加文件(&F)…\tctrl-O", true},   {"默认压缩格式(&F)：", true}, {"使用文件 1(&1)", true},
        {"A && B", true},                  {"列表", true},                {"&添加文件", false},
        {"添加文件(&f)", false},           {"文件(&F)路径", false},      {"添&加", false},
        {"添加文件(F)(&F)(&G)", false},
    };
    for (const WordingCase& c : cases) {
        const std::string problem = MvWordingCheck::MnemonicProblem(FromUtf8(c.text));
        EXPECT_EQ(problem.empty(), c.right) << c.text << " " << problem;
    }
}

// Every Chinese text of the program, checked where it is written, whether or
// not a test reaches it. The command line's own texts follow its conventions
// ("[FILE…]", "morvel: …") and are left out.
TEST(Wording, EveryChineseLiteralOfTheWindowsFollowsTheStyle)
{
    const fs::path root = fs::path(MORVEL_SOURCE_DIR) / "src";
    std::size_t checked = 0;
    for (fs::recursive_directory_iterator it(root), end; it != end; ++it) {
        const fs::path& path = it->path();
        if (path.parent_path().filename() == "app" || (path.extension() != ".cpp" && path.extension() != ".h")) {
            continue;
        }
        for (const std::string& literal : MvWordingCheck::ChineseLiterals(mvtest::ReadFile(path))) {
            ++checked;
            const auto problems = MvWordingCheck::Problems(FromUtf8(literal));
            EXPECT_TRUE(problems.empty()) << path.lexically_relative(root).string() << ": " << literal
                                          << Joined(problems);
        }
    }
    // The sources hold well over a hundred; a handful means the reading broke.
    EXPECT_GT(checked, 100u);
}

// ---- The windows -----------------------------------------------------------

// Gone from the toolkit's list of windows before the next test counts them.
void DestroyNow(wxTopLevelWindow* window)
{
    window->Destroy();
    EXPECT_TRUE(mvgui::RunEventsUntil([window] { return !mvgui::IsAlive(window); }, std::chrono::seconds(10)));
}

struct Label {
    std::string scope;  // "window" or "menu 列表(&L)"
    wxString text;
    wxWindow* control;  // null for menus and tools
    bool needsMnemonic;
};

bool IsPlainButtonWord(const wxString& label)
{
    return label == FromUtf8("确定") || label == FromUtf8("取消");
}

void CollectControls(wxWindow& parent, std::vector<Label>& labels, std::vector<wxWindow*>& inputs)
{
    for (wxWindow* child : parent.GetChildren()) {
        if (child->IsTopLevel()) {
            continue;
        }
        if (auto* text = dynamic_cast<wxStaticText*>(child)) {
            labels.push_back({"window", text->GetLabel(), text, false});
        } else if (auto* box = dynamic_cast<wxCheckBox*>(child)) {
            labels.push_back({"window", box->GetLabel(), box, true});
        } else if (auto* button = dynamic_cast<wxButton*>(child)) {
            // A button of a picture alone (the progress window's ✕) has no text.
            if (!button->GetLabel().empty()) {
                labels.push_back({"window", button->GetLabel(), button, !IsPlainButtonWord(button->GetLabel())});
            }
        } else if (auto* tools = dynamic_cast<wxToolBar*>(child)) {
            // GTK's tool bar takes no keys; its words are still words.
            for (int i = 0; i < static_cast<int>(tools->GetToolsCount()); ++i) {
                labels.push_back({"tool bar", tools->GetToolByPos(i)->GetLabel(), nullptr, false});
            }
        }
        if (auto* choice = dynamic_cast<wxChoice*>(child)) {
            inputs.push_back(choice);
            for (unsigned int i = 0; i < choice->GetCount(); ++i) {
                labels.push_back({"entries", choice->GetString(i), nullptr, false});
            }
        } else if (dynamic_cast<wxTextCtrl*>(child) != nullptr || dynamic_cast<wxListBox*>(child) != nullptr) {
            // A list box's entries hold the archive's names: not walked.
            inputs.push_back(child);
        }
        CollectControls(*child, labels, inputs);
    }
}

void CollectMenus(wxMenuBar& bar, std::vector<Label>& labels)
{
    for (size_t i = 0; i < bar.GetMenuCount(); ++i) {
        const wxString title = bar.GetMenuLabel(i);
        labels.push_back({"window", title, nullptr, true});
        for (const wxMenuItem* item : bar.GetMenu(i)->GetMenuItems()) {
            if (!item->IsSeparator()) {
                labels.push_back({"menu " + title.utf8_string(), item->GetItemLabel(), nullptr, true});
            }
        }
    }
}

// One window or dialog as it is first shown, and the tables that lead its
// labels' letters to their controls.
struct Window {
    wxTopLevelWindow* window;
    std::vector<const MvMnemonicKeys*> keys;
    // Inputs that need no label of their own (the field a question asks for).
    std::vector<wxWindow*> unlabelled;
};

struct WindowCase {
    const char* name;
    std::function<Window()> make;
};

void PrintTo(const WindowCase& c, std::ostream* out)
{
    *out << c.name;
}

class WindowWording : public testing::TestWithParam<WindowCase> {
protected:
    void SetUp() override
    {
        m_scope = std::make_unique<mvgui::PreferencesScope>(m_out.Path().string(), 0);
        m_previousSite = MvCreateArchiveFrame::GetWebSite();
        // Every item of the Help menu is there.
        MvCreateArchiveFrame::SetWebSite("https://morvel.example");
    }

    void TearDown() override
    {
        if (m_window != nullptr) {
            DestroyNow(m_window);
        }
        MvCreateArchiveFrame::SetWebSite(m_previousSite);
    }

    mvtest::TempDir m_out;
    std::unique_ptr<mvgui::PreferencesScope> m_scope;
    wxString m_previousSite;
    wxTopLevelWindow* m_window = nullptr;
};

TEST_P(WindowWording, LabelsFollowTheStyleAndEachLetterLeadsToOneControl)
{
    Window made = GetParam().make();
    m_window = made.window;
    std::vector<Label> labels{{"window", m_window->GetTitle(), nullptr, false}};
    std::vector<wxWindow*> inputs;
    CollectControls(*m_window, labels, inputs);
    if (auto* frame = dynamic_cast<wxFrame*>(m_window); frame != nullptr && frame->GetMenuBar() != nullptr) {
        CollectMenus(*frame->GetMenuBar(), labels);
    }

    std::map<std::string, std::map<int, std::string>> taken;
    for (const Label& label : labels) {
        const std::string shown = label.scope + ": " + label.text.utf8_string();
        const auto problems = MvWordingCheck::Problems(label.text);
        EXPECT_TRUE(problems.empty()) << shown << Joined(problems);
        const std::string form = MvWordingCheck::MnemonicProblem(label.text);
        EXPECT_TRUE(form.empty()) << shown << " " << form;
        const int key = MvMnemonicKeys::KeyOf(label.text);
        if (key == 0) {
            EXPECT_FALSE(label.needsMnemonic) << shown << " has no mnemonic";
            continue;
        }
        const auto [other, fresh] = taken[label.scope].emplace(key, label.text.utf8_string());
        EXPECT_TRUE(fresh) << shown << " shares its letter with " << other->second;
        // GTK leads a label's letter nowhere: the window's own table must.
        if (dynamic_cast<wxStaticText*>(label.control) != nullptr) {
            wxWindow* target = nullptr;
            for (const MvMnemonicKeys* keys : made.keys) {
                target = target != nullptr ? target : keys->Target(key);
            }
            EXPECT_NE(target, nullptr) << shown << " leads nowhere";
            EXPECT_EQ(dynamic_cast<wxStaticText*>(target), nullptr) << shown << " leads to a label";
        }
    }
    // Where there is a 确定, Enter in any field answers it.
    if (auto* dialog = dynamic_cast<wxDialog*>(m_window); dialog != nullptr && dialog->FindWindow(wxID_OK)) {
        EXPECT_EQ(dialog->FindWindow(wxID_OK)->GetLabel(), FromUtf8("确定"));
        EXPECT_EQ(dialog->GetDefaultItem(), dialog->FindWindow(wxID_OK));
    }
    // Every field and choice can be reached by a letter.
    for (wxWindow* input : inputs) {
        if (std::find(made.unlabelled.begin(), made.unlabelled.end(), input) != made.unlabelled.end()) {
            continue;
        }
        bool reached = false;
        for (const MvMnemonicKeys* keys : made.keys) {
            for (int key = '0'; key <= 'Z'; ++key) {
                reached = reached || keys->Target(key) == input;
            }
        }
        EXPECT_TRUE(reached) << input->GetName().utf8_string() << " has no letter";
    }
}

MvNameEncodingQuestion SampleQuestion()
{
    // "中文.txt" in GB18030.
    return MvNameEncodingQuestion("GB18030", {"GB18030", "BIG5"}, {"\xd6\xd0\xce\xc4.txt"});
}

const WindowCase kWindows[] = {
    {"CreateWindow",
     [] {
         auto* frame = new MvCreateArchiveFrame;
         frame->Show();
         return Window{frame, {&frame->Mnemonics(), &frame->OptionsPanel()->Mnemonics()}, {}};
     }},
    {"ExtractionWindow", [] { return Window{new MvExtractFrame("/nowhere/x.zip"), {}, {}}; }},
    {"CompressionProgress",
     [] { return Window{new MvCompressProgressDialog(nullptr, FromUtf8("资料.zip")), {}, {}}; }},
    {"PasswordDialog",
     [] {
         auto* dialog = new MvGetPasswordDialog(nullptr, FromUtf8("请输入“x.zip”的密码"), "Morvel");
         return Window{dialog, {}, {dialog->FindWindow(MvGetPasswordDialog::ID_PASSWORD_TEXT)}};
     }},
    {"Preferences",
     [] {
         auto* dialog = new MvPreferenceDialog(nullptr);
         return Window{dialog, {&dialog->Mnemonics()}, {}};
     }},
    {"About", [] { return Window{new MvAboutDialog(nullptr), {}, {}}; }},
    {"DamagedItems",
     [] {
         return Window{new MvDamagedItemsDialog(nullptr, "x.zip", {"a.txt", "b&c.txt"}, true), {}, {}};
     }},
    {"NameEncoding",
     [] {
         auto* dialog = new MvNameEncodingDialog(nullptr, "x.zip", SampleQuestion());
         return Window{dialog, {&dialog->Mnemonics()}, {}};
     }},
};

INSTANTIATE_TEST_SUITE_P(Windows, WindowWording, testing::ValuesIn(kWindows),
                         [](const testing::TestParamInfo<WindowCase>& info) { return info.param.name; });

// An item name is text: an "&" in it is shown, not taken for a mnemonic.
TEST(Wording, ANameWithAnAmpersandIsShownAsItIs)
{
    auto* dialog = new MvDamagedItemsDialog(nullptr, "x&y.zip", {"b&c.txt"}, false);
    bool shown = false;
    for (wxWindow* child : dialog->GetChildren()) {
        if (auto* text = dynamic_cast<wxStaticText*>(child)) {
            shown = shown || text->GetLabelText().Contains("b&c.txt");
            EXPECT_EQ(MvMnemonicKeys::KeyOf(text->GetLabel()), 0) << text->GetLabel().utf8_string();
        }
    }
    EXPECT_TRUE(shown);
    DestroyNow(dialog);
}

}  // namespace
