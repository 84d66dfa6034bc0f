// One compression without a window: the expansion's three ends (done,
// cancelled question, unreadable path), cancel, and what a failure says of
// its cause, with the destination left as it was.
#include <sys/mount.h>

#include <gtest/gtest.h>

#include "MvCompressTestSupport.h"
#include "compress/MvCompressJob.h"

namespace {

namespace fs = boost::filesystem;
using mvcompresstest::FolderNames;
using mvcompresstest::RecordingCover;
using mvcompresstest::RecordingProgress;
using mvcompresstest::WriteSource;
using Outcome = MvCompressJob::Outcome;
using Cover = MvFileItemCollection::CoverCallback;

class MvCompressJobTest : public testing::Test {
protected:
    mvtest::TempDir dir;
    // Duplicate questions are answered with CoverSkip by default; tests that need another answer
    // build their own cover.
    RecordingCover cover{Cover::CoverSkip};
};

TEST_F(MvCompressJobTest, WritesTheArchiveAndReportsProgressToTheEnd)
{
    WriteSource(dir / "in" / "a.txt", "a");
    WriteSource(dir / "in" / "sub" / "b.txt", "b");
    RecordingProgress progress;
    // The progress receiver is optional: jobs below are built without one.
    MvCompressJob job((dir / "out.7z").string(), MvCompressJob::FormatSevenZip, &cover, &progress);
    // The flag is true for a folder source here and false for single files elsewhere.
    ASSERT_EQ(job.Expand({{(dir / "in").string(), true}}), S_OK);
    EXPECT_EQ(job.ItemCount(), 3);
    EXPECT_EQ(job.Compress(), S_OK);
    EXPECT_EQ(job.GetOutcome(), Outcome::Succeeded);
    ASSERT_FALSE(progress.percents.empty());
    // The last report, and the job's own Progress, must be exactly 100, not just close to it.
    EXPECT_EQ(progress.percents.back(), 100.0);
    EXPECT_EQ(job.Progress(), 100.0);
    const mvtest::CommandResult extracted = mvtest::SevenZipExtract(dir / "out.7z", dir / "x");
    ASSERT_EQ(extracted.exitCode, 0) << extracted.output;
    EXPECT_EQ(mvtest::Snapshot(dir / "x" / "in"), mvtest::Snapshot(dir / "in"));
}

TEST_F(MvCompressJobTest, AbortedQuestionIsACancelAndUnreadablePathIsNamed)
{
    WriteSource(dir / "in" / "a.txt", "a");
    WriteSource(dir / "in" / "A.TXT", "A");
    // a.txt and A.TXT collide by case, and the abort answer stops Expand with E_ABORT. A cancel is
    // not a failure, so no path is recorded.
    RecordingCover abort(Cover::CoverAbort);
    MvCompressJob cancelled((dir / "out.zip").string(), MvCompressJob::FormatZip, &abort);
    EXPECT_EQ(cancelled.Expand({{(dir / "in").string(), true}}), E_ABORT);
    EXPECT_EQ(cancelled.GetOutcome(), Outcome::Cancelled);
    EXPECT_TRUE(cancelled.FailedPath().empty());

    MvCompressJob failed((dir / "out.zip").string(), MvCompressJob::FormatZip, &cover);
    EXPECT_NE(failed.Expand({{(dir / "missing.txt").string(), false}}), S_OK);
    EXPECT_EQ(failed.GetOutcome(), Outcome::SourceUnreadable);
    EXPECT_EQ(failed.FailedPath(), (dir / "missing.txt").string());
    // The missing file is reported with its path, ENOENT and a non-empty reason.
    EXPECT_EQ(failed.SystemError(), ENOENT);
    EXPECT_FALSE(failed.FailureReason().empty());
    // Neither job left anything beside "in", so no archive was started.
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"in"});
}

TEST_F(MvCompressJobTest, CancelLeavesTheOldArchiveAndNoTemporaryFile)
{
    WriteSource(dir / "in" / "a.txt", std::string(300000, 'a'));
    mvtest::WriteFile(dir / "out" / "old.zip", "old archive");
    MvCompressJob job((dir / "out" / "old.zip").string(), MvCompressJob::FormatZip, &cover);
    ASSERT_EQ(job.Expand({{(dir / "in" / "a.txt").string(), false}}), S_OK);
    // Cancel before Compress: the job must stop with E_ABORT, leave old.zip's contents as they
    // were, and create no other file next to it.
    job.Cancel();
    EXPECT_EQ(job.Compress(), E_ABORT);
    EXPECT_EQ(job.GetOutcome(), Outcome::Cancelled);
    EXPECT_EQ(mvtest::ReadFile(dir / "out" / "old.zip"), "old archive");
    EXPECT_EQ(FolderNames(dir / "out"), std::vector<std::string>{"old.zip"});
}

TEST_F(MvCompressJobTest, SourceGoneBeforeItIsReadIsNamed)
{
    WriteSource(dir / "in" / "a.txt", "a");
    WriteSource(dir / "in" / "b.txt", "b");
    MvCompressJob job((dir / "out.zip").string(), MvCompressJob::FormatZip, &cover);
    ASSERT_EQ(job.Expand({{(dir / "in").string(), true}}), S_OK);
    // Expand's list is stale after this removal, so Compress must name the vanished b.txt as
    // unreadable.
    fs::remove(dir / "in" / "b.txt");
    EXPECT_NE(job.Compress(), S_OK);
    EXPECT_EQ(job.GetOutcome(), Outcome::SourceUnreadable);
    EXPECT_EQ(job.FailedPath(), (dir / "in" / "b.txt").string());
    EXPECT_EQ(job.SystemError(), ENOENT);
    EXPECT_FALSE(fs::exists(dir / "out.zip"));
}

TEST_F(MvCompressJobTest, DestinationFolderThatCannotTakeTheArchiveIsNamed)
{
    WriteSource(dir / "in" / "a.txt", "a");
    const fs::path readOnly = dir / "ro";
    fs::create_directories(readOnly);
    // Mounting needs privileges, so the test is skipped where it cannot mount.
    if (::mount("tmpfs", readOnly.c_str(), "tmpfs", MS_RDONLY, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a read-only tmpfs here";
    }
    struct Case {
        fs::path destination;
        fs::path folder;
        int error;
    };
    mvtest::WriteFile(dir / "file", "x");
    // The failed path is the folder that was meant to hold the archive. EROFS is expected for the
    // read-only mount, ENOENT for a missing folder, and ENOTDIR when the "folder" is a regular
    // file.
    const Case cases[] = {
        {readOnly / "a.zip", readOnly, EROFS},
        {dir / "missing" / "a.zip", dir / "missing", ENOENT},
        {dir / "file" / "a.zip", dir / "file", ENOTDIR},
    };
    for (const Case& c : cases) {
        MvCompressJob job(c.destination.string(), MvCompressJob::FormatZip, &cover);
        ASSERT_EQ(job.Expand({{(dir / "in" / "a.txt").string(), false}}), S_OK);
        EXPECT_NE(job.Compress(), S_OK);
        EXPECT_EQ(job.GetOutcome(), Outcome::DestinationUnwritable) << c.destination;
        EXPECT_EQ(job.FailedPath(), c.folder.string());
        EXPECT_EQ(job.SystemError(), c.error) << c.destination;
    }
    ::umount(readOnly.c_str());
}

TEST_F(MvCompressJobTest, PresenceOfTheDestination)
{
    mvtest::WriteFile(dir / "there.zip", "x");
    int error = 0;
    EXPECT_EQ(MvCompressJob((dir / "there.zip").string(), 0, &cover).DestinationPresence(error),
              MvCompressJob::Presence::Present);
    EXPECT_EQ(MvCompressJob((dir / "new.zip").string(), 0, &cover).DestinationPresence(error),
              MvCompressJob::Presence::Absent);
    // The 304-byte name exceeds Linux's 255-byte name limit, so the check cannot decide; it
    // answers Unknown and sets error to ENAMETOOLONG.
    EXPECT_EQ(MvCompressJob((dir / (std::string(300, 'n') + ".zip")).string(), 0, &cover).DestinationPresence(error),
              MvCompressJob::Presence::Unknown);
    EXPECT_EQ(error, ENAMETOOLONG);
}

}  // namespace
