// The extraction window when things go wrong: files that are no archive,
// damaged items, folders that cannot be made or written, and closing the
// window in the middle of the work, by the user or by the toolkit.
#include <gtest/gtest.h>
#include <wx/event.h>

#include "MvGuiTestSupport.h"
#include "ui/extract/MvExtractFrame.h"

namespace {

using mvgui::FrameRun;
using mvgui::MessageAnswer;
using mvgui::PasswordAnswer;
namespace fs = boost::filesystem;

// Compared exactly with the message the window shows for a file a format takes for its own but
// cannot open.
const char kDamaged[] = "文件损坏，或不被支持的格式！";

// A ZIP of count small stored files, made with Python's zipfile.
void MakeManyFiles(const fs::path& archive, int count)
{
    // Files are spread over 50 folders, d00 to d49, each holding 2000 'x' bytes; for i = 123 the
    // entry is d23/f00123.txt. The first entry, i = 0, creates d00, which the close test waits
    // for.
    mvtest::MustRun({"python3", "-c",
                    "import sys, zipfile\n"
                    "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                    "    for i in range(int(sys.argv[2])):\n"
                    "        z.writestr('d%02d/f%05d.txt' % (i % 50, i), 'x' * 2000)\n",
                    archive.string(), std::to_string(count)});
}

TEST(ExtractFrameFailure, NotAnArchiveSaysSoAndCreatesNothing)
{
    mvtest::TempDir root;
    mvtest::WriteFile(root / "notes.zip", "just some text, no archive\n");
    FrameRun run;
    wxTEST_DIALOG(run = mvgui::RunExtractFrame(root / "notes.zip"),
                  MessageAnswer(mvgui::Utf8("“notes.zip”不是压缩文件，或者格式不受支持。")));
    // Only the input file is left, so no destination folder was made for it.
    EXPECT_EQ(mvgui::Entries(root.Path()), std::vector<std::string>{"notes.zip"});
    EXPECT_TRUE(run.openedFolders.empty());
}

TEST(ExtractFrameFailure, AFileThatIsGoneSaysSoAndCreatesNothing)
{
    mvtest::TempDir root;
    FrameRun run;
    wxTEST_DIALOG(run = mvgui::RunExtractFrame(root / "gone.zip"),
                  MessageAnswer(mvgui::Utf8("找不到文件“gone.zip”。")));
    // The archive never existed, so the root must stay empty, with no folder named after it.
    EXPECT_TRUE(mvgui::Entries(root.Path()).empty());
    EXPECT_TRUE(run.openedFolders.empty());
}

// A file that a format takes for its own but cannot open is damaged.
TEST(ExtractFrameFailure, DamagedHeadersShowTheDamageMessage)
{
    mvtest::TempDir root;
    mvtest::TempDir staging;
    mvgui::MakeSampleTree(staging / "tree");
    mvtest::RunSevenZip({"a", "-t7z", (root / "cut.7z").string(), "tree"}, staging.Path());
    // The headers at the end no longer match their checksum.
    std::string broken = mvtest::ReadFile(root / "cut.7z");
    // XOR with a non-zero constant changes every one of the last 16 bytes.
    for (std::size_t i = broken.size() - 16; i < broken.size(); ++i) {
        broken[i] = static_cast<char>(broken[i] ^ 0x5a);
    }
    mvtest::WriteFile(root / "cut.7z", broken);
    FrameRun run;
    wxTEST_DIALOG(run = mvgui::RunExtractFrame(root / "cut.7z"), MessageAnswer(mvgui::Utf8(kDamaged)));
    EXPECT_EQ(mvgui::Entries(root.Path()), std::vector<std::string>{"cut.7z"});
    EXPECT_TRUE(run.openedFolders.empty());
}

// A file in the way of a folder: the library's write fails part-way.
TEST(ExtractFrameFailure, WriteFailureRemovesTheFolderAndNamesIt)
{
    mvtest::TempDir root;
    const fs::path archive = root / "clash.zip";
    // Entry 'a' is written as a file, then 'a/b' needs 'a' to be a folder, so the write fails
    // after the first entry; the message names root/clash, the folder named after the archive.
    mvtest::MustRun({"python3", "-c",
                    "import sys, zipfile\n"
                    "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                    "    z.writestr('a', 'file first')\n"
                    "    z.writestr('a/b', 'then a file below it')\n",
                    archive.string()});
    const wxString message =
        wxString::Format(mvgui::Utf8("无法解压到文件夹“%s”。"), wxString::FromUTF8((root / "clash").string()));
    FrameRun run;
    wxTEST_DIALOG(run = mvgui::RunExtractFrame(archive), MessageAnswer(message));
    // Only the archive remains, so the partly written clash folder was removed.
    EXPECT_EQ(mvgui::Entries(root.Path()), std::vector<std::string>{"clash.zip"});
    EXPECT_TRUE(run.openedFolders.empty());
}

// Every free-looking name is too long for the file system.
TEST(ExtractFrameFailure, DestinationThatCannotBeCreatedIsNamedAndNothingIsRemoved)
{
    mvtest::TempDir root;
    // The 253-byte stem is taken as a folder and as stem_1 to stem_9 (255 bytes each), so the next
    // candidate, stem_10, is 256 bytes, one over the usual 255-byte name limit, and cannot be
    // created.
    const std::string stem(253, 'a');
    const fs::path archive = root / (stem + ".z");
    mvtest::MustRun({"python3", "-c",
                    "import sys, zipfile\n"
                    "with zipfile.ZipFile(sys.argv[1], 'w') as z: z.writestr('f.txt', 'x')\n",
                    archive.string()});
    // The file inside the taken folder lets the snapshot show that the existing folder kept its
    // contents.
    fs::create_directories(root / stem / "kept");
    for (int n = 1; n <= 9; ++n) {
        mvtest::WriteFile(root / (stem + "_" + std::to_string(n)), "taken");
    }
    const auto before = mvtest::Snapshot(root.Path());
    const wxString message = wxString::Format(mvgui::Utf8("无法创建文件夹“%s”。"),
                                              wxString::FromUTF8((root / (stem + "_10")).string()));
    FrameRun run;
    wxTEST_DIALOG(run = mvgui::RunExtractFrame(archive), MessageAnswer(message));
    // An equal snapshot means nothing was added or removed anywhere under root.
    EXPECT_EQ(mvtest::Snapshot(root.Path()), before);
    EXPECT_TRUE(run.openedFolders.empty());
}

// One way of closing the window; name becomes the suffix of the test's name.
struct CloseCase {
    const char* name;
    bool forced;  // the toolkit closes without a veto, as at shutdown
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const CloseCase& c, std::ostream* out)
{
    *out << c.name;
}

class ExtractFrameClose : public testing::TestWithParam<CloseCase> {};

TEST_P(ExtractFrameClose, ClosingWhileExtractingRemovesTheFolderAndOpensNothing)
{
    mvtest::TempDir root;
    const fs::path archive = root / "many.zip";
    MakeManyFiles(archive, 4000);
    bool closeSent = false;
    bool wasExtracting = false;
    const bool forced = GetParam().forced;
    FrameRun run;
    // The hook acts only once, the first time it runs after many/d00 exists, that is, once files
    // are being written.
    MV_EXPECT_NO_DIALOG(run = mvgui::RunExtractFrame(archive, [&](MvExtractFrame* frame) {
        if (closeSent || !fs::exists(root / "many" / "d00")) {
            return;
        }
        closeSent = true;
        wasExtracting = true;
        // Close(true) closes with no veto, as at shutdown, while the other case sends a wxID_CLOSE
        // button event through the frame's handlers, as a click on its close button would.
        if (forced) {
            frame->Close(true);
        } else {
            wxCommandEvent click(wxEVT_BUTTON, wxID_CLOSE);
            frame->ProcessWindowEvent(click);
        }
    }));
    // Shows that the close really happened mid-run, so the empty result below comes from removal
    // and not from a run that finished untouched.
    EXPECT_TRUE(wasExtracting);
    EXPECT_EQ(mvgui::Entries(root.Path()), std::vector<std::string>{"many.zip"});
    EXPECT_TRUE(run.openedFolders.empty());
}

INSTANTIATE_TEST_SUITE_P(Closes, ExtractFrameClose,
                         testing::Values(CloseCase{"close_button", false}, CloseCase{"forced", true}),
                         [](const testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

TEST(ExtractFrameFailure, ForcedCloseWhileThePasswordDialogIsUpLeavesNothing)
{
    mvtest::TempDir root;
    mvtest::TempDir staging;
    mvgui::MakeSampleTree(staging / "tree");
    const fs::path archive = root / "secret.zip";
    // The archive is encrypted with the password "right", which the answer then gives, so only the
    // forced close accounts for nothing being extracted.
    mvtest::RunSevenZip({"a", "-tzip", "-pright", archive.string(), "tree"}, staging.Path());

    MvExtractFrame* window = nullptr;
    FrameRun run;
    // The frame is taken from the hook so that the answer's action can close it while the password
    // dialog is up.
    wxTEST_DIALOG(run = mvgui::RunExtractFrame(archive, [&](MvExtractFrame* frame) { window = frame; }),
                  PasswordAnswer("right", wxID_OK, [&] { window->Close(true); }));
    EXPECT_TRUE(run.closed);
    EXPECT_EQ(mvgui::Entries(root.Path()), std::vector<std::string>{"secret.zip"});
    EXPECT_TRUE(run.openedFolders.empty());
}

}  // namespace
