// The extraction window when an archive's names are not UTF-8 and the guess
// at their character set is unsure: the dialog "选择文件名编码" comes up before
// anything is written, with the guess selected and its names in the preview;
// choosing another character set names the files, cancelling writes nothing;
// a character set chosen in the preferences asks nothing; and the
// preferences dialog stores that choice. Archives are written byte for byte.
#include <algorithm>
#include <cstdlib>
#include <functional>

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include "MvGuiTestSupport.h"
#include "MvRawNameArchives.h"
#include "desktop/MvPreferences.h"
#include "ui/dialogs/MvPreferenceDialog.h"
#include "ui/extract/MvExtractFrame.h"
#include "ui/extract/MvNameEncodingDialog.h"

namespace {

namespace fs = boost::filesystem;
using mvgui::FrameRun;
using Tree = std::map<std::string, std::string>;

// план.txt in KOI8-R, which GBK reads as 刑廖.txt, two common characters.
const std::string kKoi8Plan = "\xd0\xcc\xc1\xce.txt";

std::string ToUtf8(const wxString& text)
{
    return text.utf8_string();
}

// Answers the name-encoding dialog: checks it shows the guess selected with
// its names in the preview, selects charset as a click would, checks the
// preview follows, runs action (when set) while the dialog is up, and ends
// with answer.
class NameEncodingAnswer : public wxExpectModalBase<MvNameEncodingDialog, NameEncodingAnswer> {
public:
    NameEncodingAnswer(std::string charset, int answer, std::string guessPreview, std::string chosenPreview,
                       std::function<void()> action = {})
        : m_charset(std::move(charset)),
          m_answer(answer),
          m_guessPreview(std::move(guessPreview)),
          m_chosenPreview(std::move(chosenPreview)),
          m_action(std::move(action))
    {
    }

protected:
    int OnInvoked(MvNameEncodingDialog* dialog) const override
    {
        EXPECT_EQ(ToUtf8(dialog->GetTitle()), "选择文件名编码");
        EXPECT_EQ(dialog->GetCharset(), dialog->Question().Guess());
        EXPECT_EQ(ToUtf8(dialog->Preview()->GetValue()), m_guessPreview);
        const std::vector<std::string>& candidates = dialog->Question().Candidates();
        EXPECT_EQ(dialog->CharsetList()->GetCount(), candidates.size());
        const auto found = std::find(candidates.begin(), candidates.end(), m_charset);
        if (found == candidates.end()) {
            ADD_FAILURE() << m_charset << " is not offered";
            return wxID_CANCEL;
        }
        const int index = static_cast<int>(found - candidates.begin());
        // Each entry shows the first names as they would come out.
        const std::string firstName = m_chosenPreview.substr(0, m_chosenPreview.find('\n'));
        const std::string entry = ToUtf8(dialog->CharsetList()->GetString(static_cast<unsigned>(index)));
        EXPECT_NE(entry.find(firstName), std::string::npos) << entry;
        dialog->CharsetList()->SetSelection(index);
        wxCommandEvent select(wxEVT_LISTBOX, MvNameEncodingDialog::ID_CHARSETS);
        select.SetInt(index);
        select.SetEventObject(dialog->CharsetList());
        dialog->CharsetList()->ProcessWindowEvent(select);
        EXPECT_EQ(dialog->GetCharset(), m_charset);
        EXPECT_EQ(ToUtf8(dialog->Preview()->GetValue()), m_chosenPreview);
        if (m_action) {
            m_action();
        }
        return m_answer;
    }

private:
    std::string m_charset;
    int m_answer;
    std::string m_guessPreview;
    std::string m_chosenPreview;
    std::function<void()> m_action;
};

class ExtractFrameNames : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(mvarchivetest::MakeRawZip(m_archive, {{kKoi8Plan, "", false, ""},
                                                                      {"readme.txt", "", false, ""}}));
    }
    void TearDown() override { MvPreferences::Instance().SetNameEncoding(std::string()); }

    mvtest::TempDir m_root;
    fs::path m_archive = m_root / "names.zip";
};

TEST_F(ExtractFrameNames, AnUnsureGuessIsAskedAndTheChosenCharacterSetNamesTheFiles)
{
    FrameRun run;
    wxTEST_DIALOG(run = mvgui::RunExtractFrame(m_archive),
                  NameEncodingAnswer("KOI8-R", wxID_OK, "刑廖.txt\n", "план.txt\n"));
    EXPECT_TRUE(run.closed);
    EXPECT_EQ(mvgui::SnapshotIfPresent(m_root / "names"), (Tree{{"план.txt", "x"}, {"readme.txt", "x"}}));
    EXPECT_EQ(run.openedFolders.size(), 1u);
}

TEST_F(ExtractFrameNames, CancelEndsQuietlyWithNothingWritten)
{
    FrameRun run;
    wxTEST_DIALOG(run = mvgui::RunExtractFrame(m_archive),
                  NameEncodingAnswer("WINDOWS-1251", wxID_CANCEL, "刑廖.txt\n", "РМБО.txt\n"));
    EXPECT_TRUE(run.closed);
    EXPECT_EQ(mvgui::Entries(m_root.Path()), std::vector<std::string>{"names.zip"});
    EXPECT_TRUE(run.openedFolders.empty());
}

TEST_F(ExtractFrameNames, ForcedCloseWhileTheDialogIsUpLeavesNothing)
{
    MvExtractFrame* window = nullptr;
    FrameRun run;
    wxTEST_DIALOG(run = mvgui::RunExtractFrame(m_archive, [&](MvExtractFrame* frame) { window = frame; }),
                  NameEncodingAnswer("KOI8-R", wxID_OK, "刑廖.txt\n", "план.txt\n", [&] { window->Close(true); }));
    EXPECT_TRUE(run.closed);
    EXPECT_EQ(mvgui::Entries(m_root.Path()), std::vector<std::string>{"names.zip"});
    EXPECT_TRUE(run.openedFolders.empty());
}

TEST_F(ExtractFrameNames, ACharacterSetChosenInThePreferencesAsksNothing)
{
    MvPreferences::Instance().SetNameEncoding("KOI8-R");
    FrameRun run;
    MV_EXPECT_NO_DIALOG(run = mvgui::RunExtractFrame(m_archive));
    EXPECT_EQ(mvgui::SnapshotIfPresent(m_root / "names"), (Tree{{"план.txt", "x"}, {"readme.txt", "x"}}));
}

TEST_F(ExtractFrameNames, ASureGuessAsksNothing)
{
    const fs::path archive = m_root / "report.zip";
    ASSERT_NO_FATAL_FAILURE(mvarchivetest::MakeRawZip(archive, {{"\xb1\xa8\xb8\xe6.txt", "", false, ""}}));
    FrameRun run;
    MV_EXPECT_NO_DIALOG(run = mvgui::RunExtractFrame(archive));
    EXPECT_EQ(mvgui::SnapshotIfPresent(m_root / "report"), (Tree{{"报告.txt", "x"}}));
}

TEST(NameEncodingPreference, ThePreferencesDialogStoresAutoOrOneCharacterSet)
{
    mvtest::TempDir config;
    const std::string previous = std::getenv("XDG_CONFIG_HOME") != nullptr ? std::getenv("XDG_CONFIG_HOME") : "";
    ::setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    {
        MvPreferenceDialog dialog(nullptr);
        EXPECT_EQ(ToUtf8(dialog.NameEncodingChoice()->GetStringSelection()), "自动");
        const std::vector<std::string>& encodings = dialog.NameEncodings();
        const auto koi8 = std::find(encodings.begin(), encodings.end(), "KOI8-R");
        ASSERT_NE(koi8, encodings.end());
        dialog.NameEncodingChoice()->SetSelection(static_cast<int>(koi8 - encodings.begin()) + 1);
        dialog.StoreValues();
        EXPECT_EQ(MvPreferences::LoadFreshForTesting()->GetNameEncoding(), "KOI8-R");
    }
    {
        MvPreferenceDialog dialog(nullptr);
        EXPECT_EQ(ToUtf8(dialog.NameEncodingChoice()->GetStringSelection()), "俄文（KOI8-R）");
        dialog.NameEncodingChoice()->SetSelection(0);
        dialog.StoreValues();
        EXPECT_EQ(MvPreferences::LoadFreshForTesting()->GetNameEncoding(), "");
    }
    MvPreferences::Instance().SetNameEncoding(std::string());
    ::setenv("XDG_CONFIG_HOME", previous.c_str(), 1);
}

}  // namespace
