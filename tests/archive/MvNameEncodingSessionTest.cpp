// The session's question about the character set of names that are not UTF-8:
// asked only when the guess is unsure, before anything is written; the answer
// decides the names, a refusal ends the run quietly with nothing written, and
// a character set given beforehand (the preference) or a sure guess asks
// nothing. The archives are written byte for byte.
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "MvArchiveTestSupport.h"
#include "MvRawNameArchives.h"
#include "archive/MvExtractSession.h"
#include "archive/MvExtractSessionDelegate.h"
#include "archive/MvNameEncodingQuestion.h"

namespace {

namespace fs = boost::filesystem;
using Tree = std::map<std::string, std::string>;
using Verdict = MvExtractSession::Verdict;

// план.txt in KOI8-R: its bytes are also two of the commonest Chinese
// characters in GBK, so no reading is clearly better.
const std::string kKoi8Plan = "\xd0\xcc\xc1\xce.txt";
// 报告.txt in GBK: nothing else reads it half as well.
const std::string kGbkReport = "\xb1\xa8\xb8\xe6.txt";

// Answers the names question with a script: a character set, a refusal
// (nullopt), or a cancel of the session from another thread. Records what it
// was asked and whether the destination existed at that moment.
class NamesUser : public MvExtractSessionDelegate {
public:
    explicit NamesUser(fs::path destination) : m_destination(std::move(destination)) {}
    ~NamesUser() override
    {
        if (m_canceller.joinable()) {
            m_canceller.join();
        }
    }

    void Answer(std::optional<std::string> charset) { m_answer = std::move(charset); }
    void CancelInstead() { m_cancel = true; }

    void NameEncodingNeeded(MvExtractSession& session, const MvNameEncodingQuestion& question) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_questions.push_back(question);
        m_destinationExisted = fs::exists(m_destination);
        if (m_cancel) {
            m_canceller = std::thread([&session] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                session.Cancel();
            });
        } else if (m_answer) {
            session.ChooseNameEncoding(*m_answer);
        } else {
            session.RefuseNameEncoding();
        }
    }

    std::vector<MvNameEncodingQuestion> Questions() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_questions;
    }
    bool DestinationExisted() const { return m_destinationExisted; }

private:
    const fs::path m_destination;
    std::optional<std::string> m_answer;
    bool m_cancel = false;
    std::thread m_canceller;
    // Guards the record below; the question comes on the session's thread.
    mutable std::mutex m_lock;
    std::vector<MvNameEncodingQuestion> m_questions;
    bool m_destinationExisted = false;
};

class NameEncodingSession : public ::testing::Test {
protected:
    fs::path MakeZip(const std::vector<std::string>& rawNames)
    {
        const fs::path archive = m_work / "names.zip";
        std::vector<mvarchivetest::RawZipEntry> entries;
        for (const std::string& name : rawNames) {
            entries.push_back({name, "", false, ""});
        }
        mvarchivetest::MakeRawZip(archive, entries);
        return archive;
    }

    Verdict Run(const fs::path& archive, MvExtractSessionDelegate* delegate,
                const MvNameEncoding& encoding = MvNameEncoding())
    {
        MvExtractSession session(archive.string(), delegate);
        session.SetDestination(Destination().string());
        session.SetNameEncoding(encoding);
        return session.Run();
    }

    fs::path Destination() const { return m_work / "out"; }

    mvtest::TempDir m_work;
};

TEST_F(NameEncodingSession, AnUnsureGuessIsAskedBeforeAnythingIsWrittenAndTheAnswerNamesTheFiles)
{
    fs::path archive;
    ASSERT_NO_FATAL_FAILURE(archive = MakeZip({kKoi8Plan, "readme.txt"}));
    NamesUser user(Destination());
    user.Answer(std::string("KOI8-R"));

    EXPECT_EQ(Run(archive, &user), Verdict::Succeeded);

    const std::vector<MvNameEncodingQuestion> questions = user.Questions();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_FALSE(user.DestinationExisted());
    const MvNameEncodingQuestion& question = questions.front();
    EXPECT_EQ(question.Guess(), "GB18030");
    EXPECT_EQ(question.NameCount(), 1u);
    const std::vector<std::string>& candidates = question.Candidates();
    ASSERT_FALSE(candidates.empty());
    EXPECT_EQ(candidates.front(), "GB18030");
    for (const char* expected : {"KOI8-R", "WINDOWS-1251", "IBM866"}) {
        EXPECT_NE(std::find(candidates.begin(), candidates.end(), expected), candidates.end()) << expected;
    }
    EXPECT_EQ(question.Preview("KOI8-R", 10), std::vector<std::string>{"план.txt"});
    EXPECT_EQ(question.Preview("WINDOWS-1251", 10), std::vector<std::string>{"РМБО.txt"});
    EXPECT_EQ(mvtest::Snapshot(Destination()), (Tree{{"план.txt", "x"}, {"readme.txt", "x"}}));
}

TEST_F(NameEncodingSession, ARefusalEndsTheRunQuietlyWithNothingWritten)
{
    fs::path archive;
    ASSERT_NO_FATAL_FAILURE(archive = MakeZip({kKoi8Plan}));
    NamesUser user(Destination());
    user.Answer(std::nullopt);

    EXPECT_EQ(Run(archive, &user), Verdict::Cancelled);
    EXPECT_EQ(user.Questions().size(), 1u);
    EXPECT_FALSE(fs::exists(Destination()));
}

TEST_F(NameEncodingSession, ACancelWhileTheQuestionIsOpenEndsTheWait)
{
    fs::path archive;
    ASSERT_NO_FATAL_FAILURE(archive = MakeZip({kKoi8Plan}));
    NamesUser user(Destination());
    user.CancelInstead();

    EXPECT_EQ(Run(archive, &user), Verdict::Cancelled);
    EXPECT_FALSE(fs::exists(Destination()));
}

TEST_F(NameEncodingSession, AGivenCharacterSetAsksNothing)
{
    fs::path archive;
    ASSERT_NO_FATAL_FAILURE(archive = MakeZip({kKoi8Plan}));
    NamesUser user(Destination());

    EXPECT_EQ(Run(archive, &user, MvNameEncoding{MvNameEncoding::Mode::Charset, "KOI8-R"}), Verdict::Succeeded);
    EXPECT_TRUE(user.Questions().empty());
    EXPECT_EQ(mvtest::Snapshot(Destination()), (Tree{{"план.txt", "x"}}));
}

TEST_F(NameEncodingSession, ASureGuessAsksNothing)
{
    fs::path archive;
    ASSERT_NO_FATAL_FAILURE(archive = MakeZip({kGbkReport}));
    NamesUser user(Destination());

    EXPECT_EQ(Run(archive, &user), Verdict::Succeeded);
    EXPECT_TRUE(user.Questions().empty());
    EXPECT_EQ(mvtest::Snapshot(Destination()), (Tree{{"报告.txt", "x"}}));
}

// The default delegate, and no delegate at all, take the guess.
TEST_F(NameEncodingSession, WithoutAnAnswerOfItsOwnTheGuessIsTaken)
{
    fs::path archive;
    ASSERT_NO_FATAL_FAILURE(archive = MakeZip({kKoi8Plan}));
    const Tree guessed{{"刑廖.txt", "x"}};
    MvExtractSessionDelegate defaults;
    EXPECT_EQ(Run(archive, &defaults), Verdict::Succeeded);
    EXPECT_EQ(mvtest::Snapshot(Destination()), guessed);
    fs::remove_all(Destination());
    EXPECT_EQ(Run(archive, nullptr), Verdict::Succeeded);
    EXPECT_EQ(mvtest::Snapshot(Destination()), guessed);
}

}  // namespace
