// The extraction window after damaged items: the question names them, keeping
// leaves exactly the items that `7z x` extracts intact, deleting leaves
// nothing, and a checksum error never passes for a success either way.
#include <functional>

#include <gtest/gtest.h>
#include <wx/stattext.h>

#include "MvDamagedZip.h"
#include "MvGuiTestSupport.h"
#include "ui/extract/MvDamagedItemsDialog.h"
#include "ui/extract/MvExtractFrame.h"

namespace {

namespace fs = boost::filesystem;
using mvgui::FrameRun;

// Answers the damaged-items question with one of its buttons and keeps the
// text it showed; action, when set, runs while the question is up.
class DamagedItemsAnswer : public wxExpectModalBase<MvDamagedItemsDialog, DamagedItemsAnswer> {
public:
    DamagedItemsAnswer(int answer, wxString* shown, std::function<void()> action = {})
        : m_answer(answer), m_shown(shown), m_action(std::move(action))
    {
    }

protected:
    int OnInvoked(MvDamagedItemsDialog* dialog) const override
    {
        for (wxWindow* child : dialog->GetChildren()) {
            if (auto* text = dynamic_cast<wxStaticText*>(child)) {
                *m_shown += text->GetLabel();
            }
        }
        EXPECT_EQ(dialog->GetEscapeId(), MvDamagedItemsDialog::ID_KEEP_INTACT);
        EXPECT_EQ(dialog->GetAffirmativeId(), MvDamagedItemsDialog::ID_KEEP_INTACT);
        if (m_action) {
            m_action();
        }
        return m_answer;
    }

private:
    int m_answer;
    wxString* m_shown;
    std::function<void()> m_action;
};

class ExtractFrameDamage : public testing::Test {
protected:
    void SetUp() override { m_zip = mvtest::MakeZipWithOneDamagedMember(m_root.Path()); }

    mvtest::TempDir m_root;
    mvtest::DamagedZip m_zip;
};

TEST_F(ExtractFrameDamage, KeepingLeavesExactlyTheIntactItems)
{
    std::vector<std::string> theirsDamaged;
    const auto theirs = mvtest::SevenZipIntactItems(m_zip.archive, m_root / "theirs", &theirsDamaged);
    ASSERT_EQ(theirsDamaged, std::vector<std::string>{m_zip.damagedItem});
    ASSERT_EQ(theirs.size(), m_zip.itemCount - 1 + 4);  // the files and their 4 folders
    wxString shown;
    FrameRun run;
    wxTEST_DIALOG(run = mvgui::RunExtractFrame(m_zip.archive),
                  DamagedItemsAnswer(MvDamagedItemsDialog::ID_KEEP_INTACT, &shown));
    EXPECT_TRUE(run.closed);
    EXPECT_EQ(mvtest::Snapshot(m_root / "damaged"), theirs);
    EXPECT_NE(shown.find(wxString::FromUTF8(m_zip.damagedItem)), wxNOT_FOUND) << shown;
    EXPECT_NE(shown.find(mvgui::Utf8("“damaged.zip”中有 1 个文件已损坏")), wxNOT_FOUND) << shown;
    // A failed run never opens its folder as a finished one.
    EXPECT_TRUE(run.openedFolders.empty());
}

TEST_F(ExtractFrameDamage, DeletingAllLeavesNothing)
{
    wxString shown;
    FrameRun run;
    wxTEST_DIALOG(run = mvgui::RunExtractFrame(m_zip.archive),
                  DamagedItemsAnswer(MvDamagedItemsDialog::ID_DELETE_ALL, &shown));
    EXPECT_TRUE(run.closed);
    EXPECT_EQ(mvgui::Entries(m_root.Path()), std::vector<std::string>{"damaged.zip"});
    EXPECT_TRUE(run.openedFolders.empty());
}

// The toolkit closes the window (as at shutdown) while the question is up:
// whatever the answer, nothing of the run stays.
TEST_F(ExtractFrameDamage, ForcedCloseDuringTheQuestionLeavesNothing)
{
    wxString shown;
    MvExtractFrame* window = nullptr;
    FrameRun run;
    wxTEST_DIALOG(run = mvgui::RunExtractFrame(m_zip.archive, [&](MvExtractFrame* frame) { window = frame; }),
                  DamagedItemsAnswer(MvDamagedItemsDialog::ID_KEEP_INTACT, &shown, [&] { window->Close(true); }));
    EXPECT_TRUE(run.closed);
    EXPECT_EQ(mvgui::Entries(m_root.Path()), std::vector<std::string>{"damaged.zip"});
}

// Many damaged items: the first few are named, then only their count.
TEST(DamagedItemsDialog, NamesTheFirstFewAndTheCount)
{
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i) {
        names.push_back("dir/item" + std::to_string(i) + ".txt");
    }
    const wxString message = MvDamagedItemsDialog::Message("x.zip", names, false);
    EXPECT_TRUE(message.StartsWith(mvgui::Utf8("“x.zip”中有 12 个文件已损坏，无法解压：\ndir/item0.txt\n"))) << message;
    EXPECT_NE(message.find("item4.txt"), wxNOT_FOUND);
    EXPECT_EQ(message.find("item5.txt"), wxNOT_FOUND);
    EXPECT_NE(message.find(mvgui::Utf8("……（共 12 个）")), wxNOT_FOUND);
    EXPECT_NE(MvDamagedItemsDialog::Message("x.zip", names, true).find(mvgui::Utf8("密码不正确")), wxNOT_FOUND);
}

}  // namespace
