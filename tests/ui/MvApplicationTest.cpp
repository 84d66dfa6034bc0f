// The application object's routing of open-file requests: before the main loop
// a request is only remembered; while the loop runs it opens a window at once.
#include <clocale>
#include <locale.h>

#include <langinfo.h>

#include <gtest/gtest.h>
#include <wx/app.h>

#include "app/MvApplication.h"
#include "desktop/MvPreferences.h"
#include "engine/MvCharacterType.h"
#include "MvGuiTestSupport.h"

namespace {

namespace fs = boost::filesystem;

MvApplication& App()
{
    return *static_cast<MvApplication*>(wxTheApp);
}

fs::path MakeZip(const mvtest::TempDir& root, const std::string& name)
{
    const fs::path archive = root / name;
    mvtest::MustRun({"python3", "-c",
                    "import sys, zipfile\n"
                    "with zipfile.ZipFile(sys.argv[1], 'w') as z: z.writestr('inside.txt', 'content')\n",
                    archive.string()});
    return archive;
}

TEST(Application, RunsWithAUtf8CharacterType)
{
    EXPECT_TRUE(mvlocale::CharacterTypeIsUtf8());
}

TEST(Application, RequestBeforeTheMainLoopOpensNoWindow)
{
    mvtest::TempDir root;
    const fs::path archive = MakeZip(root, "early.zip");
    ASSERT_FALSE(App().IsMainLoopRunning());
    const size_t windows = wxTopLevelWindows.size();
    App().MacOpenFile(wxString::FromUTF8(archive.string()));
    EXPECT_EQ(wxTopLevelWindows.size(), windows);
    EXPECT_FALSE(fs::exists(root / "early"));
}

TEST(Application, RequestWhileTheMainLoopRunsOpensOneMoreWindow)
{
    mvtest::TempDir root;
    const fs::path first = MakeZip(root, "first.zip");
    const fs::path second = MakeZip(root, "second.zip");
    // No file manager is started from a test.
    MvPreferences::Instance().SetExtractRevealFinder(false);
    App().CallAfter([&] {
        EXPECT_TRUE(App().IsMainLoopRunning());
        App().MacOpenFile(wxString::FromUTF8(first.string()));
        App().MacOpenFile(wxString::FromUTF8(second.string()));
        EXPECT_EQ(wxTopLevelWindows.size(), 2u);
    });
    // The loop ends by itself when the last window has gone, as under OnRun.
    App().SetExitOnFrameDelete(true);
    MV_EXPECT_NO_DIALOG(App().MainLoop());
    MvPreferences::Instance().SetExtractRevealFinder(true);
    EXPECT_EQ(mvtest::ReadFile(root / "first" / "inside.txt"), "content");
    EXPECT_EQ(mvtest::ReadFile(root / "second" / "inside.txt"), "content");
}

// The toolkit hands a dropped or requested file over as its file-name text;
// the path's bytes, 0xFE in the folder and in the name, come back from it.
TEST(Application, RequestWithAPathThatIsNotUtf8OpensThatVeryFile)
{
    mvtest::TempDir root;
    fs::create_directories(root / "box_\xfe");
    const fs::path archive = MakeZip(root, "box_\xfe/data_\xfe.zip");
    const wxString asText(archive.string().c_str(), *wxConvFileName);
    ASSERT_FALSE(asText.empty());
    MvPreferences::Instance().SetExtractRevealFinder(false);
    App().CallAfter([&] { App().MacOpenFile(asText); });
    App().SetExitOnFrameDelete(true);
    MV_EXPECT_NO_DIALOG(App().MainLoop());
    MvPreferences::Instance().SetExtractRevealFinder(true);
    EXPECT_EQ(mvtest::ReadFile(root / "box_\xfe" / "data_\xfe" / "inside.txt"), "content");
    EXPECT_EQ(mvgui::Entries(root / "box_\xfe"), (std::vector<std::string>{"data_\xfe", "data_\xfe.zip"}));
}

// Set up by OnInit, which the test runner has called: Chinese where the
// machine has the locale, and UTF-8 characters in any case.
TEST(Application, LocaleIsChineseWithUtf8Characters)
{
    EXPECT_STREQ(nl_langinfo(CODESET), "UTF-8");
    locale_t chinese = newlocale(LC_ALL_MASK, "zh_CN.UTF-8", static_cast<locale_t>(0));
    if (chinese == static_cast<locale_t>(0)) {
        GTEST_SKIP() << "zh_CN.UTF-8 is not generated on this machine (scripts/install-deps generates it)";
    }
    freelocale(chinese);
    EXPECT_EQ(std::string(std::setlocale(LC_MESSAGES, nullptr)).rfind("zh_CN", 0), 0u)
        << std::setlocale(LC_MESSAGES, nullptr);
}

}  // namespace
