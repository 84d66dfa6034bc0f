// One compression without a window: the listing's three ends (done,
// cancelled question, unreadable path), cancel, what a failure says of its
// cause with the destination left as it was, and the duplicate question
// handed over from the running thread as a window answers it.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <sys/mount.h>

#include <gtest/gtest.h>

#include "MvCompressTestSupport.h"
#include "compress/MvCompressSession.h"
#include "compress/MvCompressSessionDelegate.h"

namespace {

namespace fs = boost::filesystem;
using mvcompresstest::FolderNames;
using mvcompresstest::WriteSource;
using Verdict = MvCompressSession::Verdict;

// Answers every duplicate question at once with a fixed answer, records the
// questions and every percentage, and runs an action when the listing is done.
class RecordingDelegate : public MvCompressSessionDelegate {
public:
    // Skip is the answer when none is given.
    explicit RecordingDelegate(MvDuplicateAnswer answer = MvDuplicateAnswer::Skip) : m_answer(answer) {}

    // Answers inside the callback, on the running thread, so the session must accept an answer
    // given while it is still asking.
    void DuplicateFound(MvCompressSession& session, const MvDuplicateQuestion& question) override
    {
        questions.push_back(question);
        session.AnswerDuplicate(m_answer);
    }
    // onListed runs between listing and writing. The tests use it to cancel or to change the
    // sources before they are read.
    void ItemsListed(MvCompressSession& /*session*/) override
    {
        if (onListed) {
            onListed();
        }
    }
    // Records the percentage at every progress report, so a test can check the last one.
    void ProgressChanged(MvCompressSession& session) override { percents.push_back(session.Percentage()); }

    // Every duplicate question, in the order asked.
    std::vector<MvDuplicateQuestion> questions;
    // Every percentage reported.
    std::vector<double> percents;
    // Optional; nothing runs when it is empty.
    std::function<void()> onListed;

private:
    MvDuplicateAnswer m_answer;
};

class MvCompressSessionTest : public testing::Test {
protected:
    mvtest::TempDir dir;
    RecordingDelegate delegate;
};

TEST_F(MvCompressSessionTest, WritesTheArchiveAndReportsProgressToTheEnd)
{
    WriteSource(dir / "in" / "a.txt", "a");
    WriteSource(dir / "in" / "sub" / "b.txt", "b");
    MvCompressSession session((dir / "out.7z").string(), MvCompressFormat::SevenZip, &delegate);
    session.SetSources({{(dir / "in").string(), true}});
    EXPECT_EQ(session.Run(), Verdict::Succeeded);
    EXPECT_EQ(session.Result(), S_OK);
    // 4 is the folder in, plus a.txt, sub and b.txt.
    EXPECT_EQ(session.ItemCount(), 4);  // with the chosen folder's own entry
    ASSERT_FALSE(delegate.percents.empty());
    // The last report, and the session's own value afterwards, must be exactly 100.
    EXPECT_EQ(delegate.percents.back(), 100.0);
    EXPECT_EQ(session.Percentage(), 100.0);
    const mvtest::CommandResult extracted = mvtest::SevenZipExtract(dir / "out.7z", dir / "x");
    ASSERT_EQ(extracted.exitCode, 0) << extracted.output;
    // The archive holds the folder in as its top entry, so its extraction is compared under x/in.
    EXPECT_EQ(mvtest::Snapshot(dir / "x" / "in"), mvtest::Snapshot(dir / "in"));
}

TEST_F(MvCompressSessionTest, AbortedQuestionIsACancelAndUnreadablePathIsNamed)
{
    WriteSource(dir / "in" / "a.txt", "a");
    // Two names that differ only in case count as duplicates, so listing raises one question.
    WriteSource(dir / "in" / "A.TXT", "A");
    RecordingDelegate abort(MvDuplicateAnswer::Abort);
    MvCompressSession cancelled((dir / "out.zip").string(), MvCompressFormat::Zip, &abort);
    cancelled.SetSources({{(dir / "in").string(), true}});
    // An Abort answer is a cancel: E_ABORT after exactly one question, and no path is named.
    EXPECT_EQ(cancelled.Run(), Verdict::Cancelled);
    EXPECT_EQ(cancelled.Result(), E_ABORT);
    EXPECT_EQ(abort.questions.size(), 1u);
    EXPECT_TRUE(cancelled.FailedPath().empty());

    MvCompressSession failed((dir / "out.zip").string(), MvCompressFormat::Zip, &delegate);
    // A missing file given as a file source fails during listing.
    failed.SetSources({{(dir / "missing.txt").string(), false}});
    EXPECT_EQ(failed.Run(), Verdict::SourceUnreadable);
    EXPECT_NE(failed.Result(), S_OK);
    // ListingFailed tells this case apart from a source that fails later while it is read. The
    // errno is kept as SystemError.
    EXPECT_TRUE(failed.ListingFailed());
    EXPECT_EQ(failed.FailedPath(), (dir / "missing.txt").string());
    EXPECT_EQ(failed.SystemError(), ENOENT);
    EXPECT_FALSE(failed.FailureReason().empty());
    // Neither run left out.zip or anything else in the root.
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"in"});
}

TEST_F(MvCompressSessionTest, CancelLeavesTheOldArchiveAndNoTemporaryFile)
{
    // A 300000-byte source, so there is real writing left when the cancel comes.
    WriteSource(dir / "in" / "a.txt", std::string(300000, 'a'));
    mvtest::WriteFile(dir / "out" / "old.zip", "old archive");
    MvCompressSession session((dir / "out" / "old.zip").string(), MvCompressFormat::Zip, &delegate);
    session.SetSources({{(dir / "in" / "a.txt").string(), false}});
    // The cancel comes from the listing callback, before writing. The old archive must keep its
    // content and nothing else may appear beside it.
    delegate.onListed = [&session] { session.Cancel(); };
    EXPECT_EQ(session.Run(), Verdict::Cancelled);
    EXPECT_EQ(session.Result(), E_ABORT);
    EXPECT_EQ(mvtest::ReadFile(dir / "out" / "old.zip"), "old archive");
    EXPECT_EQ(FolderNames(dir / "out"), std::vector<std::string>{"old.zip"});
}

// Listed, then unreadable before the library reads it: gone, or below a
// folder swapped for a file (which root cannot read through either). Every
// format opens each source once, when it is read, and names it.
TEST_F(MvCompressSessionTest, SourceUnreadableAfterTheListingIsNamed)
{
    struct Case {
        MvCompressFormat format;
        const char* archive;
        bool folderBecomesAFile;
        int error;
    };
    // ENOENT when sub is simply gone. ENOTDIR when a file stands where the folder was, so the path
    // to b.txt runs through a non-folder.
    const std::vector<Case> cases = {
        {MvCompressFormat::Zip, "out.zip", false, ENOENT},
        {MvCompressFormat::SevenZip, "out.7z", false, ENOENT},
        {MvCompressFormat::TarGz, "out.tar.gz", false, ENOENT},
        {MvCompressFormat::TarXz, "out.tar.xz", false, ENOENT},
        {MvCompressFormat::Zip, "out.zip", true, ENOTDIR},
        {MvCompressFormat::TarGz, "out.tar.gz", true, ENOTDIR},
    };
    for (const Case& c : cases) {
        // Each case rebuilds the tree, since the previous case removed or replaced sub.
        fs::remove_all(dir / "in");
        WriteSource(dir / "in" / "a.txt", "a");
        WriteSource(dir / "in" / "sub" / "b.txt", "b");
        RecordingDelegate listener;
        MvCompressSession session((dir / c.archive).string(), c.format, &listener);
        session.SetSources({{(dir / "in").string(), true}});
        // Removes sub after listing, so b.txt is listed but unreadable when the format opens it.
        listener.onListed = [this, &c] {
            fs::remove_all(dir / "in" / "sub");
            if (c.folderBecomesAFile) {
                WriteSource(dir / "in" / "sub", "a file where the folder was");
            }
        };
        EXPECT_EQ(session.Run(), Verdict::SourceUnreadable) << c.archive;
        EXPECT_NE(session.Result(), S_OK) << c.archive;
        // The failure happened after listing, so ListingFailed is false.
        EXPECT_FALSE(session.ListingFailed()) << c.archive;
        // The named path is the file that failed to open, not the folder removed above it.
        EXPECT_EQ(session.FailedPath(), (dir / "in" / "sub" / "b.txt").string()) << c.archive;
        EXPECT_EQ(session.SystemError(), c.error) << c.archive;
        // No archive or temporary file is left in the root.
        EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"in"}) << c.archive;
    }
}

TEST_F(MvCompressSessionTest, DestinationFolderThatCannotTakeTheArchiveIsNamed)
{
    WriteSource(dir / "in" / "a.txt", "a");
    const fs::path readOnly = dir / "ro";
    fs::create_directories(readOnly);
    // Mounting needs privilege, so the test skips where the mount fails.
    if (::mount("tmpfs", readOnly.c_str(), "tmpfs", MS_RDONLY, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a read-only tmpfs here";
    }
    struct Case {
        fs::path destination;
        fs::path folder;
        int error;
    };
    mvtest::WriteFile(dir / "file", "x");
    // A read-only mount gives EROFS, a missing folder ENOENT, and a file used as a folder ENOTDIR.
    // In each case the named path is the folder, not the archive.
    const Case cases[] = {
        {readOnly / "a.zip", readOnly, EROFS},
        {dir / "missing" / "a.zip", dir / "missing", ENOENT},
        {dir / "file" / "a.zip", dir / "file", ENOTDIR},
    };
    for (const Case& c : cases) {
        MvCompressSession session(c.destination.string(), MvCompressFormat::Zip, &delegate);
        session.SetSources({{(dir / "in" / "a.txt").string(), false}});
        EXPECT_EQ(session.Run(), Verdict::DestinationUnwritable) << c.destination;
        EXPECT_NE(session.Result(), S_OK);
        EXPECT_EQ(session.FailedPath(), c.folder.string());
        EXPECT_EQ(session.SystemError(), c.error) << c.destination;
    }
    ::umount(readOnly.c_str());
}

TEST_F(MvCompressSessionTest, PresenceOfTheDestination)
{
    mvtest::WriteFile(dir / "there.zip", "x");
    int error = 0;
    // Builds a temporary session for each path. error is shared and is written by
    // DestinationPresence.
    const auto presence = [&](const fs::path& path) {
        return MvCompressSession(path.string(), MvCompressFormat::Zip, &delegate).DestinationPresence(error);
    };
    EXPECT_EQ(presence(dir / "there.zip"), MvCompressSession::Presence::Present);
    EXPECT_EQ(presence(dir / "new.zip"), MvCompressSession::Presence::Absent);
    // A 304-byte name is longer than the usual 255-byte name limit, so presence cannot be decided:
    // Unknown with ENAMETOOLONG.
    EXPECT_EQ(presence(dir / (std::string(300, 'n') + ".zip")), MvCompressSession::Presence::Unknown);
    EXPECT_EQ(error, ENAMETOOLONG);
}

// The window's way: the question reaches the owner on the running thread and
// is answered later from another one; the answer decides the item.
TEST_F(MvCompressSessionTest, DuplicateQuestionIsAnsweredFromAnotherThread)
{
    struct Case {
        MvDuplicateAnswer answer;
        Verdict verdict;
        const char* content;
    };
    // Replace keeps b/X.TXT's content and Skip keeps a/x.txt's, both under the name x.txt. Abort
    // cancels and writes no archive.
    const Case cases[] = {
        {MvDuplicateAnswer::Replace, Verdict::Succeeded, "second"},
        {MvDuplicateAnswer::Skip, Verdict::Succeeded, "first"},
        {MvDuplicateAnswer::Abort, Verdict::Cancelled, nullptr},
    };
    for (const Case& c : cases) {
        // A fresh folder for each case.
        mvtest::TempDir work;
        WriteSource(work / "a" / "x.txt", "first");
        WriteSource(work / "b" / "X.TXT", "second");
        // Queues the question instead of answering, as a window does.
        class QueueingDelegate : public MvCompressSessionDelegate {
        public:
            // Queues the question under the mutex and wakes the waiter without answering, so Run
            // stays blocked until the test thread answers.
            void DuplicateFound(MvCompressSession& /*session*/, const MvDuplicateQuestion& question) override
            {
                std::lock_guard<std::mutex> lock(mutex);
                asked.push_back(question);
                changed.notify_all();
            }
            // Guards asked, between the running thread and the answering one.
            std::mutex mutex;
            // On mutex: a question arrived.
            std::condition_variable changed;
            std::vector<MvDuplicateQuestion> asked;
        } owner;
        MvCompressSession session((work / "out.zip").string(), MvCompressFormat::Zip, &owner);
        // Two file sources whose names differ only in case; the second raises the question.
        session.SetSources({{(work / "a" / "x.txt").string(), false}, {(work / "b" / "X.TXT").string(), false}});
        Verdict verdict = Verdict::NotRun;
        // Run goes on a worker thread, because it blocks on the question while this thread waits.
        std::thread worker([&] { verdict = session.Run(); });
        {
            std::unique_lock<std::mutex> lock(owner.mutex);
            // The predicate also covers a question that arrived before the wait began.
            owner.changed.wait(lock, [&] { return !owner.asked.empty(); });
        }
        // The answer comes from the test thread, not the one that asked, while Run is still
        // blocked.
        session.AnswerDuplicate(c.answer);
        // Join before reading verdict, which the worker writes.
        worker.join();
        ASSERT_EQ(owner.asked.size(), 1u);
        EXPECT_EQ(owner.asked[0].newPath, (work / "b" / "X.TXT").string());
        EXPECT_EQ(owner.asked[0].existingPath, (work / "a" / "x.txt").string());
        // archiveName is the new item's name, X.TXT.
        EXPECT_EQ(owner.asked[0].archiveName, "X.TXT");
        EXPECT_EQ(verdict, c.verdict);
        if (c.content == nullptr) {
            EXPECT_FALSE(fs::exists(work / "out.zip"));
            continue;
        }
        const mvtest::CommandResult extracted = mvtest::SevenZipExtract(work / "out.zip", work / "x");
        ASSERT_EQ(extracted.exitCode, 0) << extracted.output;
        // Both answers that succeed leave one entry named x.txt; only its content differs.
        EXPECT_EQ(mvtest::ReadFile(work / "x" / "x.txt"), c.content);
    }
}

// A window that has gone cancels its session or refuses its questions: a
// question asked after that, or one left waiting, gets abort without the
// owner being asked, and nothing is written.
TEST_F(MvCompressSessionTest, QuestionAfterTheOwnerWentAwayIsRefused)
{
    WriteSource(dir / "in" / "a.txt", "a");
    WriteSource(dir / "in" / "A.TXT", "A");
    // The four ways the owner can be gone: cancelled before Run, refused before Run, cancelled
    // while a question waits, or no delegate at all.
    enum class Gone { CancelledBefore, RefusedBefore, CancelledWhileWaiting, NoDelegate };
    for (const Gone gone : {Gone::CancelledBefore, Gone::RefusedBefore, Gone::CancelledWhileWaiting, Gone::NoDelegate}) {
        // Never answers: its window is gone.
        class SilentDelegate : public MvCompressSessionDelegate {
        public:
            // Counts the questions and never answers, so only a cancel can release Run.
            void DuplicateFound(MvCompressSession& /*session*/, const MvDuplicateQuestion& /*question*/) override
            {
                ++asked;
            }
            // Atomic, because the worker increments it while the test thread polls it.
            std::atomic<int> asked{0};
        } owner;
        const fs::path archive = dir / "out.zip";
        MvCompressSession session(archive.string(), MvCompressFormat::Zip,
                                  gone == Gone::NoDelegate ? nullptr : &owner);
        session.SetSources({{(dir / "in").string(), true}});
        // Cancel and RefuseDuplicate are called before Run. Either way the later question must
        // abort without reaching the owner.
        if (gone == Gone::CancelledBefore) {
            session.Cancel();
        } else if (gone == Gone::RefusedBefore) {
            session.RefuseDuplicate();
        }
        Verdict verdict = Verdict::NotRun;
        std::thread worker([&] { verdict = session.Run(); });
        // Spins until the question has reached the owner, then cancels. That cancel must release
        // the waiting question.
        if (gone == Gone::CancelledWhileWaiting) {
            while (owner.asked == 0) {
                std::this_thread::yield();
            }
            session.Cancel();
        }
        worker.join();
        EXPECT_EQ(verdict, Verdict::Cancelled) << static_cast<int>(gone);
        EXPECT_EQ(session.Result(), E_ABORT);
        // Only the while-waiting case reaches the owner, exactly once.
        EXPECT_EQ(owner.asked, gone == Gone::CancelledWhileWaiting ? 1 : 0) << static_cast<int>(gone);
        // Every case ends cancelled with no archive and nothing new in the root.
        EXPECT_FALSE(fs::exists(archive));
        EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"in"});
    }
}

}  // namespace
