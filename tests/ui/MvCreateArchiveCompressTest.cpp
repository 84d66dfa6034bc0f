// The Compress command of the create-archive window, driven as a user does:
// the button pressed, the questions answered, the progress dialog watched and
// closed, and the archives read back by independent readers.
#include <atomic>
#include <fstream>
#include <thread>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <sys/mount.h>
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include "MvCreateArchiveTestSupport.h"
#include "desktop/MvPathText.h"
#include "desktop/MvPreferences.h"
#include "ui/MvWorkerThread.h"
#include "ui/create/MvCompressProgressDialog.h"

namespace {

namespace fs = boost::filesystem;
using mvgui::FromUtf8;
using mvgui::QuestionAnswer;
using mvgui::ToUtf8;
using Frame = MvCreateArchiveFrame;

// Paths the window asked the desktop to reveal.
std::vector<std::string> g_revealed;

// SetUp installs this as the frame's revealer, so each path the window would show in a file
// manager is appended to g_revealed. SetUp also empties the vector, so each test sees only its own
// reveals.
void RecordReveal(const wxString& path)
{
    g_revealed.push_back(ToUtf8(path));
}

// Runs an action on the worker once the sources are listed and before the
// library reads them (a source taken away), or refuses to start the worker.
class StartingFrame : public MvCreateArchiveFrame {
public:
    // Set by a test that needs to act after the sources are listed. An empty function leaves
    // ItemsListed doing only what the base class does.
    std::function<void()> afterListing;
    // When true, StartWorker reports failure without calling the base class, so no worker runs and
    // the window's path for a thread that could not start is taken.
    bool refuseStart = false;

protected:
    bool StartWorker(MvWorkerThread& worker) override
    {
        // Returning false before the base call means the worker object is never started at all.
        return refuseStart ? false : MvCreateArchiveFrame::StartWorker(worker);
    }
    // afterListing runs before the base call, so any change it makes to the sources is already on
    // disk when the base class carries the session on.
    void ItemsListed(MvCompressSession& session) override
    {
        if (afterListing) {
            afterListing();
        }
        MvCreateArchiveFrame::ItemsListed(session);
    }
};

// Expects the compression's error message: the result code as its first line
// ("压缩错误（" eight lower-case hexadecimal digits "）"), and every mention
// somewhere in the line after it.
class FailureAnswer : public wxExpectModalBase<wxMessageDialog, FailureAnswer> {
public:
    // The mentions are moved in. Each one only has to appear somewhere in the message.
    explicit FailureAnswer(std::vector<std::string> mentions) : m_mentions(std::move(mentions)) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        // The message is converted to UTF-8 once, so the regular expression and the find calls
        // work on bytes.
        const std::string message = ToUtf8(dialog->GetMessage());
        EXPECT_EQ(ToUtf8(dialog->GetTitle()), "Morvel");
        // Only the text before the first newline must match the pattern. If there is no newline,
        // find yields npos and substr takes the whole message, and the next check then fails on
        // its own.
        EXPECT_TRUE(std::regex_match(message.substr(0, message.find('\n')), std::regex("压缩错误（[0-9a-f]{8}）")))
            << message;
        EXPECT_NE(message.find('\n'), std::string::npos) << "no second line: " << message;
        // find searches the whole message, so a mention found on the first line also passes.
        for (const std::string& mention : m_mentions) {
            EXPECT_NE(message.find(mention), std::string::npos) << mention << " not in: " << message;
        }
        // wxID_OK dismisses the error as if the user had confirmed it.
        return wxID_OK;
    }

private:
    std::vector<std::string> m_mentions;
};

// Builds the expected overwrite question for the given path, titled Morvel. The answer is the
// button id handed back: in these tests wxID_YES overwrites and wxID_NO leaves the old file in
// place.
QuestionAnswer ExistsQuestion(const fs::path& archive, int answer)
{
    return QuestionAnswer(FromUtf8("文件“" + archive.string() + "”已经存在，是否覆盖？"), "Morvel", answer);
}

// What the window showed of one compression.
struct Watch {
    // Counted by the fixture's progress handler, once per progress event the window receives.
    std::uint64_t progressHandled = 0;
    // The frame's own count of the progress events it posted, read when the end event arrives.
    // Equal counts mean no event was lost and none came after the end.
    std::uint64_t progressPosted = 0;
    bool endSeen = false;
    // True when the progress dialog was still modal as the end event arrived.
    bool dialogOpenAtEnd = false;
    // Both values stay -1 if no dialog existed at the end.
    int valueAtEnd = -1;
    int gaugeAtEnd = -1;
    wxString titleAtEnd;
};

// A thin wrapper so the tests can call Entries without a namespace.
std::vector<std::string> Entries(const fs::path& folder)
{
    return mvgui::Entries(folder);
}

// Drives one create-archive frame per test. m_in holds the sources and m_out receives the
// archives.
class CompressFromWindow : public testing::Test {
protected:
    void SetUp() override
    {
        // The vector is cleared and the revealer installed before any frame exists, so no earlier
        // test's reveals are counted.
        g_revealed.clear();
        Frame::SetRevealer(&RecordReveal);
        // The reveal preference is saved here because tests change it, and TearDown puts it back
        // whatever the test did.
        m_reveal = MvPreferences::Instance().GetCompressRevealFinder();
    }

    void TearDown() override
    {
        MvPreferences::Instance().SetCompressRevealFinder(m_reveal);
        // The forced-close test sets m_frame to nullptr once the frame is gone, so nothing is
        // destroyed twice.
        if (m_frame != nullptr) {
            mvgui::DestroyFrame(m_frame);
        }
    }

    // T lets a test open a subclass such as StartingFrame or SlowedFrame. Format 0 gives zip and 1
    // gives 7z, as the instantiations below use them.
    template <class T = Frame>
    T* Open(int format = 0)
    {
        // The preferences scope points the output folder at m_out and is made before the frame is
        // built. The default destination checked after Add therefore lies in m_out.
        m_scope = std::make_unique<mvgui::PreferencesScope>(m_out.Path().string(), format);
        auto* frame = new T;
        // Kept so TearDown can destroy the frame and the helpers can reach it.
        m_frame = frame;
        frame->Show();
        return frame;
    }

    void Add(const std::vector<fs::path>& paths)
    {
        wxArrayString list;
        for (const fs::path& path : paths) {
            // Each path goes through UTF-8, the way a dropped or chosen file arrives as text.
            list.push_back(FromUtf8(path.string()));
        }
        // All paths are added in one call. The check fails if adding raises any dialog.
        MV_EXPECT_NO_DIALOG(m_frame->AddPaths(list));
    }

    // ChangeValue sets the field without sending a text-change event, so only the text differs
    // from what the window chose.
    void SetField(const fs::path& path) { m_frame->PathText()->ChangeValue(FromUtf8(path.string())); }

    // Presses Compress through the button's own event; onProgress runs on the
    // first progress event the window handles (with the dialog shown).
    Watch Press(const std::function<void(MvCompressProgressDialog*)>& onProgress = {})
    {
        Watch watch;
        bool acted = false;
        // Counts each progress event and then Skips it, so the window still handles the event
        // itself after the count.
        auto progress = [&](wxThreadEvent& event) {
            ++watch.progressHandled;
            EXPECT_FALSE(watch.endSeen) << "progress after the end";
            // onProgress runs at most once, guarded by acted, and only once the dialog exists.
            // Progress events that come before the dialog is shown are only counted.
            if (onProgress && !acted && m_frame->ProgressDialog() != nullptr) {
                acted = true;
                onProgress(m_frame->ProgressDialog());
            }
            event.Skip();
        };
        // Takes a snapshot of the dialog as the end event arrives, before the window's own end
        // handling runs after Skip.
        auto end = [&](wxThreadEvent& event) {
            watch.endSeen = true;
            // Read only at the end, so the count covers every progress event the worker posted.
            watch.progressPosted = m_frame->PostedProgressEvents();
            MvCompressProgressDialog* dialog = m_frame->ProgressDialog();
            if (dialog != nullptr) {
                watch.dialogOpenAtEnd = dialog->IsModal();
                // The gauge's own update waits in the dialog's queue.
                wxTheApp->ProcessPendingEvents();
                watch.valueAtEnd = dialog->GetValue();
                watch.gaugeAtEnd = dialog->Gauge()->GetValue();
                watch.titleAtEnd = dialog->GetTitle();
            }
            event.Skip();
        };
        m_frame->Bind(wxEVT_THREAD, progress, Frame::ID_COMPRESS_PROGRESS);
        m_frame->Bind(wxEVT_THREAD, end, Frame::ID_COMPRESS_END);
        wxButton* button = m_frame->CompressButton();
        // A real button event is built with the button as its object, so the window's Compress
        // handler runs just as it would on a click.
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        // ProcessEvent returns only after the whole run has ended and its dialog is gone, as the
        // checks below require.
        button->GetEventHandler()->ProcessEvent(event);
        // The lambdas capture this call's locals by reference, so they must be unbound before
        // Press returns.
        m_frame->Unbind(wxEVT_THREAD, progress, Frame::ID_COMPRESS_PROGRESS);
        m_frame->Unbind(wxEVT_THREAD, end, Frame::ID_COMPRESS_END);
        // After any outcome, the window must hold neither a progress dialog nor a compression
        // session.
        EXPECT_EQ(m_frame->ProgressDialog(), nullptr);
        EXPECT_EQ(m_frame->CompressSession(), nullptr);
        return watch;
    }

    // Only the Compress button and the Select All menu item are checked. Both are needed for
    // another run from a non-empty list.
    bool CommandsEnabled() const
    {
        wxMenuBar* bar = m_frame->GetMenuBar();
        return m_frame->CompressButton()->IsEnabled() && bar->IsEnabled(Frame::ID_SELECT_ALL);
    }
    // Every command checked must be off, as after a successful run has emptied the list.
    bool CommandsDisabled() const
    {
        wxMenuBar* bar = m_frame->GetMenuBar();
        return !m_frame->CompressButton()->IsEnabled() &&
               !m_frame->GetToolBar()->GetToolEnabled(Frame::ID_REMOVE_SELECTED) &&
               !bar->IsEnabled(Frame::ID_REMOVE_SELECTED) && !bar->IsEnabled(Frame::ID_SELECT_ALL);
    }

    // Beside any archive in m_out, only what the test put there.
    void ExpectNoTemporaryFiles()
    {
        // Any name in m_out that contains ".part" counts as a leftover temporary file.
        for (const std::string& name : Entries(m_out.Path())) {
            EXPECT_EQ(name.find(".part"), std::string::npos) << name;
        }
    }

    // The destination folder given to the preferences scope by Open.
    mvtest::TempDir m_out;
    mvtest::TempDir m_in;
    std::unique_ptr<mvgui::PreferencesScope> m_scope;
    Frame* m_frame = nullptr;
    // The reveal preference as it was before the test.
    bool m_reveal = false;
};

// A tree with nested and hidden files, Chinese and emoji names and an empty folder.
fs::path MakeTree(const fs::path& root)
{
    // Covers hidden files, a hidden folder, Chinese and emoji names, and an empty folder, which
    // must survive as an entry of its own.
    const fs::path top = root / "资料";
    mvtest::WriteFile(top / "readme.txt", "hello\n");
    mvtest::WriteFile(top / ".hidden", "secret\n");
    // The length 4 is given explicitly because the content starts with a NUL byte. It also holds a
    // 0xFF byte.
    mvtest::WriteFile(top / "docs" / ".config" / "deep.bin", std::string("\x00\x01\x02\xff", 4));
    // 70000 bytes, which is larger than the other files in the tree.
    mvtest::WriteFile(top / "docs" / "报告.txt", std::string(70000, 'r'));
    mvtest::WriteFile(top / "😀 smile" / "face 🎉.txt", "emoji\n");
    fs::create_directories(top / "空文件夹");
    return top;
}

// Names and whether the UTF-8 flag (bit 11) is set, as Python's zipfile reads them.
std::map<std::string, int> ZipNames(const fs::path& archive)
{
    // The names are written as UTF-8 bytes to the raw stdout buffer, so they come through whatever
    // encoding Python's stdout has.
    const mvtest::CommandResult listed = mvtest::RunPython(
        "import sys, zipfile\n"
        "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
        "    sys.stdout.buffer.write(('%d %s\\n' % ((i.flag_bits >> 11) & 1, i.filename)).encode())\n",
        {archive.string()});
    EXPECT_EQ(listed.exitCode, 0) << listed.output;
    std::map<std::string, int> names;
    std::istringstream lines(listed.output);
    std::string line;
    while (std::getline(lines, line)) {
        // line[0] is the flag digit and substr(2) skips the digit and the space. For example, "1
        // 资料/readme.txt" gives names["资料/readme.txt"] = 1.
        names[line.substr(2)] = line[0] - '0';
    }
    return names;
}

// The format index passed to Open, the extension expected on the default archive name, and the
// reveal preference to set.
struct FormatCase {
    int format;
    const char* extension;
    bool reveal;
};

class CompressTree : public CompressFromWindow, public testing::WithParamInterface<FormatCase> {};

TEST_P(CompressTree, ArchiveHoldsTheTreeAndTheWindowIsReadyForTheNext)
{
    const FormatCase c = GetParam();
    // Set before the run, so the reveal after success follows this case's value.
    MvPreferences::Instance().SetCompressRevealFinder(c.reveal);
    const fs::path top = MakeTree(m_in.Path());
    Open(c.format);
    Add({top});
    // The default archive name in m_out, with the case's extension.
    const fs::path archive = m_out / (std::string("新建压缩文件.") + c.extension);
    ASSERT_EQ(ToUtf8(m_frame->PathText()->GetValue()), archive.string());

    Watch watch;
    MV_EXPECT_NO_DIALOG(watch = Press());

    ASSERT_TRUE(fs::exists(archive));
    // 7-Zip is an independent reader. The snapshot comparison includes the hidden files and the
    // empty folder.
    const mvtest::CommandResult extracted = mvtest::SevenZipExtract(archive, m_out / "x");
    ASSERT_EQ(extracted.exitCode, 0) << extracted.output;
    EXPECT_EQ(mvtest::Snapshot(m_out / "x" / "资料"), mvtest::Snapshot(top));
    // Only zip archives are checked for the UTF-8 name flag. A folder entry ends in a slash, as
    // for the empty folder.
    if (c.format == 0) {
        const std::map<std::string, int> names = ZipNames(archive);
        EXPECT_EQ(names.at("资料/😀 smile/face 🎉.txt"), 1);
        EXPECT_EQ(names.at("资料/docs/.config/deep.bin"), 1);
        EXPECT_EQ(names.count("资料/空文件夹/"), 1u);
    }

    // The window is ready for the next archive.
    EXPECT_EQ(m_frame->Model()->GetRowCount(), 0u);
    // A successful run empties the list, so every list command turns off.
    EXPECT_TRUE(CommandsDisabled());
    // The next default name carries a 0 suffix, since the first name is now taken.
    EXPECT_EQ(ToUtf8(m_frame->PathText()->GetValue()),
              (m_out / (std::string("新建压缩文件0.") + c.extension)).string());
    // The archive is revealed exactly once when the preference is on, and never when it is off.
    EXPECT_EQ(g_revealed, c.reveal ? std::vector<std::string>{archive.string()} : std::vector<std::string>{});

    // Every progress event came before the end, the last one showing 100.
    EXPECT_TRUE(watch.endSeen);
    EXPECT_GT(watch.progressHandled, 0u);
    // Equal counts mean every posted progress event was handled before the end.
    EXPECT_EQ(watch.progressHandled, watch.progressPosted);
    EXPECT_TRUE(watch.dialogOpenAtEnd);
    EXPECT_EQ(watch.valueAtEnd, 100);
    EXPECT_EQ(watch.gaugeAtEnd, 100);
    // The title names only the archive's file name, not its folder.
    EXPECT_EQ(ToUtf8(watch.titleAtEnd), "正在压缩“" + archive.filename().string() + "”");
    ExpectNoTemporaryFiles();
}

// Test names join the extension with "Revealed" when the case reveals: zipRevealed and 7z.
INSTANTIATE_TEST_SUITE_P(Formats, CompressTree,
                         testing::Values(FormatCase{0, "zip", true}, FormatCase{1, "7z", false}),
                         [](const testing::TestParamInfo<FormatCase>& info) {
                             return std::string(info.param.extension) + (info.param.reveal ? "Revealed" : "");
                         });

// The library reports progress many times per percent; only a new whole
// percentage reaches the window, and the last one still reads 100.
TEST_F(CompressFromWindow, ThousandsOfProgressCallsReachTheWindowOncePerPercent)
{
    // 2000 small files of 100 to 149 bytes (100 + i % 50), so the library calls back far more
    // often than there are percentages.
    for (int i = 0; i < 2000; ++i) {
        mvtest::WriteFile(m_in / "many" / ("f" + std::to_string(i) + ".txt"), std::string(100 + i % 50, 'x'));
    }
    Open();
    Add({m_in / "many"});
    Watch watch;
    MV_EXPECT_NO_DIALOG(watch = Press());
    EXPECT_TRUE(watch.endSeen);
    EXPECT_GT(watch.progressPosted, 1u);
    // At most one event per whole percentage from 0 to 100, which makes 101.
    EXPECT_LE(watch.progressPosted, 101u);
    EXPECT_EQ(watch.progressHandled, watch.progressPosted);
    EXPECT_EQ(watch.valueAtEnd, 100);
    EXPECT_EQ(watch.gaugeAtEnd, 100);
}

TEST_F(CompressFromWindow, ProgressIsTruncatedNotRounded)
{
    // A one-byte source is enough, because every progress value is rewritten anyway.
    mvtest::WriteFile(m_in / "a.txt", "a");
    Open();
    Add({m_in / "a.txt"});
    // Every percentage the worker posted now reads 99.9.
    auto rewrite = [](wxThreadEvent& event) {
        // Every progress payload becomes 99.9 before the window reads it, and Skip passes the
        // event on. The dialog then shows 99, not 100, which shows truncation.
        event.SetPayload(99.9);
        event.Skip();
    };
    m_frame->Bind(wxEVT_THREAD, rewrite, Frame::ID_COMPRESS_PROGRESS);
    Watch watch;
    MV_EXPECT_NO_DIALOG(watch = Press());
    EXPECT_EQ(watch.valueAtEnd, 99);
    EXPECT_EQ(watch.gaugeAtEnd, 99);
}

TEST_F(CompressFromWindow, ExtensionFollowsTheFormatAndTheQuestionNamesTheRealArchive)
{
    mvtest::WriteFile(m_in / "a.txt", "new");
    mvtest::WriteFile(m_out / "a.zip", "old archive");
    Open();
    Add({m_in / "a.txt"});
    // The field names a .rar file while the format is zip. The window writes a.zip, and the
    // question names a.zip.
    SetField(m_out / "a.rar");
    {
        // With wxID_NO, the old a.zip stays and no a.rar is created.
        wxTEST_DIALOG(Press(), ExistsQuestion(m_out / "a.zip", wxID_NO));
    }
    // 取消: nothing changed.
    EXPECT_EQ(mvtest::ReadFile(m_out / "a.zip"), "old archive");
    EXPECT_FALSE(fs::exists(m_out / "a.rar"));
    // The list stays filled and the commands stay enabled, so the user can press Compress again.
    EXPECT_EQ(m_frame->Model()->GetRowCount(), 1u);
    EXPECT_TRUE(CommandsEnabled());
    ExpectNoTemporaryFiles();

    // 覆盖: replaced by the new archive.
    {
        // The second press answers yes, and the new archive replaces the old content.
        wxTEST_DIALOG(Press(), ExistsQuestion(m_out / "a.zip", wxID_YES));
    }
    const mvtest::CommandResult extracted = mvtest::SevenZipExtract(m_out / "a.zip", m_out / "x");
    ASSERT_EQ(extracted.exitCode, 0) << extracted.output;
    EXPECT_EQ(mvtest::ReadFile(m_out / "x" / "a.txt"), "new");
}

// The field hands a path back to the session through the toolkit's file-name
// conversion only: a folder whose name is not UTF-8 is written into as it is.
TEST_F(CompressFromWindow, DestinationFolderThatIsNotUtf8KeepsItsBytes)
{
    mvtest::WriteFile(m_in / "a.txt", "a");
    const fs::path folder = m_out / "dir_\xfe";
    fs::create_directories(folder);
    Open();
    Add({m_in / "a.txt"});
    // FromFileSystemBytes turns the raw bytes, including 0xFE, into field text. The run must write
    // into that very folder.
    m_frame->PathText()->ChangeValue(MvPathText::FromFileSystemBytes((folder / "x.zip").string()));
    MV_EXPECT_NO_DIALOG(Press());
    // The only entry in the folder with the 0xFE name is the new archive.
    EXPECT_EQ(Entries(folder), std::vector<std::string>{"x.zip"});
    EXPECT_EQ(ZipNames(folder / "x.zip").count("a.txt"), 1u);
    EXPECT_EQ(m_frame->Model()->GetRowCount(), 0u);
}

TEST_F(CompressFromWindow, BrowsedZipxNameWritesZip)
{
    mvtest::WriteFile(m_in / "a.txt", "a");
    // Opened with format 1 (7z). Choosing a .ZIPX name switches the format to zip, and the archive
    // is written as x.zip in lower case.
    Open(1);
    Add({m_in / "a.txt"});
    m_frame->ApplyChosenDestination(FromUtf8((m_out / "x.ZIPX").string()));
    EXPECT_EQ(m_frame->GetFormat(), MvCompressFormat::Zip);
    MV_EXPECT_NO_DIALOG(Press());
    EXPECT_TRUE(fs::exists(m_out / "x.zip"));
    EXPECT_FALSE(fs::exists(m_out / "x.ZIPX"));
    EXPECT_EQ(ZipNames(m_out / "x.zip").count("a.txt"), 1u);
}

// name is the test's name, answer is the button returned for the duplicate question, and content
// says which source is expected in the archive.
struct DuplicateCase {
    const char* name;
    int answer;
    const char* content;  // of a.txt in the archive; nullptr: no archive
};

class CompressDuplicates : public CompressFromWindow, public testing::WithParamInterface<DuplicateCase> {};

TEST_P(CompressDuplicates, AskedOnceWithBothPaths)
{
    const DuplicateCase c = GetParam();
    // The two names differ only in ASCII case, and the question treats them as one name in the
    // archive.
    mvtest::WriteFile(m_in / "d" / "a.txt", "lower");
    mvtest::WriteFile(m_in / "d" / "A.TXT", "upper");
    Open();
    Add({m_in / "d"});
    // The walk meets the names in an order of its own; the question says which.
    wxString message;
    // OnInvoked is const, so the captured message is written through a reference member into the
    // test's local variable.
    class Capture : public wxExpectModalBase<wxMessageDialog, Capture> {
    public:
        Capture(wxString& message, int answer) : m_message(message), m_answer(answer) {}

    protected:
        int OnInvoked(wxMessageDialog* dialog) const override
        {
            m_message = dialog->GetMessage();
            EXPECT_EQ(ToUtf8(dialog->GetTitle()), "重复文件");
            return m_answer;
        }

    private:
        wxString& m_message;
        int m_answer;
    };
    {
        wxTEST_DIALOG(Press(), Capture(message, c.answer));
    }
    const std::string text = ToUtf8(message);
    const std::string lower = (m_in / "d" / "a.txt").string();
    const std::string upper = (m_in / "d" / "A.TXT").string();
    // Whichever path the question lists as 文件 1 decides which content "first" stands for.
    const bool lowerFirst = text.find("文件 1：" + lower) != std::string::npos;
    const std::string head = "压缩文件中将有两项同名“d/";
    // The message must be exact in one of the two orders, with the folder name and the first-named
    // file's name in its head.
    EXPECT_TRUE(text == head + "a.txt”：\n文件 1：" + lower + "\n文件 2：" + upper ||
                text == head + "A.TXT”：\n文件 1：" + upper + "\n文件 2：" + lower)
        << text;
    const fs::path archive = m_out / "新建压缩文件.zip";
    // Cancelling writes no archive and keeps the list, without leftovers.
    if (c.content == nullptr) {
        EXPECT_FALSE(fs::exists(archive));
        EXPECT_EQ(m_frame->Model()->GetRowCount(), 1u);
        ExpectNoTemporaryFiles();
        return;
    }
    // 使用文件 1 keeps the file named first, 使用文件 2 the other.
    const std::string first = lowerFirst ? "lower" : "upper";
    const std::string second = lowerFirst ? "upper" : "lower";
    const mvtest::CommandResult extracted = mvtest::SevenZipExtract(archive, m_out / "x");
    ASSERT_EQ(extracted.exitCode, 0) << extracted.output;
    const auto tree = mvtest::Snapshot(m_out / "x" / "d");
    // Only one of the two same-named files is written.
    ASSERT_EQ(tree.size(), 1u);
    // The extracted file's content shows which source was kept.
    EXPECT_EQ(tree.begin()->second, std::string(c.content) == "first" ? first : second);
}

INSTANTIATE_TEST_SUITE_P(Answers, CompressDuplicates,
                         testing::Values(DuplicateCase{"UseFile1", wxID_YES, "first"},
                                         DuplicateCase{"UseFile2", wxID_NO, "second"},
                                         DuplicateCase{"Cancel", wxID_CANCEL, nullptr}),
                         [](const testing::TestParamInfo<DuplicateCase>& info) { return info.param.name; });

// The window is closed for good while the worker waits for the answer to a
// duplicate question: the question is refused, as a password question is
// in the extraction window, the run stops and nothing is written.
TEST_F(CompressFromWindow, ForcedCloseWhileADuplicateQuestionWaitsRefusesIt)
{
    mvtest::WriteFile(m_in / "d" / "a.txt", "lower");
    mvtest::WriteFile(m_in / "d" / "A.TXT", "upper");
    Open();
    Add({m_in / "d"});
    bool asked = false;
    // Ahead of the window's own handler: the window goes instead of asking.
    auto closeInstead = [&](wxThreadEvent& /*event*/) {
        asked = true;
        // Close(true) forces the window shut while the worker is still waiting for an answer.
        m_frame->Close(true);
    };
    m_frame->Bind(wxEVT_THREAD, closeInstead, Frame::ID_DUPLICATE_QUESTION);
    MV_EXPECT_NO_DIALOG(Press());
    EXPECT_TRUE(asked);
    // Waits up to 10 seconds for the frame to be destroyed. m_frame is then cleared so TearDown
    // does not destroy it again.
    EXPECT_TRUE(mvgui::RunEventsUntil([this] { return !mvgui::IsAlive(m_frame); }, std::chrono::seconds(10)));
    m_frame = nullptr;
    // The refused question stops the run before anything is written, not even a temporary file.
    EXPECT_TRUE(Entries(m_out.Path()).empty());
}

enum class CancelBy { CloseButton, TitleBarBox, Escape };

class CompressCancel : public CompressFromWindow, public testing::WithParamInterface<CancelBy> {};

TEST_P(CompressCancel, StopsAtTheNextProgressCallAndLeavesTheOldArchive)
{
    // Enough data that the library calls back many times after the first call.
    mvtest::MustRun({"sh", "-c", "head -c 48000000 /dev/urandom > '" + (m_in / "big.bin").string() + "'"});
    // An older archive at the destination, which the overwrite question is then asked about.
    mvtest::WriteFile(m_out / "a.zip", "old archive");
    Open();
    Add({m_in / "big.bin"});
    SetField(m_out / "a.zip");
    bool openAfterRequest = false;
    const CancelBy by = GetParam();
    Watch watch;
    {
        // The first progress event the window handles, with its dialog shown, sends the cancel
        // request in one of three ways.
        wxTEST_DIALOG(watch = Press([&](MvCompressProgressDialog* dialog) {
                          if (by == CancelBy::CloseButton) {
                              // A wxID_CLOSE button event, processed by the dialog's own handler.
                              wxCommandEvent click(wxEVT_BUTTON, wxID_CLOSE);
                              click.SetEventObject(dialog);
                              dialog->GetEventHandler()->ProcessEvent(click);
                          } else if (by == CancelBy::Escape) {
                              // Escape is pressed with the gauge focused, so the key has to reach
                              // the dialog from a child control.
                              mvgui::PressEscape(*dialog->Panel()->Gauge());
                          } else {
                              // Close(false) can be vetoed, as a close from the title bar can.
                              dialog->Close(false);
                          }
                          // The dialog must stay open after the request and close only when the
                          // worker has stopped.
                          openAfterRequest = dialog->IsModal() && dialog->IsShown();
                      }),
                      ExistsQuestion(m_out / "a.zip", wxID_YES));
    }
    EXPECT_TRUE(openAfterRequest);
    EXPECT_TRUE(watch.dialogOpenAtEnd);
    EXPECT_EQ(mvtest::ReadFile(m_out / "a.zip"), "old archive");
    EXPECT_EQ(Entries(m_out.Path()), std::vector<std::string>{"a.zip"});
    EXPECT_EQ(m_frame->Model()->GetRowCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Ways, CompressCancel,
                         testing::Values(CancelBy::CloseButton, CancelBy::TitleBarBox, CancelBy::Escape),
                         [](const testing::TestParamInfo<CancelBy>& info) {
                             switch (info.param) {
                             case CancelBy::CloseButton:
                                 return "CloseButton";
                             case CancelBy::TitleBarBox:
                                 return "TitleBarBox";
                             default:
                                 return "Escape";
                             }
                         });

// The library's progress held back on the worker, so that the run lasts
// long enough for its speed and time left to be told.
class SlowedFrame : public MvCreateArchiveFrame {
protected:
    // Waits 40 ms on each progress callback before the base handling, which stretches the run.
    void ProgressChanged(MvCompressSession& session) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        MvCreateArchiveFrame::ProgressChanged(session);
    }
};

TEST_F(CompressFromWindow, ProgressTellsTheItemTheSpeedAndTheTimeLeft)
{
    mvtest::MustRun({"sh", "-c", "head -c 48000000 /dev/urandom > '" + (m_in / "big.bin").string() + "'"});
    // The slowed frame gives the dialog time to measure the speed and estimate the time left.
    Open<SlowedFrame>();
    Add({m_in / "big.bin"});
    SetField(m_out / "a.zip");
    std::string title;
    std::string item;
    std::string status;
    int gauge = -1;
    bool tooltip = false;
    MV_EXPECT_NO_DIALOG(Press([&](MvCompressProgressDialog* dialog) {
        title = ToUtf8(dialog->GetTitle());
        // The Cancel button's tooltip text is read while the dialog is open.
        tooltip = ToUtf8(dialog->Panel()->CancelButton()->GetToolTipText()) == "取消";
        // Until the time left can be told, then the dialog is read and the run cancelled.
        mvgui::RunEventsUntil(
            [&] {
                status = ToUtf8(dialog->StatusLabel()->GetLabel());
                return status.find("剩余约") != std::string::npos;
            },
            std::chrono::seconds(30));
        item = ToUtf8(dialog->ItemLabel()->GetLabel());
        gauge = dialog->Gauge()->GetValue();
        // Escape ends the run once the dialog has been read.
        mvgui::PressEscape(*dialog);
    }));
    EXPECT_EQ(title, "正在压缩“a.zip”");
    EXPECT_TRUE(tooltip);
    EXPECT_EQ(item, "big.bin");
    // The status line must show the gauge's percentage, then a speed in kB/s, MB/s or GB/s with a
    // space or a UTF-8 no-break space before the unit, then the time left in seconds, minutes with
    // optional seconds, or hours with optional minutes.
    EXPECT_TRUE(std::regex_match(status, std::regex(std::to_string(gauge) + "%  ·  [0-9.]+(?: |\xc2\xa0)[kMG]B/s  ·  "
                                                    "剩余约 [0-9]+ (秒|分( [0-9]+ 秒)?|小时( [0-9]+ 分)?)")))
        << status;
    // Cancelled: nothing written.
    EXPECT_TRUE(Entries(m_out.Path()).empty());
    EXPECT_EQ(m_frame->Model()->GetRowCount(), 1u);
}

TEST_F(CompressFromWindow, SourceGoneDuringTheRunIsNamedAndTheOldArchiveKept)
{
    mvtest::WriteFile(m_in / "d" / "keep.txt", "keep");
    mvtest::WriteFile(m_in / "d" / "gone.txt", "gone");
    mvtest::WriteFile(m_out / "a.7z", "old archive");
    // Opened with format 1 (7z), using the frame that can act after listing.
    auto* frame = Open<StartingFrame>(1);
    Add({m_in / "d"});
    SetField(m_out / "a.7z");
    // gone.txt is listed first and then removed, so only the library's read of it fails.
    frame->afterListing = [this] { fs::remove(m_in / "d" / "gone.txt"); };
    {
        // Two dialogs come in order: the overwrite question, answered yes, then the error naming
        // the missing source.
        wxTEST_DIALOG(Press(), ExistsQuestion(m_out / "a.7z", wxID_YES),
                      FailureAnswer({"无法读取源文件", (m_in / "d" / "gone.txt").string(),
                                                            "文件已不存在"}));
    }
    EXPECT_EQ(mvtest::ReadFile(m_out / "a.7z"), "old archive");
    EXPECT_EQ(Entries(m_out.Path()), std::vector<std::string>{"a.7z"});
    EXPECT_EQ(m_frame->Model()->GetRowCount(), 1u);
    // After a failure the list and its commands remain for another attempt.
    EXPECT_TRUE(CommandsEnabled());
}

TEST_F(CompressFromWindow, ReadOnlyDestinationFolderIsSaid)
{
    const fs::path readOnly = m_out / "ro";
    fs::create_directories(readOnly);
    // Mounting needs privileges. Where it fails, the test is skipped, not failed.
    if (::mount("tmpfs", readOnly.c_str(), "tmpfs", MS_RDONLY, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a read-only tmpfs here";
    }
    mvtest::WriteFile(m_in / "a.txt", "a");
    Open();
    Add({m_in / "a.txt"});
    SetField(readOnly / "a.zip");
    {
        wxTEST_DIALOG(Press(), FailureAnswer({"无法写入目标文件夹", readOnly.string(),
                                                                     "只读"}));
    }
    ::umount(readOnly.c_str());
    EXPECT_TRUE(Entries(readOnly).empty());
    EXPECT_EQ(m_frame->Model()->GetRowCount(), 1u);
}

TEST_F(CompressFromWindow, UnreadableChosenFolderIsNamedAndNothingWritten)
{
    mvtest::WriteFile(m_in / "a.txt", "a");
    Open();
    Add({m_in / "a.txt"});
    // Gone between adding and pressing Compress.
    fs::remove(m_in / "a.txt");
    {
        // The refusal must name the missing path and the reason.
        wxTEST_DIALOG(Press(), mvgui::RefusalAnswer({FromUtf8((m_in / "a.txt").string()), FromUtf8("无法读取")}));
    }
    EXPECT_TRUE(Entries(m_out.Path()).empty());
    EXPECT_EQ(m_frame->Model()->GetRowCount(), 1u);
}

TEST_F(CompressFromWindow, DestinationThatCannotBeExaminedIsSaid)
{
    // A name longer than the file system allows cannot be tested for existence.
    mvtest::WriteFile(m_in / "a.txt", "a");
    Open();
    Add({m_in / "a.txt"});
    // The file name is 304 bytes long.
    SetField(m_out / (std::string(300, 'n') + ".zip"));
    {
        wxTEST_DIALOG(Press(), mvgui::RefusalAnswer({FromUtf8("无法确定文件"), FromUtf8("路径太长")}));
    }
    EXPECT_TRUE(Entries(m_out.Path()).empty());
    EXPECT_EQ(m_frame->Model()->GetRowCount(), 1u);
}

TEST_F(CompressFromWindow, WorkerThatCannotStartIsSaidAndNothingWritten)
{
    mvtest::WriteFile(m_in / "a.txt", "a");
    auto* frame = Open<StartingFrame>();
    // Set after Open, before Compress is pressed.
    frame->refuseStart = true;
    Add({m_in / "a.txt"});
    {
        wxTEST_DIALOG(Press(), mvgui::RefusalAnswer({FromUtf8("无法启动压缩线程")}));
    }
    EXPECT_TRUE(Entries(m_out.Path()).empty());
    EXPECT_EQ(m_frame->Model()->GetRowCount(), 1u);
    // A worker that never started leaves the list and the commands usable.
    EXPECT_TRUE(CommandsEnabled());
}

}  // namespace
