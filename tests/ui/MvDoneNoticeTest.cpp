// What the windows say when their work is done: the create window's status
// line after a compression and while idle, and the desktop notification at
// the end of a long compression or extraction whose window is not in front.
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/stattext.h>

#include "MvCreateArchiveTestSupport.h"
#include "desktop/MvDesktop.h"
#include "desktop/MvPathText.h"
#include "desktop/MvPreferences.h"
#include "ui/MvDoneNotice.h"
#include "ui/extract/MvExtractFrame.h"

namespace {

namespace fs = boost::filesystem;
using mvgui::FromUtf8;
using mvgui::ToUtf8;
using namespace std::chrono_literals;

struct Notice {
    std::string summary;
    std::string body;
};
// User-interface thread only, as the notifier is called.
std::vector<Notice> g_notices;

void RecordNotice(const wxString& summary, const wxString& body)
{
    g_notices.push_back({ToUtf8(summary), ToUtf8(body)});
}

void IgnoreNotice(const wxString&, const wxString&) {}

void IgnoreFolder(const std::string&) {}
void IgnoreReveal(const wxString&) {}

class DoneNotice : public testing::Test {
protected:
    void SetUp() override
    {
        g_notices.clear();
        MvDoneNotice::SetNotifier(&RecordNotice);
        MvExtractFrame::SetFolderOpener(&IgnoreFolder);
        MvCreateArchiveFrame::SetRevealer(&IgnoreReveal);
        m_reveal = MvPreferences::Instance().GetCompressRevealFinder();
        MvPreferences::Instance().SetCompressRevealFinder(false);
    }

    void TearDown() override
    {
        MvDoneNotice::SetNotifier(&IgnoreNotice);
        MvDoneNotice::SetMinimumDuration(2000ms);
        MvPreferences::Instance().SetCompressRevealFinder(m_reveal);
        if (m_frame != nullptr) {
            mvgui::DestroyFrame(m_frame);
        }
    }

    MvCreateArchiveFrame* OpenCreateWindow()
    {
        m_scope = std::make_unique<mvgui::PreferencesScope>(m_out.Path().string(), 0);
        m_frame = new MvCreateArchiveFrame;
        m_frame->Show();
        return m_frame;
    }

    void Add(const fs::path& path)
    {
        wxArrayString list;
        list.push_back(FromUtf8(path.string()));
        MV_EXPECT_NO_DIALOG(m_frame->AddPaths(list));
    }

    // Compress, through the button's own event; returns when the run is over.
    void Press()
    {
        wxButton* button = m_frame->CompressButton();
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        MV_EXPECT_NO_DIALOG(button->GetEventHandler()->ProcessEvent(event));
    }

    std::string Status() const { return ToUtf8(m_frame->StatusText()->GetLabel()); }

    mvtest::TempDir m_in;
    mvtest::TempDir m_out;
    std::unique_ptr<mvgui::PreferencesScope> m_scope;
    MvCreateArchiveFrame* m_frame = nullptr;
    bool m_reveal = false;
};

// Only a task that ran long enough, and whose window is not in front, is told.
TEST(DoneNoticeRule, LongRunsOfWindowsNotInFront)
{
    MvDoneNotice::SetMinimumDuration(2000ms);
    EXPECT_TRUE(MvDoneNotice::ShouldTell(2500ms, false));
    EXPECT_FALSE(MvDoneNotice::ShouldTell(2500ms, true));
    EXPECT_FALSE(MvDoneNotice::ShouldTell(500ms, false));
    EXPECT_FALSE(MvDoneNotice::ShouldTell(500ms, true));
}

TEST_F(DoneNotice, StatusLineCountsTheListAndNamesTheNewArchive)
{
    OpenCreateWindow();
    EXPECT_EQ(Status(), "列表为空");
    mvtest::WriteFile(m_in / "a.txt", std::string(1500, 'a'));
    mvtest::WriteFile(m_in / "资料" / "b.txt", std::string(2500, 'b'));
    // Folders alone have no size to tell yet.
    Add(m_in / "资料");
    EXPECT_EQ(Status(), "共 1 个文件夹");
    Add(m_in / "a.txt");
    EXPECT_EQ(Status(), "共 2 项（其中 1 个文件夹），文件共 " + ToUtf8(FormatByteCount(1500)));

    const fs::path archive = m_out / "新建压缩文件.zip";
    Press();
    ASSERT_TRUE(fs::exists(archive));
    EXPECT_EQ(Status(), "已创建“新建压缩文件.zip”，" + ToUtf8(FormatByteCount(fs::file_size(archive))));

    // The next change of the list replaces it.
    Add(m_in / "a.txt");
    EXPECT_EQ(Status(), "共 1 项，" + ToUtf8(FormatByteCount(1500)));
}

// Another application's window in front: it takes the focus when shown, as
// the virtual display has no window manager to decide otherwise.
class OtherWindow {
public:
    OtherWindow() : m_frame(new wxFrame(nullptr, wxID_ANY, "other"))
    {
        m_frame->Show();
        m_frame->Raise();
        m_frame->SetFocus();
    }
    ~OtherWindow() { m_frame->Destroy(); }
    bool Active() const { return m_frame->IsActive(); }

private:
    wxFrame* m_frame;
};

// With the minimum lowered, every run counts as long.
TEST_F(DoneNotice, LongCompressionIsToldOnTheDesktop)
{
    MvDoneNotice::SetMinimumDuration(0ms);
    OpenCreateWindow();
    mvtest::WriteFile(m_in / "a.txt", "a");
    Add(m_in / "a.txt");
    // The progress dialog may take the focus when shown; another window
    // comes to the front by the time the work ends, before the window
    // learns of it.
    std::unique_ptr<OtherWindow> other;
    auto comeToFront = [&](wxThreadEvent& event) {
        other = std::make_unique<OtherWindow>();
        EXPECT_TRUE(mvgui::RunEventsUntil([&] { return other->Active(); }, 5s));
        event.Skip();
    };
    m_frame->Bind(wxEVT_THREAD, comeToFront, MvCreateArchiveFrame::ID_COMPRESS_END);
    Press();
    m_frame->Unbind(wxEVT_THREAD, comeToFront, MvCreateArchiveFrame::ID_COMPRESS_END);
    const fs::path archive = m_out / "新建压缩文件.zip";
    ASSERT_TRUE(fs::exists(archive));
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(other->Active());
    ASSERT_FALSE(m_frame->IsActive());
    ASSERT_EQ(g_notices.size(), 1u);
    EXPECT_EQ(g_notices[0].summary, "已创建“新建压缩文件.zip”");
    EXPECT_EQ(g_notices[0].body, archive.string());
}

TEST_F(DoneNotice, LongExtractionIsToldOnTheDesktop)
{
    MvDoneNotice::SetMinimumDuration(0ms);
    mvtest::WriteFile(m_in / "src" / "x.txt", "x");
    mvtest::RunSevenZip({"a", "-bd", (m_in / "相册.zip").string(), "src"}, m_in.Path());
    // Another window comes to the front once the extraction's is up.
    std::unique_ptr<OtherWindow> other;
    const mvgui::FrameRun run = mvgui::RunExtractFrame(m_in / "相册.zip", [&](MvExtractFrame*) {
        if (other == nullptr) {
            other = std::make_unique<OtherWindow>();
        }
    });
    ASSERT_TRUE(other->Active());
    EXPECT_TRUE(run.closed);
    ASSERT_EQ(g_notices.size(), 1u);
    EXPECT_EQ(g_notices[0].summary, "已解压到“相册”");
    EXPECT_EQ(g_notices[0].body, (m_in / "相册").string());
}

// A window in front tells its end itself: nothing goes to the desktop.
TEST_F(DoneNotice, RunsOfTheWindowInFrontAreNotTold)
{
    MvDoneNotice::SetMinimumDuration(0ms);
    OpenCreateWindow();
    mvtest::WriteFile(m_in / "a.txt", "a");
    Add(m_in / "a.txt");
    m_frame->Raise();
    m_frame->SetFocus();
    ASSERT_TRUE(mvgui::RunEventsUntil([this] { return m_frame->IsActive(); }, 5s));
    // With no minimum the end may come while the focus is still on its way
    // to the progress dialog just shown (a real task runs for seconds), and
    // the virtual display, with no window manager, sometimes drops it: the
    // dialog is given the focus, as a window manager would, before the
    // window learns of the end.
    auto settle = [this](wxThreadEvent& event) {
        wxDialog* dialog = m_frame->ProgressDialog();
        ASSERT_NE(dialog, nullptr);
        if (!m_frame->IsActive() && !dialog->IsActive()) {
            dialog->Raise();
            dialog->SetFocus();
        }
        EXPECT_TRUE(mvgui::RunEventsUntil([&] { return m_frame->IsActive() || dialog->IsActive(); }, 5s));
        event.Skip();
    };
    m_frame->Bind(wxEVT_THREAD, settle, MvCreateArchiveFrame::ID_COMPRESS_END);
    Press();
    m_frame->Unbind(wxEVT_THREAD, settle, MvCreateArchiveFrame::ID_COMPRESS_END);
    ASSERT_TRUE(fs::exists(m_out / "新建压缩文件.zip"));
    EXPECT_TRUE(g_notices.empty());
}

// Quick runs are not told, even behind another window.
TEST_F(DoneNotice, QuickRunsAreNotTold)
{
    OpenCreateWindow();
    mvtest::WriteFile(m_in / "a.txt", "a");
    Add(m_in / "a.txt");
    OtherWindow other;
    Press();
    mvtest::RunSevenZip({"a", "-bd", (m_in / "quick.zip").string(), "a.txt"}, m_in.Path());
    mvgui::RunExtractFrame(m_in / "quick.zip");
    EXPECT_TRUE(g_notices.empty());
}

}  // namespace
