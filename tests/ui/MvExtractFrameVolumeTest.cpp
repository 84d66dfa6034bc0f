// The extraction window with volume sets and RAR without the codec module:
// any volume extracts the set into a folder named after the set; a missing
// volume, a volume cut short and an encrypted RAR fail with a message that
// says why, and leave nothing behind.
#include <algorithm>

#include <gtest/gtest.h>

#include "MvGuiTestSupport.h"
#include "desktop/MvDesktop.h"
#include "desktop/MvPreferences.h"
#include "ui/extract/MvExtractFrame.h"

namespace {

using mvgui::FrameRun;
using mvgui::MessageAnswer;
namespace fs = boost::filesystem;

// A 7z set of three volumes (set.7z.001 ...) below root/box, and what 7z x
// extracts from it below root/reference.
fs::path MakeSplitSet(const fs::path& root)
{
    mvtest::WriteFile(root / "src" / "big.bin", std::string(100000, 'x') + std::string(60000, 'y'));
    mvtest::WriteFile(root / "src" / "dir" / "note.txt", "note\n");
    mvtest::RunSevenZip({"a", "-bd", "-y", "-mx0", "-v64k", (root / "box" / "set.7z").string(), "."}, root / "src");
    mvtest::MustRun({"7z", "x", "-y", "-o" + (root / "reference").string(), (root / "box" / "set.7z.001").string()});
    return root / "box";
}

// The files handed to the trash, and whether the trash takes them.
std::vector<std::string> g_trashed;
bool g_trashRefuses = false;

bool RecordTrash(const std::string& path, wxString& reason)
{
    if (g_trashRefuses && fs::path(path).filename() == "set.7z.003") {
        reason = wxString::FromUTF8("设备上没有回收站");
        return false;
    }
    g_trashed.push_back(fs::path(path).filename().string());
    return true;
}

// With "解压成功后将压缩文件移到回收站" on: after a success every volume of the
// set goes to the trash, after a failure none does, and a trash that refuses
// is named while the extracted folder stays.
TEST(ExtractFrameVolumes, TrashAfterASuccessTakesEveryVolumeAndNothingAfterAFailure)
{
    mvtest::TempDir root;
    const fs::path box = MakeSplitSet(root.Path());
    MvExtractFrame::SetTrasher(&RecordTrash);
    MvPreferences::Instance().SetTrashAfterExtract(true);

    g_trashed.clear();
    const FrameRun done = mvgui::RunExtractFrame(box / "set.7z.002");
    EXPECT_TRUE(done.closed);
    std::sort(g_trashed.begin(), g_trashed.end());
    EXPECT_EQ(g_trashed, (std::vector<std::string>{"set.7z.001", "set.7z.002", "set.7z.003"}));
    EXPECT_EQ(mvtest::Snapshot(box / "set"), mvtest::Snapshot(root / "reference"));

    g_trashed.clear();
    fs::remove_all(box / "set");
    g_trashRefuses = true;
    wxTEST_DIALOG(mvgui::RunExtractFrame(box / "set.7z.001"),
                  MessageAnswer(mvgui::Utf8("无法把“set.7z.003”移到回收站：设备上没有回收站")));
    g_trashRefuses = false;
    EXPECT_EQ(mvtest::Snapshot(box / "set"), mvtest::Snapshot(root / "reference"));

    g_trashed.clear();
    fs::remove_all(box / "set");
    fs::resize_file(box / "set.7z.002", 40000);
    wxTEST_DIALOG(mvgui::RunExtractFrame(box / "set.7z.001"),
                  MessageAnswer(mvgui::Utf8("分卷“set.7z.002”不完整，无法解压。")));
    EXPECT_TRUE(g_trashed.empty());

    MvPreferences::Instance().SetTrashAfterExtract(false);
    MvExtractFrame::SetTrasher(&MoveToTrash);
}

TEST(ExtractFrameVolumes, AMiddleVolumeExtractsTheSetIntoAFolderNamedAfterIt)
{
    mvtest::TempDir root;
    const fs::path box = MakeSplitSet(root.Path());
    const FrameRun run = mvgui::RunExtractFrame(box / "set.7z.002");
    EXPECT_TRUE(run.closed);
    EXPECT_EQ(mvgui::Entries(box), (std::vector<std::string>{"set", "set.7z.001", "set.7z.002", "set.7z.003"}));
    EXPECT_EQ(mvtest::Snapshot(box / "set"), mvtest::Snapshot(root / "reference"));
}

TEST(ExtractFrameVolumes, AMissingVolumeIsNamedAndNothingIsLeft)
{
    mvtest::TempDir root;
    const fs::path box = MakeSplitSet(root.Path());
    fs::remove(box / "set.7z.002");
    FrameRun run;
    wxTEST_DIALOG(run = mvgui::RunExtractFrame(box / "set.7z.003"),
                  MessageAnswer(mvgui::Utf8("缺少分卷“set.7z.002”，无法解压。")));
    EXPECT_EQ(mvgui::Entries(box), (std::vector<std::string>{"set.7z.001", "set.7z.003"}));
    EXPECT_TRUE(run.openedFolders.empty());
}

// A download that stopped early: the volume is there but short. The window
// names it, instead of a volume after the last that never existed.
TEST(ExtractFrameVolumes, AVolumeCutShortIsNamedAndNothingIsLeft)
{
    mvtest::TempDir root;
    const fs::path box = MakeSplitSet(root.Path());
    fs::resize_file(box / "set.7z.002", 40000);
    FrameRun run;
    wxTEST_DIALOG(run = mvgui::RunExtractFrame(box / "set.7z.001"),
                  MessageAnswer(mvgui::Utf8("分卷“set.7z.002”不完整，无法解压。")));
    EXPECT_EQ(mvgui::Entries(box), (std::vector<std::string>{"set.7z.001", "set.7z.002", "set.7z.003"}));
    EXPECT_TRUE(run.openedFolders.empty());
}

TEST(ExtractFrameVolumes, AnEncryptedRarSaysItNeedsTheCodecModule)
{
    mvtest::TempDir root;
    fs::copy_file(fs::path(MORVEL_RAR_FIXTURES) / "test_read_format_rar5_encrypted.rar", root / "secret.rar");
    FrameRun run;
    wxTEST_DIALOG(run = mvgui::RunExtractFrame(root / "secret.rar"),
                  MessageAnswer(mvgui::Utf8("这个 RAR 压缩文件已加密，需要 RAR 解码模块才能解压。")));
    EXPECT_EQ(mvgui::Entries(root.Path()), std::vector<std::string>{"secret.rar"});
    EXPECT_TRUE(run.openedFolders.empty());
}

TEST(ExtractFrameVolumes, ARarSetFromAMiddleVolumeGoesThroughLibarchive)
{
    mvtest::TempDir root;
    std::vector<std::string> expected{"set"};
    for (int part = 1; part <= 8; ++part) {
        const std::string name = "set.part0" + std::to_string(part) + ".rar";
        fs::copy_file(fs::path(MORVEL_RAR_FIXTURES) /
                          ("test_read_format_rar5_multiarchive.part0" + std::to_string(part) + ".rar"),
                      root / name);
        expected.push_back(name);
    }
    const FrameRun run = mvgui::RunExtractFrame(root / "set.part05.rar");
    EXPECT_TRUE(run.closed);
    EXPECT_EQ(mvgui::Entries(root.Path()), expected);
    const fs::path bin = root / "set" / "home" / "antek" / "temp" / "build" / "unrar5" / "libarchive" / "bin";
    EXPECT_EQ(fs::file_size(bin / "bsdcat_test"), 144608u);
    EXPECT_EQ(fs::file_size(bin / "bsdtar_test"), 365672u);
}

}  // namespace
