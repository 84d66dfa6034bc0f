// One extraction session from an archive's path to a finished folder, without
// any window: archives made by 7z, tar and Python's zipfile during the run, the
// result compared with `7z x`, passwords answered by a scripted user on the
// session's thread or later from another one, cancels, and failures that must
// leave nothing behind.
#include <cerrno>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "MvArchiveTestSupport.h"
#include "archive/MvExtractSession.h"
#include "archive/MvExtractSessionDelegate.h"
#include "engine/MvResultCode.h"

namespace {

namespace fs = boost::filesystem;
using Verdict = MvExtractSession::Verdict;

const char* const kPassword = "S3cret pass";

const std::map<std::string, std::string> kTree{{"readme.txt", "read me\n"},
                                               {"docs/guide.txt", std::string(20000, 'g')},
                                               {"docs/deep/note.txt", "note\n"},
                                               {"\xe6\x96\x87\xe6\xa1\xa3.txt", "chinese name\n"}};

// Answers password questions from a script, as a user at the window would:
// each answer in turn (nullopt refuses; an empty script refuses too). Late
// answers come from a thread of their own after a pause, so the session must
// wait for them; otherwise the answer is given right inside the question.
class ScriptedUser : public MvExtractSessionDelegate {
public:
    ~ScriptedUser() override
    {
        for (std::thread& thread : m_threads) {
            thread.join();
        }
    }

    void Answer(std::optional<std::string> answer) { m_answers.push_back(std::move(answer)); }
    void AnswerLate() { m_late = true; }
    // Instead of answering the first question, cancel the session a while later.
    void CancelInsteadOfAnswering() { m_cancelAtQuestion = true; }
    // Cancel from the given progress call on, as a close box would.
    void CancelAtProgress(int call) { m_cancelAtProgress = call; }
    // Called at every question before it is answered, on the asking thread.
    void AtQuestion(std::function<void()> look) { m_atQuestion = std::move(look); }

    // The afterWrongPassword flag of every question, in order.
    std::vector<bool> Questions() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_questions;
    }
    int ProgressCalls() const { return m_progressCalls; }

    void PasswordNeeded(MvExtractSession& session, bool afterWrongPassword) override
    {
        if (m_atQuestion) {
            m_atQuestion();
        }
        std::optional<std::string> answer;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_questions.push_back(afterWrongPassword);
            if (!m_answers.empty()) {
                answer = m_answers.front();
                m_answers.pop_front();
            }
        }
        if (m_cancelAtQuestion) {
            m_threads.emplace_back([&session] {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                session.Cancel();
            });
            return;
        }
        auto give = [&session, answer] {
            if (answer) {
                session.GivePassword(*answer);
            } else {
                session.RefusePassword();
            }
        };
        if (m_late) {
            m_threads.emplace_back([give] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                give();
            });
        } else {
            give();
        }
    }

    void ProgressChanged(MvExtractSession& session) override
    {
        ++m_progressCalls;
        EXPECT_LE(session.Completed(), session.Total() == 0 ? session.Completed() : session.Total());
        if (m_cancelAtProgress != 0 && m_progressCalls >= m_cancelAtProgress) {
            session.Cancel();
        }
    }

private:
    // Guards m_answers and m_questions: the test reads them from its own thread.
    mutable std::mutex m_lock;
    std::deque<std::optional<std::string>> m_answers;
    std::vector<bool> m_questions;
    bool m_late = false;
    bool m_cancelAtQuestion = false;
    int m_cancelAtProgress = 0;
    std::function<void()> m_atQuestion;
    // The session's progress calls only, which never overlap.
    int m_progressCalls = 0;
    // Started on the session's thread, joined by the test's.
    std::vector<std::thread> m_threads;
};

class ExtractSession : public ::testing::Test {
protected:
    void SetUp() override { mvarchivetest::WriteTree(m_work / "src", kTree); }

    // 7z a with the options, from the source tree, into the archives folder.
    fs::path Make(const std::string& name, const std::vector<std::string>& options)
    {
        std::vector<std::string> args{"a", "-bd", "-y"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back((m_root / name).string());
        args.push_back(".");
        mvtest::RunSevenZip(args, m_work / "src");
        return m_root / name;
    }

    std::map<std::string, std::string> Reference(const fs::path& archive, const std::string& password = "")
    {
        const fs::path theirs = m_work / "theirs";
        fs::remove_all(theirs);
        const mvtest::CommandResult result = mvtest::SevenZipExtract(archive, theirs, password);
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return mvtest::Snapshot(theirs);
    }

    // After a run on the encrypted archive secret.*: the folder "secret" beside
    // it holds what 7z x extracts with the password, or nothing is left.
    void ExpectPasswordOutcome(const MvExtractSession& session, Verdict verdict, const fs::path& archive)
    {
        const std::string name = archive.filename().string();
        if (verdict == Verdict::Succeeded) {
            EXPECT_EQ(session.Result(), S_OK);
            EXPECT_EQ(Beside(), (std::vector<std::string>{"secret", name}));
            EXPECT_EQ(mvtest::Snapshot(m_root / "secret"), Reference(archive, kPassword));
        } else {
            EXPECT_NE(session.Result(), S_OK);
            EXPECT_EQ(Beside(), std::vector<std::string>{name});
        }
    }

    // Names directly in the archives folder.
    std::vector<std::string> Beside() const
    {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(m_root.Path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    mvtest::TempDir m_root;  // the archives, and the folders made beside them
    mvtest::TempDir m_work;  // sources and reference trees
};

// ---- Success ---------------------------------------------------------------

struct FormatCase {
    std::string name;
    std::string archive;
    std::vector<std::string> options;  // 7z a options; empty: tar czf
    std::string destination;
};

void PrintTo(const FormatCase& c, std::ostream* out)
{
    *out << c.name;
}

class ExtractSessionFormats : public ExtractSession, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(ExtractSessionFormats, ExtractsIntoANewFolderBesideTheArchiveLikeSevenZip)
{
    const FormatCase& c = GetParam();
    // Tarballs, which 7z x leaves as a .tar, are MvNestedArchiveTest's.
    const fs::path archive = Make(c.archive, c.options);
    fs::create_directories(m_root / "data");  // taken: the next free name is used
    ScriptedUser user;
    MvExtractSession session(archive.string(), &user);

    EXPECT_EQ(session.Run(), Verdict::Succeeded);
    EXPECT_EQ(session.Result(), S_OK);
    EXPECT_EQ(session.Destination(), (m_root / c.destination).string());
    EXPECT_EQ(mvtest::Snapshot(m_root / c.destination), Reference(archive));
    EXPECT_TRUE(fs::is_empty(m_root / "data"));
    EXPECT_TRUE(user.Questions().empty());
    if (session.Total() != 0) {
        EXPECT_GT(user.ProgressCalls(), 0);
        EXPECT_EQ(session.Completed(), session.Total());
    }
}

INSTANTIATE_TEST_SUITE_P(Archives, ExtractSessionFormats,
                         ::testing::Values(FormatCase{"zip", "data.zip", {"-tzip"}, "data_1"},
                                           FormatCase{"seven_zip", "data.7z", {"-t7z"}, "data_1"}),
                         [](const ::testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

// ---- The archive's own folder ------------------------------------------------

struct TopFolderCase {
    std::string name;
    std::string archive;
    // Python zipfile entries: "name/" is a folder entry, anything else a file
    // holding its own name; empty: 7z a of a proj/ tree, split into volumes.
    std::vector<std::string> entries;
    std::vector<std::string> taken;  // folders beside the archive before the run
    std::string destination;
    // The folder of 7z x's tree that the destination holds; empty: all of it.
    std::string unwrapped;
};

void PrintTo(const TopFolderCase& c, std::ostream* out)
{
    *out << c.name;
}

class ExtractSessionTopFolder : public ExtractSession, public ::testing::WithParamInterface<TopFolderCase> {
protected:
    fs::path MakeArchive(const TopFolderCase& c)
    {
        if (c.entries.empty()) {
            mvarchivetest::WriteTree(m_work / "tree" / "proj", kTree);
            mvtest::RunSevenZip({"a", "-bd", "-y", "-v8k", (m_root / "proj.7z").string(), "proj"}, m_work / "tree");
            return m_root / c.archive;
        }
        std::vector<mvarchivetest::ZipEntry> entries;
        for (const std::string& entry : c.entries) {
            if (entry.back() == '/') {
                entries.push_back({entry, "", mvarchivetest::EntryKind::Folder});
            } else {
                entries.push_back({entry, "content of " + entry});
            }
        }
        mvarchivetest::MakeZipWithPython(m_root / c.archive, entries);
        return m_root / c.archive;
    }
};

TEST_P(ExtractSessionTopFolder, TheArchivesOwnFolderIsNotDoubled)
{
    const TopFolderCase& c = GetParam();
    const fs::path archive = MakeArchive(c);
    for (const std::string& taken : c.taken) {
        fs::create_directories(m_root / taken);
    }
    MvExtractSession session(archive.string(), nullptr);
    EXPECT_EQ(session.Run(), Verdict::Succeeded);
    EXPECT_EQ(session.Destination(), (m_root / c.destination).string());
    Reference(archive);
    const fs::path theirs = c.unwrapped.empty() ? m_work / "theirs" : m_work / "theirs" / c.unwrapped;
    EXPECT_EQ(mvtest::Snapshot(m_root / c.destination), mvtest::Snapshot(theirs));
    for (const std::string& taken : c.taken) {
        EXPECT_TRUE(fs::is_empty(m_root / taken)) << taken;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Archives, ExtractSessionTopFolder,
    ::testing::Values(
        TopFolderCase{"folder_entry", "proj.zip", {"proj/", "proj/a.txt", "proj/sub/", "proj/sub/b.txt"}, {},
                      "proj", "proj"},
        TopFolderCase{"no_folder_entries", "proj.zip", {"proj/a.txt", "proj/sub/b.txt"}, {}, "proj", "proj"},
        TopFolderCase{"only_the_folder", "proj.zip", {"proj/"}, {}, "proj", "proj"},
        TopFolderCase{"name_taken", "proj.zip", {"proj/", "proj/a.txt"}, {"proj"}, "proj_1", "proj"},
        TopFolderCase{"volumes", "proj.7z.001", {}, {}, "proj", "proj"},
        TopFolderCase{"item_beside_the_folder", "proj.zip", {"proj/a.txt", "readme.txt"}, {}, "proj", ""},
        TopFolderCase{"another_name", "proj.zip", {"other/a.txt"}, {}, "proj", ""},
        TopFolderCase{"name_differs_in_case", "proj.zip", {"Proj/a.txt"}, {}, "proj", ""},
        TopFolderCase{"a_file_of_that_name", "proj.zip", {"proj"}, {}, "proj", ""},
        TopFolderCase{"two_top_folders", "proj.zip", {"proj/a.txt", "proj2/b.txt"}, {}, "proj", ""}),
    [](const ::testing::TestParamInfo<TopFolderCase>& info) { return info.param.name; });

// A folder the caller chose is no folder named after the archive: the items
// keep their paths.
TEST_F(ExtractSession, AGivenDestinationKeepsTheArchivesFolder)
{
    mvarchivetest::MakeZipWithPython(m_root / "proj.zip", {{"proj/a.txt", "a"}});
    MvExtractSession session((m_root / "proj.zip").string(), nullptr);
    session.SetDestination((m_work / "out").string());
    EXPECT_EQ(session.Run(), Verdict::Succeeded);
    EXPECT_EQ(mvtest::Snapshot(m_work / "out"), (std::map<std::string, std::string>{{"proj", "/"}, {"proj/a.txt", "a"}}));
}

TEST_F(ExtractSession, AGivenDestinationIsMadeWithItsMissingParents)
{
    const fs::path archive = Make("data.7z", {"-t7z"});
    const fs::path destination = m_work / "not" / "there" / "yet";
    MvExtractSession session(archive.string(), nullptr);
    session.SetDestination(destination.string());
    EXPECT_EQ(session.Run(), Verdict::Succeeded);
    EXPECT_EQ(session.Destination(), destination.string());
    EXPECT_EQ(mvtest::Snapshot(destination), Reference(archive));
}

// ---- Passwords -------------------------------------------------------------

struct PasswordCase {
    std::string name;
    std::vector<std::optional<std::string>> answers;
    bool late;
    bool givenBeforeRun;
    Verdict verdict;
    std::vector<bool> questions;  // afterWrongPassword of each question
};

void PrintTo(const PasswordCase& c, std::ostream* out)
{
    *out << c.name;
}

class ExtractSessionPasswords : public ExtractSession, public ::testing::WithParamInterface<PasswordCase> {};

// A ZIP with AES, whose reader tells a wrong password from damage.
TEST_P(ExtractSessionPasswords, AnswersDecideTheRun)
{
    const PasswordCase& c = GetParam();
    const fs::path archive = Make("secret.zip", {"-tzip", "-mem=AES256", std::string("-p") + kPassword});
    ScriptedUser user;
    for (const auto& answer : c.answers) {
        user.Answer(answer);
    }
    if (c.late) {
        user.AnswerLate();
    }
    MvExtractSession session(archive.string(), &user);
    if (c.givenBeforeRun) {
        session.GivePassword(kPassword);
    }

    EXPECT_EQ(session.Run(), c.verdict);
    EXPECT_EQ(user.Questions(), c.questions);
    ExpectPasswordOutcome(session, c.verdict, archive);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ExtractSessionPasswords,
    ::testing::Values(
        PasswordCase{"right_at_once", {kPassword}, false, false, Verdict::Succeeded, {false}},
        PasswordCase{"right_later_from_another_thread", {kPassword}, true, false, Verdict::Succeeded, {false}},
        PasswordCase{"wrong_then_right_restarts", {"wrong", kPassword}, false, false, Verdict::Succeeded,
                     {false, true}},
        PasswordCase{"wrong_then_right_later", {"wrong", kPassword}, true, false, Verdict::Succeeded,
                     {false, true}},
        PasswordCase{"given_before_the_run", {}, false, true, Verdict::Succeeded, {}},
        PasswordCase{"refused", {std::nullopt}, false, false, Verdict::Cancelled, {false}},
        PasswordCase{"refused_later", {std::nullopt}, true, false, Verdict::Cancelled, {false}},
        PasswordCase{"no_answer_at_all", {}, false, false, Verdict::Cancelled, {false}},
        PasswordCase{"wrong_then_refused", {"wrong", std::nullopt}, false, false, Verdict::WrongPassword,
                     {false, true}}),
    [](const ::testing::TestParamInfo<PasswordCase>& info) { return info.param.name; });

TEST_F(ExtractSession, WithoutADelegateAPasswordQuestionIsRefused)
{
    const fs::path archive = Make("secret.zip", {"-tzip", std::string("-p") + kPassword});
    MvExtractSession session(archive.string(), nullptr);
    EXPECT_EQ(session.Run(), Verdict::Cancelled);
    EXPECT_EQ(session.Result(), E_ABORT);
    EXPECT_EQ(Beside(), std::vector<std::string>{"secret.zip"});
}

TEST_F(ExtractSession, EncryptedHeadersAskOnceWhileOpeningAndTheExtractionKeepsThePassword)
{
    const fs::path archive = Make("secret.7z", {"-t7z", "-mhe=on", std::string("-p") + kPassword});
    ScriptedUser user;
    user.Answer(kPassword);
    MvExtractSession session(archive.string(), &user);
    EXPECT_EQ(session.Run(), Verdict::Succeeded);
    EXPECT_EQ(user.Questions(), std::vector<bool>{false});
    EXPECT_EQ(mvtest::Snapshot(m_root / "secret"), Reference(archive, kPassword));
}

// The 7z reader cannot tell a wrong key from damage: a data or CRC error in an
// encrypted item is taken for a wrong password, and the password is asked
// again; the folder holds nothing of the failed attempt meanwhile.
// Encrypted headers that a wrong password does not open are asked again the
// same way.
struct SevenZipPasswordCase {
    std::string name;
    std::vector<std::string> options;
    std::vector<std::optional<std::string>> answers;
    Verdict verdict;
    std::vector<bool> questions;  // afterWrongPassword of each question
};

void PrintTo(const SevenZipPasswordCase& c, std::ostream* out)
{
    *out << c.name;
}

class ExtractSessionSevenZipPasswords : public ExtractSession,
                                        public ::testing::WithParamInterface<SevenZipPasswordCase> {};

TEST_P(ExtractSessionSevenZipPasswords, AWrongPasswordIsAskedAgain)
{
    const SevenZipPasswordCase& c = GetParam();
    std::vector<std::string> options = c.options;
    options.push_back(std::string("-p") + kPassword);
    const fs::path archive = Make("secret.7z", options);
    ScriptedUser user;
    for (const auto& answer : c.answers) {
        user.Answer(answer);
    }
    // What the new folder holds whenever the user is asked.
    std::vector<std::map<std::string, std::string>> folderAtQuestions;
    user.AtQuestion([&] {
        folderAtQuestions.push_back(fs::exists(m_root / "secret") ? mvtest::Snapshot(m_root / "secret")
                                                                   : std::map<std::string, std::string>());
    });
    MvExtractSession session(archive.string(), &user);

    EXPECT_EQ(session.Run(), c.verdict);
    EXPECT_EQ(user.Questions(), c.questions);
    // Asked again after a wrong password: nothing of the failed attempt is left.
    for (std::size_t i = 1; i < folderAtQuestions.size(); ++i) {
        EXPECT_TRUE(folderAtQuestions[i].empty()) << folderAtQuestions[i].begin()->first;
    }
    ExpectPasswordOutcome(session, c.verdict, archive);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ExtractSessionSevenZipPasswords,
    ::testing::Values(
        SevenZipPasswordCase{"data_wrong_then_right", {"-t7z"}, {"wrong", kPassword}, Verdict::Succeeded,
                             {false, true}},
        SevenZipPasswordCase{"data_wrong_then_refused", {"-t7z"}, {"wrong", std::nullopt}, Verdict::WrongPassword,
                             {false, true}},
        SevenZipPasswordCase{"headers_wrong_then_right", {"-t7z", "-mhe=on"}, {"wrong", kPassword},
                             Verdict::Succeeded, {false, true}},
        SevenZipPasswordCase{"headers_wrong_twice_then_right", {"-t7z", "-mhe=on"}, {"wrong", "again", kPassword},
                             Verdict::Succeeded, {false, true, true}},
        SevenZipPasswordCase{"headers_wrong_then_refused", {"-t7z", "-mhe=on"}, {"wrong", std::nullopt},
                             Verdict::WrongPassword, {false, true}}),
    [](const ::testing::TestParamInfo<SevenZipPasswordCase>& info) { return info.param.name; });

// Without anybody to ask again, a wrong password given before the run ends it
// as a wrong password, whether it was the headers' or the data's.
TEST_F(ExtractSession, AWrongPasswordGivenBeforeTheRunEndsItWithoutADelegate)
{
    for (const bool headers : {false, true}) {
        SCOPED_TRACE(headers ? "encrypted headers" : "encrypted data");
        const fs::path archive =
            Make(headers ? "headers.7z" : "data.7z", {"-t7z", headers ? "-mhe=on" : "-mhe=off", std::string("-p") + kPassword});
        MvExtractSession session(archive.string(), nullptr);
        session.SetDestination((m_work / "out").string());
        session.GivePassword("wrong");
        EXPECT_EQ(session.Run(), Verdict::WrongPassword);
        EXPECT_NE(session.Result(), S_OK);
        EXPECT_FALSE(fs::exists(m_work / "out"));
    }
}

// ---- Cancel ----------------------------------------------------------------

TEST_F(ExtractSession, CancelWhileWaitingForAPasswordEndsTheWait)
{
    const fs::path archive = Make("secret.zip", {"-tzip", std::string("-p") + kPassword});
    ScriptedUser user;
    user.CancelInsteadOfAnswering();
    MvExtractSession session(archive.string(), &user);
    EXPECT_EQ(session.Run(), Verdict::Cancelled);
    EXPECT_EQ(session.Result(), E_ABORT);
    EXPECT_EQ(Beside(), std::vector<std::string>{"secret.zip"});
}

TEST_F(ExtractSession, CancelDuringTheExtractionRemovesTheFolder)
{
    const fs::path archive = m_root / "many.zip";
    const mvtest::CommandResult made = mvtest::RunPython(
        "import sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
        "    for i in range(2000):\n"
        "        z.writestr('d%02d/f%05d.txt' % (i % 50, i), 'x' * 2000)\n",
        {archive.string()});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    ScriptedUser user;
    user.CancelAtProgress(3);
    MvExtractSession session(archive.string(), &user);
    EXPECT_EQ(session.Run(), Verdict::Cancelled);
    EXPECT_EQ(session.Result(), E_ABORT);
    EXPECT_EQ(user.ProgressCalls(), 3);
    EXPECT_EQ(Beside(), std::vector<std::string>{"many.zip"});
}

TEST_F(ExtractSession, CancelBeforeTheRunCreatesNothing)
{
    const fs::path archive = Make("data.zip", {"-tzip"});
    MvExtractSession session(archive.string(), nullptr);
    session.Cancel();
    EXPECT_EQ(session.Run(), Verdict::Cancelled);
    EXPECT_EQ(Beside(), std::vector<std::string>{"data.zip"});
}

// ---- Failures --------------------------------------------------------------

struct FailureCase {
    std::string name;
    std::string program;  // Python: writes the archive named by sys.argv[1]
    Verdict verdict;
};

void PrintTo(const FailureCase& c, std::ostream* out)
{
    *out << c.name;
}

class ExtractSessionFailures : public ExtractSession, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ExtractSessionFailures, FailsAndLeavesNothingBehind)
{
    const FailureCase& c = GetParam();
    const fs::path archive = m_root / "input.zip";
    const mvtest::CommandResult made = mvtest::RunPython(c.program, {archive.string()});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    for (const bool given : {false, true}) {
        SCOPED_TRACE(given ? "given destination" : "beside the archive");
        MvExtractSession session(archive.string(), nullptr);
        if (given) {
            session.SetDestination((m_root / "made" / "for" / "it").string());
        }
        EXPECT_EQ(session.Run(), c.verdict);
        EXPECT_NE(session.Result(), S_OK);
        EXPECT_FALSE(session.PasswordWasGiven());
        EXPECT_EQ(Beside(), std::vector<std::string>{"input.zip"});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, ExtractSessionFailures,
    ::testing::Values(
        FailureCase{"not_an_archive", "open(__import__('sys').argv[1], 'w').write('no archive here\\n' * 50)\n",
                    Verdict::NotAnArchive},
        FailureCase{"damaged_headers",
                    "import sys, zipfile\n"
                    "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                    "    z.writestr('a.txt', 'x' * 100)\n"
                    "data = open(sys.argv[1], 'rb').read()\n"
                    "open(sys.argv[1], 'wb').write(data[:40] + b'\\xff' * 60)\n",
                    Verdict::NotOpened},
        FailureCase{"damaged_item",
                    "import sys, zipfile\n"
                    "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                    "    z.writestr('good.txt', 'fine')\n"
                    "    z.writestr('bad.txt', 'A' * 4000)\n"
                    "data = open(sys.argv[1], 'rb').read().replace(b'A' * 100, b'B' + b'A' * 99, 1)\n"
                    "open(sys.argv[1], 'wb').write(data)\n",
                    Verdict::DamagedItems},
        FailureCase{"file_in_the_way_of_a_folder",
                    "import sys, zipfile\n"
                    "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                    "    z.writestr('a', 'file first')\n"
                    "    z.writestr('a/b', 'then a file below it')\n",
                    Verdict::ExtractionFailed}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST_F(ExtractSession, AFileThatIsNotThereIsNotFound)
{
    MvExtractSession session((m_root / "gone.zip").string(), nullptr);
    EXPECT_EQ(session.Run(), Verdict::FileNotFound);
    EXPECT_EQ(session.Result(), MvResultCode::FromErrno(ENOENT));
    EXPECT_TRUE(Beside().empty());
}

TEST_F(ExtractSession, ADestinationBelowAFileIsNotCreated)
{
    const fs::path archive = Make("data.zip", {"-tzip"});
    mvtest::WriteFile(m_work / "plain", "a file, not a folder");
    MvExtractSession session(archive.string(), nullptr);
    session.SetDestination((m_work / "plain" / "out").string());
    EXPECT_EQ(session.Run(), Verdict::DestinationNotCreated);
    EXPECT_EQ(session.Error(), ENOTDIR);
    EXPECT_EQ(session.Result(), MvResultCode::FromErrno(ENOTDIR));
    EXPECT_EQ(mvtest::ReadFile(m_work / "plain"), "a file, not a folder");
    EXPECT_EQ(Beside(), std::vector<std::string>{"data.zip"});
}

}  // namespace
