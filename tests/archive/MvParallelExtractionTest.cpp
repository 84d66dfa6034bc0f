// Extraction by several readers at once, through the session, against one
// reader and `7z x`: the same tree (content, execute bits, restored times) for
// a table of archives, and the same verdict and result after damage, a wrong
// password, a cancel and a full destination, with nothing left behind.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <functional>
#include <mutex>
#include <optional>
#include <random>

#include <gtest/gtest.h>

#include "MvArchiveTestSupport.h"
#include "archive/MvExtractSession.h"
#include "archive/MvExtractSessionDelegate.h"
#include "engine/MvResultCode.h"

namespace {

namespace fs = boost::filesystem;
using Verdict = MvExtractSession::Verdict;

// The password that 7z gets through -p for the AES zip archives, and the right answer that the
// scripted user gives in the password test.
const char* const kPassword = "many readers";
// More readers than the test machine's cores, so that shares interleave.
constexpr unsigned kReaders = 3;

// A tree of files of several sizes, compressible and not, an executable, an
// empty file and an empty folder, every entry with a time of its own from 2005.
const char* const kTreeWriter = R"PY(
import os, random, sys
root = sys.argv[1]
rng = random.Random(12)
files = {}
for i in range(6):
    files["a/noise%d.bin" % i] = rng.randbytes(20000 + 9000 * i)
    files["a/b/text%d.txt" % i] = ("line %d of a text\n" % i).encode() * (500 + 300 * i)
files["c/run.sh"] = b"#!/bin/sh\necho hi\n"
files["empty.txt"] = b""
files["top.txt"] = b"top\n"
for name, data in files.items():
    path = os.path.join(root, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    open(path, "wb").write(data)
os.chmod(os.path.join(root, "c/run.sh"), 0o755)
os.makedirs(os.path.join(root, "hollow"))
stamp = 1104537600
entries = sorted(os.path.join(d, n) for d, ds, fs in os.walk(root) for n in ds + fs)
for i, path in enumerate(sorted(entries, key=lambda p: -p.count(os.sep))):
    os.utime(path, (stamp + 3600 * i, stamp + 3600 * i))
)PY";

// Zips a folder as zipfile does, folders included, modes and times kept.
const char* const kFolderZipper = R"PY(
import os, sys, zipfile
out, root, method = sys.argv[1], sys.argv[2], sys.argv[3]
compression = zipfile.ZIP_DEFLATED if method == "deflate" else zipfile.ZIP_STORED
with zipfile.ZipFile(out, "w", compression) as archive:
    for folder, folders, files in sorted(os.walk(root)):
        for name in sorted(folders) + sorted(files):
            path = os.path.join(folder, name)
            archive.write(path, os.path.relpath(path, root))
)PY";

// Entries given as name, data pairs, in order; names ending in "/" are folders.
const char* const kEntryZipper = R"PY(
import sys, zipfile, warnings
warnings.simplefilter("ignore")
out = sys.argv[1]
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as archive:
    for i in range(2, len(sys.argv), 2):
        info = zipfile.ZipInfo(sys.argv[i], (2006, 5, 4, 3, 2, 2 * (i % 30)))
        info.compress_type = zipfile.ZIP_DEFLATED
        info.external_attr = (0o40755 << 16 | 0x10) if sys.argv[i].endswith("/") else 0o100644 << 16
        archive.writestr(info, sys.argv[i + 1])
)PY";

// 2000 deflated files with no folder entries, spread over n00..n19, each holding m0..m2, so every
// folder is implied; for example i=25 becomes "n05/m1/f00025.txt" holding "item 25\n" repeated 1 +
// 25 % 7 = 5 times.
const char* const kManySmallItems = R"PY(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as archive:
    for i in range(2000):
        info = zipfile.ZipInfo("n%02d/m%d/f%05d.txt" % (i % 20, i % 3, i), (2007, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        archive.writestr(info, "item %d\n" % i * (1 + i % 7))
)PY";

// Stored items of their own content, one damaged in the middle.
const char* const kDamagedInTheMiddle = R"PY(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as archive:
    for i in range(9):
        archive.writestr("good%d.txt" % i, chr(ord("a") + i) * 30000)
        if i == 4:
            archive.writestr("bad.txt", "A" * 4000)
data = open(sys.argv[1], "rb").read().replace(b"A" * 100, b"B" + b"A" * 99, 1)
open(sys.argv[1], "wb").write(data)
)PY";

// Per entry below root: its kind, its execute bits and, for a time the run
// restored (one from the archive, long ago rather than now), that time.
std::map<std::string, std::string> Attributes(const fs::path& root)
{
    // A time older than a day can only come from the archive, since the run's own writes stamp
    // entries with the present; only such times enter the text, so the maps agree on restored
    // times and ignore the rest.
    const std::time_t longAgo = std::time(nullptr) - 86400;
    std::map<std::string, std::string> attributes;
    // Walks folders as well as files, and lstat reports a link itself rather than its target.
    for (fs::recursive_directory_iterator it(root), end; it != end; ++it) {
        struct stat status;
        if (::lstat(it->path().c_str(), &status) != 0) {
            ADD_FAILURE() << it->path();
            continue;
        }
        std::string text = S_ISDIR(status.st_mode) ? "folder" : "file";
        // Only the execute bits, printed in decimal: run.sh at 0755 gives 0111, written as "mode
        // 73".
        text += " mode " + std::to_string(status.st_mode & 0111);
        if (status.st_mtim.tv_sec < longAgo) {
            // Seconds and nanoseconds both count, so a run that restores only whole seconds
            // differs from one that keeps the fraction.
            text += " time " + std::to_string(status.st_mtim.tv_sec) + "." + std::to_string(status.st_mtim.tv_nsec);
        }
        // Keyed by the path relative to root with forward slashes, so trees extracted into
        // different folders compare entry by entry.
        attributes[it->path().lexically_relative(root).generic_string()] = text;
    }
    return attributes;
}

// Answers password questions from a script and cancels at a chosen progress
// call; the session calls it from its readers' threads.
class ScriptedUser : public MvExtractSessionDelegate {
public:
    // Answers are used in the order they were given; an empty optional makes that question a
    // refusal.
    void Answer(std::optional<std::string> answer) { m_answers.push_back(std::move(answer)); }
    // Zero, the default, never cancels.
    void CancelAtProgress(int call) { m_cancelAtProgress = call; }

    std::vector<bool> Questions() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_questions;
    }

    // Records whether each question came after a wrong password, and refuses once the script runs
    // out. The answer is taken under the lock but handed to the session after the lock is
    // released, so no session call runs with m_lock held.
    void PasswordNeeded(MvExtractSession& session, bool afterWrongPassword) override
    {
        std::optional<std::string> answer;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_questions.push_back(afterWrongPassword);
            if (m_next < m_answers.size()) {
                answer = m_answers[m_next++];
            }
        }
        if (answer) {
            session.GivePassword(*answer);
        } else {
            session.RefusePassword();
        }
    }

    // The lock also orders the checks across reader threads, so each call is compared with the one
    // just before it in time, whichever thread made it.
    void ProgressChanged(MvExtractSession& session) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const std::uint64_t completed = session.Completed();
        const std::uint64_t total = session.Total();
        // The sums only grow, and the done part never passes the total.
        EXPECT_GE(completed, m_lastCompleted);
        EXPECT_GE(total, m_lastTotal);
        EXPECT_LE(completed, total);
        m_lastCompleted = completed;
        m_lastTotal = total;
        // The counter only moves when a cancel is set. From the chosen call onward every call
        // cancels again; with CancelAtProgress(3), calls 1 and 2 pass, and call 3 and every later
        // call cancel.
        if (m_cancelAtProgress != 0 && ++m_progressCalls >= m_cancelAtProgress) {
            session.Cancel();
        }
    }

private:
    // Guards everything below: the session's threads and the test's.
    mutable std::mutex m_lock;
    std::vector<std::optional<std::string>> m_answers;
    std::size_t m_next = 0;
    std::vector<bool> m_questions;
    int m_cancelAtProgress = 0;
    int m_progressCalls = 0;
    std::uint64_t m_lastCompleted = 0;
    std::uint64_t m_lastTotal = 0;
};

// What a run left behind, read from the session after Run returns.
struct Outcome {
    Verdict verdict;
    HRESULT result;
    std::size_t readers;
    std::uint64_t total;
    std::uint64_t completed;
};

class ParallelExtraction : public ::testing::Test {
public:
    // Writes the source tree under m_work before each test; a failed ASSERT here stops the test
    // before its body runs.
    void SetUp() override
    {
        const mvtest::CommandResult made = mvtest::RunPython(kTreeWriter, {Source().string()});
        ASSERT_EQ(made.exitCode, 0) << made.output;
    }

    fs::path Source() const { return m_work / "src"; }

    // The archive path goes in front of the other arguments, so each script finds its output file
    // in sys.argv[1]. A failing script is reported with EXPECT, and the path is still returned.
    fs::path Python(const std::string& name, const char* program, std::vector<std::string> args = {})
    {
        const fs::path archive = m_root / name;
        args.insert(args.begin(), archive.string());
        const mvtest::CommandResult made = mvtest::RunPython(program, args);
        EXPECT_EQ(made.exitCode, 0) << made.output;
        return archive;
    }

    // Runs with Source() as the working folder and "." as the input, so entry names are relative
    // to the tree; the caller's options come before the archive name.
    fs::path SevenZip(const std::string& name, const std::vector<std::string>& options)
    {
        std::vector<std::string> args{"a", "-bd", "-y", "-mx=1"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back((m_root / name).string());
        args.push_back(".");
        mvtest::RunSevenZip(args, Source());
        return m_root / name;
    }

    // One run into destination with that many readers.
    Outcome Extract(const fs::path& archive, const fs::path& destination, unsigned readers,
                    MvExtractSessionDelegate* user = nullptr, const std::string& password = std::string())
    {
        // A null user means the session has no delegate to ask or report to.
        MvExtractSession session(archive.string(), user);
        session.SetDestination(destination.string());
        session.SetReaderCount(readers);
        // An empty password means none is given ahead of the run; a given one is set before Run,
        // so a correct one needs no question.
        if (!password.empty()) {
            session.GivePassword(password);
        }
        const Verdict verdict = session.Run();
        return {verdict, session.Result(), session.ReadersUsed(), session.Total(), session.Completed()};
    }

    // Only direct children, sorted so the comparison does not depend on directory order; the
    // "leaves nothing" checks use it to show what a run left in a folder.
    std::vector<std::string> Names(const fs::path& folder) const
    {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

protected:
    // Archives and outputs share m_root, so listing it shows any folder a failed run left behind.
    mvtest::TempDir m_root;  // the archives, and the folders extracted into
    mvtest::TempDir m_work;  // the source tree
};

// ---- The same tree ----------------------------------------------------------

struct TreeCase {
    std::string name;
    // Builds the case's archive through the fixture and returns its path; an empty password means
    // the archive has none.
    std::function<fs::path(ParallelExtraction&)> make;
    std::string password;
};

// Lets gtest print a case by its name.
void PrintTo(const TreeCase& c, std::ostream* out)
{
    *out << c.name;
}

class ParallelExtractionTrees : public ParallelExtraction, public ::testing::WithParamInterface<TreeCase> {};

// The single run has no delegate; the parallel run has a ScriptedUser with no answers and no
// cancel, so any password question is refused and every progress report is checked. The tree 7z
// writes is the reference for content, while the attribute maps are compared only between the two
// runs of this code.
TEST_P(ParallelExtractionTrees, SeveralReadersGiveTheTreeOfOneReaderAndOfSevenZip)
{
    const TreeCase& c = GetParam();
    const fs::path archive = c.make(*this);
    const fs::path one = m_root / "one";
    const fs::path several = m_root / "several";
    const fs::path theirs = m_root / "theirs";

    ScriptedUser user;
    const Outcome single = Extract(archive, one, 1, nullptr, c.password);
    const Outcome parallel = Extract(archive, several, kReaders, &user, c.password);
    const mvtest::CommandResult reference = mvtest::SevenZipExtract(archive, theirs, c.password);
    ASSERT_EQ(reference.exitCode, 0) << reference.output;

    EXPECT_EQ(single.verdict, Verdict::Succeeded);
    EXPECT_EQ(parallel.verdict, Verdict::Succeeded);
    EXPECT_EQ(parallel.result, S_OK);
    EXPECT_EQ(single.readers, 1u);
    // The session may use fewer readers than asked, but there must be at least two for the case to
    // test sharing.
    EXPECT_GE(parallel.readers, 2u);
    // Splitting the work among readers must not change the total.
    EXPECT_EQ(parallel.total, single.total);
    EXPECT_EQ(parallel.completed, parallel.total);
    const auto expected = mvtest::Snapshot(theirs);
    EXPECT_EQ(mvtest::Snapshot(one), expected);
    EXPECT_EQ(mvtest::Snapshot(several), expected);
    EXPECT_EQ(Attributes(several), Attributes(one));
}

// Each case's name becomes the test's name suffix.
INSTANTIATE_TEST_SUITE_P(
    Archives, ParallelExtractionTrees,
    ::testing::Values(
        TreeCase{"zip_deflate",
                 [](ParallelExtraction& t) {
                     return t.Python("deflate.zip", kFolderZipper, {t.Source().string(), "deflate"});
                 },
                 ""},
        TreeCase{"zip_store",
                 [](ParallelExtraction& t) {
                     return t.Python("store.zip", kFolderZipper, {t.Source().string(), "store"});
                 },
                 ""},
        TreeCase{"zip_aes",
                 [](ParallelExtraction& t) {
                     // AES-256 zip made by 7z, extracted with kPassword given in advance.
                     return t.SevenZip(
                         "aes.zip", {"-tzip", "-mem=AES256", std::string("-p") + kPassword});
                 },
                 kPassword},
        TreeCase{"seven_zip_not_solid",
                 [](ParallelExtraction& t) {
                     // -ms=off makes every file a block of its own, so readers can take any file.
                     return t.SevenZip("flat.7z", {"-t7z", "-ms=off"});
                 },
                 ""},
        TreeCase{"seven_zip_solid_blocks",
                 [](ParallelExtraction& t) {
                     // Solid blocks of at most three files, so readers must share work at block
                     // boundaries.
                     return t.SevenZip("blocks.7z", {"-t7z", "-ms=3f"});
                 },
                 ""},
        TreeCase{"thousands_of_small_items",
                 [](ParallelExtraction& t) {
                     return t.Python("many.zip", kManySmallItems);
                 },
                 ""},
        TreeCase{"folders_only_implied",
                 [](ParallelExtraction& t) {
                     // Only file entries, so every folder has to be made from file paths, at
                     // several depths.
                     return t.Python(
                         "implied.zip", kEntryZipper,
                         {"deep/er/than/this.txt", "deepest", "deep/side.txt", "side", "deep/er/mid.txt", "mid",
                          "top.txt", "top"});
                 },
                 ""},
        TreeCase{"the_same_path_twice",
                 [](ParallelExtraction& t) {
                     // twice.txt, dir/ and dir/in.txt each appear twice; whichever entry ends up
                     // on disk, the tree several readers write must match 7z's.
                     return t.Python(
                         "twice.zip", kEntryZipper,
                         {"twice.txt", "the first one", "dir/", "", "dir/in.txt", "inside", "other.txt", "other",
                          "twice.txt", "the second one wins", "dir/", "", "dir/in.txt", "inside, again"});
                 },
                 ""}),
    [](const ::testing::TestParamInfo<TreeCase>& info) { return info.param.name; });

// Hostile names keep to the destination whatever the number of readers.
TEST_F(ParallelExtraction, HostileNamesStayInsideTheDestination)
{
    // A parent escape, an absolute name, an escape through a folder and one plain name.
    const fs::path archive = Python("hostile.zip", kEntryZipper,
                                    {"../up.txt", "up", "/abs.txt", "abs", "a/../../b.txt", "b", "ok.txt", "ok"});
    const Outcome single = Extract(archive, m_root / "out" / "one", 1);
    const Outcome parallel = Extract(archive, m_root / "out" / "several", kReaders);
    // Whatever verdict one reader gives, several must give the same one.
    EXPECT_EQ(parallel.verdict, single.verdict);
    EXPECT_EQ(parallel.result, single.result);
    EXPECT_GE(parallel.readers, 2u);
    EXPECT_EQ(mvtest::Snapshot(m_root / "out" / "several"), mvtest::Snapshot(m_root / "out" / "one"));
    // Nothing may land beside the two destinations or beside the archive.
    EXPECT_EQ(Names(m_root / "out"), (std::vector<std::string>{"one", "several"}));
    EXPECT_EQ(Names(m_root.Path()), (std::vector<std::string>{"hostile.zip", "out"}));
}

// ---- The same outcome after a failure ---------------------------------------

TEST_F(ParallelExtraction, ADamagedItemInTheMiddleFailsAlikeAndLeavesNothing)
{
    // Stored, so bad.txt's data lies in the file as is; its A's are the only run of them, and one
    // changed byte makes its content disagree with its recorded CRC.
    const fs::path archive = Python("damaged.zip", kDamagedInTheMiddle);
    const Outcome single = Extract(archive, m_root / "made" / "one", 1);
    const Outcome parallel = Extract(archive, m_root / "made" / "several", 2);
    EXPECT_EQ(single.verdict, Verdict::DamagedItems);
    EXPECT_EQ(parallel.verdict, single.verdict);
    EXPECT_EQ(parallel.result, single.result);
    // Exactly two readers, since two were asked for.
    EXPECT_EQ(parallel.readers, 2u);
    // Even the "made" folder is gone, with every good item written before or beside the damaged
    // one.
    EXPECT_EQ(Names(m_root.Path()), std::vector<std::string>{"damaged.zip"});
}

TEST_F(ParallelExtraction, AWrongThenARightPasswordAsksOnceEachTimeAndRestarts)
{
    const fs::path archive = SevenZip("secret.zip", {"-tzip", "-mem=AES256", std::string("-p") + kPassword});
    const fs::path theirs = m_work / "theirs";
    // The reference goes under m_work, so m_root holds only the archive and the outputs.
    ASSERT_EQ(mvtest::SevenZipExtract(archive, theirs, kPassword).exitCode, 0);
    for (const unsigned readers : {1u, kReaders}) {
        SCOPED_TRACE(readers);
        ScriptedUser user;
        user.Answer("wrong");
        user.Answer(kPassword);
        const fs::path destination = m_root / ("out" + std::to_string(readers));
        const Outcome outcome = Extract(archive, destination, readers, &user);
        EXPECT_EQ(outcome.verdict, Verdict::Succeeded);
        EXPECT_EQ(outcome.result, S_OK);
        EXPECT_EQ(outcome.readers, readers);
        // One question before the first try and one after it fails, whatever the number of
        // readers: readers that meet the same wrong password do not each ask.
        EXPECT_EQ(user.Questions(), (std::vector<bool>{false, true}));
        EXPECT_EQ(mvtest::Snapshot(destination), mvtest::Snapshot(theirs));
    }
}

TEST_F(ParallelExtraction, ACancelAtARandomPointEndsEveryReaderAndLeavesNothing)
{
    const fs::path archive = Python("many.zip", kManySmallItems);
    std::random_device seed;
    // A call from 1 to 40, logged by the trace so a failing draw can be seen; both reader counts
    // cancel at the same call.
    const int call = 1 + static_cast<int>(seed() % 40);
    SCOPED_TRACE("cancel at progress call " + std::to_string(call));
    for (const unsigned readers : {1u, kReaders}) {
        SCOPED_TRACE(readers);
        ScriptedUser user;
        user.CancelAtProgress(call);
        // Both runs use the same destination, which works only because the first run leaves
        // nothing.
        const Outcome outcome = Extract(archive, m_root / "made" / "out", readers, &user);
        EXPECT_EQ(outcome.verdict, Verdict::Cancelled);
        EXPECT_EQ(outcome.result, E_ABORT);
        EXPECT_EQ(outcome.readers, readers);
        EXPECT_EQ(Names(m_root.Path()), std::vector<std::string>{"many.zip"});
    }
}

TEST_F(ParallelExtraction, AFullDestinationFailsAlikeAndLeavesItEmpty)
{
    const fs::path archive = Python("store.zip", kFolderZipper, {Source().string(), "store"});
    // The tree cannot fit: stored, the six noise files alone take 6 × 20000 + 9000 × (0+1+2+3+4+5)
    // = 255000 bytes, before the text files and headers.
    mvtest::TmpfsMount small("size=256k,nr_inodes=64");
    if (!small.IsMounted()) {
        GTEST_SKIP() << "no tmpfs here";
    }
    const Outcome single = Extract(archive, small / "one", 1);
    const Outcome parallel = Extract(archive, small / "several", 2);
    EXPECT_EQ(single.verdict, Verdict::ExtractionFailed);
    EXPECT_EQ(single.result, MvResultCode::FromErrno(ENOSPC));
    EXPECT_EQ(parallel.verdict, single.verdict);
    EXPECT_EQ(parallel.result, single.result);
    EXPECT_EQ(parallel.readers, 2u);
    // Neither run may leave a file or folder on the small mount.
    EXPECT_TRUE(fs::is_empty(small.Path()));
}

}  // namespace
