// The extraction window on real archives made by independent tools: where the
// new folder goes, what ends up in it compared with `7z x`, the progress bar,
// the folder opened at the end, and the password hand-over.
#include <chrono>
#include <regex>
#include <thread>

#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

#include "desktop/MvPreferences.h"
#include "MvCreateArchiveTestSupport.h"
#include "MvGuiTestSupport.h"
#include "ui/MvProgressPanel.h"
#include "ui/extract/MvExtractFrame.h"

namespace {

using mvgui::FrameRun;
using mvgui::MessageAnswer;
using mvgui::PasswordAnswer;
namespace fs = boost::filesystem;

enum class Kind { Zip, TarGz };

struct NamingCase {
    const char* name;
    const char* archive;                // relative to the test folder
    std::vector<const char*> existing;  // taken names: "x/" a folder, "x" a file
    const char* destination;            // relative to the test folder
    Kind kind;
    // The gzip reader reports no total, so its gauge has nothing to move by.
    int finalGauge;
};

void PrintTo(const NamingCase& c, std::ostream* out)
{
    *out << c.name;
}

// Packs a sample tree into archive with an independent tool.
void MakeArchive(const fs::path& archive, Kind kind, const mvtest::TempDir& staging)
{
    mvgui::MakeSampleTree(staging / "tree");
    fs::create_directories(archive.parent_path());
    const fs::path made = staging / (kind == Kind::Zip ? "made.zip" : "made.tar.gz");
    if (kind == Kind::Zip) {
        mvtest::RunSevenZip({"a", "-tzip", made.string(), "tree"}, staging.Path());
    } else {
        mvtest::MustRun({"tar", "czf", made.string(), "tree"}, staging.Path().string());
    }
    fs::rename(made, archive);
}

std::map<std::string, std::string> ReferenceTree(const fs::path& archive, const mvtest::TempDir& staging,
                                                 const std::string& password = std::string())
{
    const fs::path reference = staging / "reference";
    if (archive.extension() == ".gz") {
        // A tarball comes out in one step, as tar xf gives it.
        fs::create_directories(reference);
        mvtest::MustRun({"tar", "-xf", archive.string(), "-C", reference.string()});
        return mvtest::Snapshot(reference);
    }
    const mvtest::CommandResult result = mvtest::SevenZipExtract(archive, reference, password);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return mvtest::Snapshot(reference);
}

class ExtractFrameNaming : public testing::TestWithParam<NamingCase> {};

TEST_P(ExtractFrameNaming, ExtractsIntoTheFirstFreeNameBesideTheArchive)
{
    const NamingCase& c = GetParam();
    mvtest::TempDir root;
    mvtest::TempDir staging;
    const fs::path archive = root / c.archive;
    MakeArchive(archive, c.kind, staging);
    for (const std::string taken : c.existing) {
        if (taken.back() == '/') {
            fs::create_directories(root / taken);
        } else {
            mvtest::WriteFile(root / taken, "taken");
        }
    }
    const auto before = mvtest::Snapshot(root.Path());

    FrameRun run;
    MV_EXPECT_NO_DIALOG(run = mvgui::RunExtractFrame(archive));

    const fs::path destination = root / c.destination;
    EXPECT_EQ(mvgui::SnapshotIfPresent(destination), ReferenceTree(archive, staging));
    EXPECT_EQ(run.finalGauge, c.finalGauge);
    ASSERT_EQ(run.openedFolders.size(), 1u);
    EXPECT_EQ(run.openedFolders[0], destination.string());

    // Nothing that was there before is touched.
    auto after = mvtest::Snapshot(root.Path());
    for (const auto& entry : before) {
        EXPECT_EQ(after[entry.first], entry.second) << entry.first;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, ExtractFrameNaming,
    testing::Values(NamingCase{"plain", "a/b/data.zip", {}, "a/b/data", Kind::Zip, 100},
                    NamingCase{"folder_taken", "a/b/data.zip", {"a/b/data/"}, "a/b/data_1", Kind::Zip, 100},
                    NamingCase{"two_taken", "a/b/data.zip", {"a/b/data/", "a/b/data_1"}, "a/b/data_2", Kind::Zip, 100},
                    NamingCase{"tar_gz", "a/b/x.tar.gz", {}, "a/b/x", Kind::TarGz, 100},
                    NamingCase{"no_extension", "a/b/data", {}, "a/b/data_1", Kind::Zip, 100},
                    NamingCase{"only_extension", "a/b/.zip", {}, "a/b_1", Kind::Zip, 100}),
    [](const testing::TestParamInfo<NamingCase>& info) { return std::string(info.param.name); });

TEST(ExtractFrame, EmptyArchiveKeepsItsEmptyFolderAndTheGaugeAtZero)
{
    mvtest::TempDir root;
    const fs::path archive = root / "empty.zip";
    mvtest::MustRun({"python3", "-c", "import sys, zipfile; zipfile.ZipFile(sys.argv[1], 'w').close()",
                    archive.string()});

    FrameRun run;
    MV_EXPECT_NO_DIALOG(run = mvgui::RunExtractFrame(archive));

    ASSERT_TRUE(fs::is_directory(root / "empty"));
    EXPECT_TRUE(fs::is_empty(root / "empty"));
    EXPECT_EQ(run.finalGauge, 0);
    ASSERT_EQ(run.openedFolders.size(), 1u);
    EXPECT_EQ(run.openedFolders[0], (root / "empty").string());
}

// Thousands of small items finish faster than the window can draw: the
// readers then queue at most one progress event at a time, and the gauge still
// ends full, with every file there.
TEST(ExtractFrame, ManySmallItemsEndWithTheGaugeFullAndEveryFile)
{
    mvtest::TempDir root;
    mvtest::TempDir staging;
    const fs::path archive = root / "many.zip";
    mvtest::MustRun({"python3", "-c",
                    "import os, sys, zipfile\n"
                    "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_STORED) as z:\n"
                    "    for i in range(3000):\n"
                    "        z.writestr('d%02d/f%04d.bin' % (i % 40, i), os.urandom(1500 + i % 1000))\n",
                    archive.string()});

    FrameRun run;
    MV_EXPECT_NO_DIALOG(run = mvgui::RunExtractFrame(archive));

    EXPECT_TRUE(run.closed);
    EXPECT_EQ(mvgui::SnapshotIfPresent(root / "many"), ReferenceTree(archive, staging));
    EXPECT_EQ(run.finalGauge, 100);
}

// Links that lead outside the new folder are left out, and one message,
// naming the first, says so; everything else is there, links as links.
TEST(ExtractFrame, LinksLeftOutAreNamedInOneMessage)
{
    mvtest::TempDir root;
    const fs::path archive = root / "links.zip";
    mvtest::MustRun({"python3", "-c",
                    "import sys, zipfile\n"
                    "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                    "    z.writestr('ok.txt', 'ok')\n"
                    "    for name, target in [('inside', 'ok.txt'), ('up', '../../etc'), ('abs', '/etc/passwd')]:\n"
                    "        info = zipfile.ZipInfo(name)\n"
                    "        info.create_system = 3\n"
                    "        info.external_attr = 0o120777 << 16\n"
                    "        z.writestr(info, target)\n",
                    archive.string()});

    FrameRun run;
    wxTEST_DIALOG(run = mvgui::RunExtractFrame(archive),
                  MessageAnswer(mvgui::Utf8("有 2 个链接指向目标文件夹之外，未创建：“up”")));

    EXPECT_EQ(mvgui::SnapshotIfPresent(root / "links"),
              (std::map<std::string, std::string>{{"ok.txt", "ok"}, {"inside", "->ok.txt"}}));
    EXPECT_EQ(run.openedFolders.size(), 1u);
}

// Paths are bytes: a folder and an archive whose names hold 0xFE, which is
// not UTF-8, extract into the folder of that very name beside the archive,
// and the window shows the name readably.
TEST(ExtractFrame, ArchivePathThatIsNotUtf8ExtractsIntoTheByteNamedFolder)
{
    mvtest::TempDir root;
    mvtest::TempDir staging;
    const fs::path archive = root / "box_\xfe" / "data_\xfe.zip";
    MakeArchive(archive, Kind::Zip, staging);
    const fs::path destination = root / "box_\xfe" / "data_\xfe";

    FrameRun run;
    wxString title;
    MV_EXPECT_NO_DIALOG(run = mvgui::RunExtractFrame(archive, [&](MvExtractFrame* frame) { title = frame->GetTitle(); }));

    EXPECT_EQ(mvgui::Entries(root.Path()), std::vector<std::string>{"box_\xfe"});
    EXPECT_EQ(mvgui::Entries(root / "box_\xfe"), (std::vector<std::string>{"data_\xfe", "data_\xfe.zip"}));
    EXPECT_EQ(mvgui::SnapshotIfPresent(destination), ReferenceTree(archive, staging));
    ASSERT_EQ(run.openedFolders.size(), 1u);
    EXPECT_EQ(run.openedFolders[0], destination.string());
    EXPECT_EQ(title, wxString::FromUTF8("正在解压“data_\xef\xbf\xbd.zip”"));
}

TEST(ExtractFrame, RevealPreferenceOffOpensNothing)
{
    mvtest::TempDir root;
    mvtest::TempDir staging;
    const fs::path archive = root / "data.zip";
    MakeArchive(archive, Kind::Zip, staging);
    MvPreferences::Instance().SetExtractRevealFinder(false);

    FrameRun run;
    MV_EXPECT_NO_DIALOG(run = mvgui::RunExtractFrame(archive));
    MvPreferences::Instance().SetExtractRevealFinder(true);

    EXPECT_EQ(mvgui::SnapshotIfPresent(root / "data"), ReferenceTree(archive, staging));
    EXPECT_TRUE(run.openedFolders.empty());
}

// ---- Progress --------------------------------------------------------------

// The library's progress held back on the reader, so that the run lasts long
// enough for its speed and time left to be told.
class SlowedExtractFrame : public MvExtractFrame {
public:
    using MvExtractFrame::MvExtractFrame;

protected:
    void ProgressChanged(MvExtractSession& session) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        MvExtractFrame::ProgressChanged(session);
    }
};

// A stored archive of one large file, so that its progress comes in many steps.
fs::path MakeLargeStoredZip(const fs::path& folder)
{
    const fs::path archive = folder / "large.zip";
    mvtest::MustRun({"python3", "-c",
                    "import os, sys, zipfile\n"
                    "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_STORED) as z:\n"
                    "    z.writestr('small.txt', b'x' * 100)\n"
                    "    z.writestr('内容/大文件.bin', os.urandom(40000000))\n",
                    archive.string()});
    return archive;
}

TEST(ExtractFrameProgress, TellsTheItemTheSpeedAndTheTimeLeftAndEscapeCancels)
{
    mvtest::TempDir root;
    const fs::path archive = MakeLargeStoredZip(root.Path());
    const std::string archiveBytes = mvtest::ReadFile(archive);

    std::string title;
    std::string item;
    std::string status;
    std::string tooltip;
    int gauge = -1;
    bool escaped = false;
    FrameRun run;
    MV_EXPECT_NO_DIALOG(run = mvgui::RunExtractFrame(new SlowedExtractFrame(archive.string()), [&](MvExtractFrame* frame) {
        if (escaped) {
            return;
        }
        MvProgressPanel* panel = frame->Panel();
        status = mvgui::ToUtf8(panel->StatusLabel()->GetLabel());
        if (status.find("剩余约") == std::string::npos) {
            return;
        }
        title = mvgui::ToUtf8(frame->GetTitle());
        item = mvgui::ToUtf8(panel->ItemLabel()->GetLabel());
        tooltip = mvgui::ToUtf8(panel->CancelButton()->GetToolTipText());
        gauge = panel->Gauge()->GetValue();
        escaped = true;
        mvgui::PressEscape(*panel->Gauge());
    }));

    ASSERT_TRUE(escaped) << "the time left never appeared; last: " << status;
    EXPECT_EQ(title, "正在解压“large.zip”");
    EXPECT_EQ(item, "内容/大文件.bin");
    EXPECT_EQ(tooltip, "取消");
    EXPECT_TRUE(std::regex_match(status, std::regex(std::to_string(gauge) + "%  ·  [0-9.]+(?: |\xc2\xa0)[kMG]B/s  ·  "
                                                    "剩余约 [0-9]+ (秒|分( [0-9]+ 秒)?|小时( [0-9]+ 分)?)")))
        << status;
    // Cancelled: the window closed by itself, nothing extracted, the archive as it was.
    EXPECT_TRUE(run.closed);
    EXPECT_TRUE(run.openedFolders.empty());
    EXPECT_EQ(mvgui::Entries(root.Path()), std::vector<std::string>{"large.zip"});
    EXPECT_EQ(mvtest::ReadFile(archive), archiveBytes);
}

// ---- Passwords -----------------------------------------------------------

class ExtractFramePassword : public testing::Test {
protected:
    // Several encrypted files, so the library asks more than once.
    void MakeEncrypted(const std::vector<std::string>& options)
    {
        mvgui::MakeSampleTree(m_staging / "tree");
        std::vector<std::string> args{"a", "-pright"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(m_archive.string());
        args.push_back("tree");
        mvtest::RunSevenZip(args, m_staging.Path());
    }

    std::map<std::string, std::string> Reference() { return ReferenceTree(m_archive, m_staging, "right"); }

    mvtest::TempDir m_root;
    mvtest::TempDir m_staging;
    fs::path m_archive = m_root / "secret.zip";
};

TEST_F(ExtractFramePassword, AskedOnceAndKeptForEveryItem)
{
    MakeEncrypted({"-tzip"});
    FrameRun run;
    wxTEST_DIALOG(run = mvgui::RunExtractFrame(m_archive), PasswordAnswer("right"));
    EXPECT_EQ(mvgui::SnapshotIfPresent(m_root / "secret"), Reference());
    EXPECT_EQ(run.openedFolders.size(), 1u);
}

TEST_F(ExtractFramePassword, WrongThenRightRestartsIntoTheSameFolder)
{
    MakeEncrypted({"-tzip", "-mem=AES256"});
    FrameRun run;
    wxTEST_DIALOG(run = mvgui::RunExtractFrame(m_archive), PasswordAnswer("wrong"), PasswordAnswer("right"));
    EXPECT_EQ(mvgui::Entries(m_root.Path()), (std::vector<std::string>{"secret", "secret.zip"}));
    EXPECT_EQ(mvgui::SnapshotIfPresent(m_root / "secret"), Reference());
    EXPECT_EQ(run.openedFolders.size(), 1u);
}

TEST_F(ExtractFramePassword, EmptyAnswerShowsTheDialogAgain)
{
    MakeEncrypted({"-tzip"});
    FrameRun run;
    wxTEST_DIALOG(run = mvgui::RunExtractFrame(m_archive), PasswordAnswer(""), PasswordAnswer("right"));
    EXPECT_EQ(mvgui::SnapshotIfPresent(m_root / "secret"), Reference());
}

TEST_F(ExtractFramePassword, CancelRemovesTheFolderWithoutAMessage)
{
    MakeEncrypted({"-tzip"});
    FrameRun run;
    wxTEST_DIALOG(run = mvgui::RunExtractFrame(m_archive), PasswordAnswer("", wxID_CANCEL));
    EXPECT_EQ(mvgui::Entries(m_root.Path()), std::vector<std::string>{"secret.zip"});
    EXPECT_TRUE(run.openedFolders.empty());
}

TEST_F(ExtractFramePassword, EncryptedHeadersAskOnceWhileOpening)
{
    m_archive = m_root / "secret.7z";
    MakeEncrypted({"-t7z", "-mhe=on"});
    FrameRun run;
    wxTEST_DIALOG(run = mvgui::RunExtractFrame(m_archive), PasswordAnswer("right"));
    EXPECT_EQ(mvgui::SnapshotIfPresent(m_root / "secret"), Reference());
    EXPECT_EQ(run.openedFolders.size(), 1u);
}

// A wrong password is asked again, the same way whether it failed to open
// encrypted headers or to decrypt the data (which the 7z reader only sees as
// damage); when the dialog comes back, nothing of the failed attempt is left.
struct RetryCase {
    const char* name;
    const char* headers;  // 7z's -mhe
};

void PrintTo(const RetryCase& c, std::ostream* out)
{
    *out << c.name;
}

class ExtractFramePasswordRetry : public ExtractFramePassword, public testing::WithParamInterface<RetryCase> {};

TEST_P(ExtractFramePasswordRetry, WrongThenRightAsksAgainAndLeavesNothingOfTheFailure)
{
    m_archive = m_root / "secret.7z";
    MakeEncrypted({"-t7z", std::string("-mhe=") + GetParam().headers});
    std::map<std::string, std::string> folderAtSecondQuestion{{"not", "looked at"}};
    FrameRun run;
    wxTEST_DIALOG(run = mvgui::RunExtractFrame(m_archive), PasswordAnswer("wrong"),
                  PasswordAnswer("right", wxID_OK, [&] {
                      folderAtSecondQuestion = mvgui::SnapshotIfPresent(m_root / "secret");
                  }));
    EXPECT_TRUE(folderAtSecondQuestion.empty());
    EXPECT_EQ(mvgui::Entries(m_root.Path()), (std::vector<std::string>{"secret", "secret.7z"}));
    EXPECT_EQ(mvgui::SnapshotIfPresent(m_root / "secret"), Reference());
    EXPECT_EQ(run.openedFolders.size(), 1u);
}

// Cancel in the dialog that comes back ends the run without a message.
TEST_P(ExtractFramePasswordRetry, WrongThenCancelEndsQuietlyAndCreatesNothing)
{
    m_archive = m_root / "secret.7z";
    MakeEncrypted({"-t7z", std::string("-mhe=") + GetParam().headers});
    FrameRun run;
    wxTEST_DIALOG(run = mvgui::RunExtractFrame(m_archive), PasswordAnswer("wrong"),
                  PasswordAnswer("", wxID_CANCEL));
    EXPECT_EQ(mvgui::Entries(m_root.Path()), std::vector<std::string>{"secret.7z"});
    EXPECT_TRUE(run.openedFolders.empty());
}

INSTANTIATE_TEST_SUITE_P(Archives, ExtractFramePasswordRetry,
                         testing::Values(RetryCase{"encrypted_names", "on"}, RetryCase{"encrypted_data", "off"}),
                         [](const testing::TestParamInfo<RetryCase>& info) { return std::string(info.param.name); });

// ---- The archive's own folder ----------------------------------------------

// proj.zip holding proj/ gives proj/ beside it, not proj/proj/; with proj
// taken, proj_1/.
TEST(ExtractFrame, TheArchivesOwnFolderIsNotDoubled)
{
    for (const bool taken : {false, true}) {
        SCOPED_TRACE(taken ? "proj taken" : "proj free");
        mvtest::TempDir root;
        mvtest::TempDir staging;
        mvgui::MakeSampleTree(staging / "proj");
        const fs::path archive = root / "proj.zip";
        mvtest::MustRun({"zip", "-q", "-r", archive.string(), "proj"}, staging.Path().string());
        if (taken) {
            fs::create_directories(root / "proj");
        }
        const fs::path destination = root / (taken ? "proj_1" : "proj");

        FrameRun run;
        MV_EXPECT_NO_DIALOG(run = mvgui::RunExtractFrame(archive));

        ReferenceTree(archive, staging);
        EXPECT_EQ(mvgui::SnapshotIfPresent(destination), mvtest::Snapshot(staging / "reference" / "proj"));
        ASSERT_EQ(run.openedFolders.size(), 1u);
        EXPECT_EQ(run.openedFolders[0], destination.string());
        if (taken) {
            EXPECT_TRUE(fs::is_empty(root / "proj"));
        }
    }
}

}  // namespace
