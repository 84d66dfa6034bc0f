// Nothing lost, nothing damaged, no damage reported as success: the run's
// verdict against 7z t, outputs that cannot be created, files that were there
// before, what a failed run leaves, hard links, times and modes, and paths that
// are not UTF-8. Every fixture is made here by 7z, genisoimage or Python.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

#include "MvArchiveTestSupport.h"
#include "MvRecordingDelegate.h"

namespace {

namespace fs = boost::filesystem;

// Every tar entry made in this file carries this time, so extracted mtimes can be compared exactly
// with st_mtime.
constexpr std::time_t kFixedTime = 981173106;  // 2001-02-03 04:05:06 UTC

// Puts the mvarc binary, whose path is fixed at build time, in front of the given arguments and
// returns its exit code and output.
mvtest::CommandResult RunMvarc(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{MORVEL_MVARC_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return mvtest::Run(argv);
}

void MakeTar(const fs::path& archive, const std::vector<std::vector<std::string>>& entries)
{
    mvarchivetest::MakeTarWithPython(archive, entries, kFixedTime);
}

// A small tmpfs mounted for one test (tests run as root); skipped elsewhere.
class ScopedTmpfs {
public:
    // Mounting needs root. When mount fails the object still exists, Mounted() is false and
    // Error() gives the errno saved here, so a test can skip with the reason. Error() means
    // something only when Mounted() is false.
    ScopedTmpfs(const fs::path& where, const std::string& options) : m_where(where)
    {
        fs::create_directories(where);
        m_mounted = ::mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) == 0;
        m_error = errno;
    }
    // Unmounts only what this object mounted. MNT_DETACH lets the unmount go through even while
    // something under it is still in use.
    ~ScopedTmpfs()
    {
        if (m_mounted) {
            ::umount2(m_where.c_str(), MNT_DETACH);
        }
    }
    ScopedTmpfs(const ScopedTmpfs&) = delete;
    ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;

    bool Mounted() const { return m_mounted; }
    std::string Error() const { return std::strerror(m_error); }
    // Makes the mount read-only in place.
    bool MakeReadOnly() const
    {
        // MS_REMOUNT keeps the files already written, which become unwritable. Callers write their
        // fixture files first for that reason.
        return ::mount("tmpfs", m_where.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    fs::path m_where;
    bool m_mounted = false;
    int m_error = 0;
};

// Each test gets a fresh working folder and a delegate that records the library's callbacks.
// Transcript() is printed when an expectation fails.
class ExtractionIntegrity : public ::testing::Test {
protected:
    // Opens and extracts; the first failure of the two, or S_OK.
    HRESULT OpenAndExtract(const fs::path& archive, const fs::path& destination)
    {
        // When opening fails, extraction is never started, so the destination is not touched.
        mvarchivetest::OpenOutcome opened = mvarchivetest::OpenArchive(archive, &m_delegate);
        if (opened.result != S_OK) {
            return opened.result;
        }
        return mvarchivetest::ExtractArchive(*opened.archive, destination, &m_delegate);
    }

    MvRecordingDelegate m_delegate;
    mvtest::TempDir m_work;
};

// LZMA with an end marker after the last file's data: the files decode whole,
// and only the block's end is broken. The library tells of it outside any item.
TEST_F(ExtractionIntegrity, ADamagedBlockEndAfterTheLastFileFails)
{
    mvarchivetest::WriteTree(m_work / "src", {{"one.txt", std::string(5000, 'a')}, {"two.txt", "two\n"}});
    const fs::path archive = m_work / "eos.7z";
    // -mhc=off leaves the header uncompressed, and LZMA:eos writes an end marker after the data. A
    // single flipped byte at the end of the packed data therefore lands on the marker, not on file
    // data or on the header.
    mvtest::RunSevenZip({"a", "-bd", "-y", "-mhc=off", "-m0=LZMA:eos", archive.string(), "."}, m_work / "src");
    // In the 7z start header, bytes 12 to 20 hold the little-endian offset of the next header,
    // counted from the end of the 32-byte start header. So end is where the packed streams stop,
    // and the byte flipped is the last one of them.
    const mvtest::CommandResult damaged = mvtest::RunPython(
        "import struct, sys\n"
        "data = bytearray(open(sys.argv[1], 'rb').read())\n"
        "end = 32 + struct.unpack('<Q', data[12:20])[0]\n"
        "data[end - 1] ^= 0xFF\n"
        "open(sys.argv[1], 'wb').write(data)\n",
        {archive.string()});
    ASSERT_EQ(damaged.exitCode, 0) << damaged.output;
    // Makes sure the fixture really is damaged in the reference tool's eyes; otherwise the
    // expectations below would prove nothing.
    ASSERT_NE(mvtest::Run({"7z", "t", archive.string()}).exitCode, 0) << "7z t must see the damage";

    EXPECT_NE(OpenAndExtract(archive, m_work / "out"), S_OK) << m_delegate.Transcript();
    // A failed run must not leave a partly filled destination behind.
    EXPECT_FALSE(fs::exists(m_work / "out"));
}

// The first 100,000 bytes of an ISO image whose files lie in front of the cut.
TEST_F(ExtractionIntegrity, AnIsoCutShortFails)
{
    mvarchivetest::WriteTree(m_work / "src", {{"small.txt", "small\n"}, {"b.txt", "b\n"}});
    const fs::path image = m_work / "whole.iso";
    const mvtest::CommandResult made =
        mvtest::Run({"genisoimage", "-quiet", "-R", "-o", image.string(), (m_work / "src").string()});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    mvtest::WriteFile(m_work / "cut.iso", mvtest::ReadFile(image).substr(0, 100000));
    // The reference tool must reject the cut image before ours is judged on it.
    ASSERT_NE(mvtest::Run({"7z", "t", (m_work / "cut.iso").string()}).exitCode, 0);

    EXPECT_NE(OpenAndExtract(m_work / "cut.iso", m_work / "out"), S_OK);
    EXPECT_FALSE(fs::exists(m_work / "out"));
}

TEST_F(ExtractionIntegrity, ATarHardLinkGetsItsTargetsData)
{
    const fs::path archive = m_work / "links.tar";
    // Each entry is {type, name, content or link target, octal mode}. Both hard links name
    // data.txt, and one of them lies in a folder declared after the target.
    MakeTar(archive, {{"file", "data.txt", "linked data\n", "644"},
                      {"hard", "again.txt", "data.txt", "644"},
                      {"dir", "sub", "", "755"},
                      {"hard", "sub/deeper.txt", "data.txt", "644"}});
    ASSERT_EQ(OpenAndExtract(archive, m_work / "ours"), S_OK) << m_delegate.Transcript();
    ASSERT_EQ(mvtest::SevenZipExtract(archive, m_work / "theirs").exitCode, 0);
    // The whole tree is compared against 7z x's. The deeper link's content is then checked on its
    // own, so both tools producing the same wrong file could not pass.
    EXPECT_EQ(mvtest::Snapshot(m_work / "ours"), mvtest::Snapshot(m_work / "theirs"));
    EXPECT_EQ(mvtest::ReadFile(m_work / "ours" / "sub" / "deeper.txt"), "linked data\n");
}

TEST_F(ExtractionIntegrity, ATarKeepsPermissionBitsAndTimesButNoSpecialBits)
{
    const fs::path archive = m_work / "modes.tar";
    MakeTar(archive, {{"dir", "bin", "", "755"},
                      {"file", "bin/tool", "#!/bin/sh\n", "755"},
                      {"file", "bin/setuid", "#!/bin/sh\n", "4755"},
                      {"file", "plain.txt", "plain\n", "600"}});
    // With umask 022 the stored 0755 and 0600 pass unchanged, so the expected modes are the stored
    // ones without set-id bits. The old mask is restored before any ASSERT can return.
    const mode_t mask = ::umask(022);
    const HRESULT result = OpenAndExtract(archive, m_work / "out");
    ::umask(mask);
    ASSERT_EQ(result, S_OK) << m_delegate.Transcript();

    struct Expected {
        const char* path;
        mode_t mode;
    };
    // bin/setuid is stored as 4755 and expected as 0755: the set-id bit is dropped and rwx is
    // kept. The folder bin has its mtime checked too, so its time must be set after its files are
    // written.
    for (const Expected& expected : {Expected{"bin/tool", 0755}, Expected{"bin/setuid", 0755},
                                     Expected{"plain.txt", 0600}, Expected{"bin", 0755}}) {
        SCOPED_TRACE(expected.path);
        struct stat status;
        ASSERT_EQ(::lstat((m_work / "out" / expected.path).c_str(), &status), 0);
        // The mask 07777 keeps permission and special bits and drops the file-type bits.
        EXPECT_EQ(status.st_mode & 07777, expected.mode);
        EXPECT_EQ(status.st_mtime, kFixedTime);
    }
}

// A ZIP's stored Unix mode gives permission bits only where it is a regular
// file's; a mode of another type, or one whose type bits name nothing (as a
// damaged header may have), leaves the file as any other, as with `7z x`.
TEST_F(ExtractionIntegrity, ZipPermissionBitsOnlyFromARegularFilesMode)
{
    const fs::path archive = m_work / "modes.zip";
    // With create_system 3 the Unix mode is kept in the upper 16 bits of external_attr. Each entry
    // stores a different type, or no type, in those bits.
    const mvtest::CommandResult made = mvtest::Run(
        {"python3", "-c",
         "import sys, zipfile\n"
         "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
         "    for name, mode in [('regular', 0o100755), ('no-type', 0o755), ('no-such-type', 0o160755),\n"
         "                       ('socket', 0o140755), ('setuid', 0o104755), ('plain', 0o100644)]:\n"
         "        info = zipfile.ZipInfo(name)\n"
         "        info.create_system = 3\n"
         "        info.external_attr = mode << 16 | 0x8000\n"
         "        z.writestr(info, '#!/bin/sh\\n')\n",
         archive.string()});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    // Both extractions run under umask 022, so an entry given no stored bits comes out as 0666 &
    // ~022 = 0644 in both trees.
    const mode_t mask = ::umask(022);
    const HRESULT result = OpenAndExtract(archive, m_work / "ours");
    const mvtest::CommandResult theirs = mvtest::SevenZipExtract(archive, m_work / "theirs");
    ::umask(mask);
    ASSERT_EQ(result, S_OK) << m_delegate.Transcript();
    ASSERT_EQ(theirs.exitCode, 0) << theirs.output;

    struct Expected {
        const char* name;
        mode_t mode;
    };
    // Examples: regular 0100755 gives 0755. socket 0140755 names another type, so it gets the
    // default 0644. setuid 0104755 keeps 0755 without the set-id bit.
    for (const Expected& expected : {Expected{"regular", 0755}, Expected{"no-type", 0644},
                                     Expected{"no-such-type", 0644}, Expected{"socket", 0644},
                                     Expected{"setuid", 0755}, Expected{"plain", 0644}}) {
        SCOPED_TRACE(expected.name);
        struct stat ours;
        struct stat reference;
        ASSERT_EQ(::lstat((m_work / "ours" / expected.name).c_str(), &ours), 0);
        ASSERT_EQ(::lstat((m_work / "theirs" / expected.name).c_str(), &reference), 0);
        // Every entry must come out as a regular file, even the one whose stored type bits say
        // socket.
        EXPECT_TRUE(S_ISREG(ours.st_mode));
        EXPECT_EQ(ours.st_mode & 07777, expected.mode);
        EXPECT_EQ(ours.st_mode & 07777, reference.st_mode & 07777);
    }
}

TEST_F(ExtractionIntegrity, AWrongPasswordLeavesAnExistingFileIntact)
{
    mvarchivetest::WriteTree(m_work / "src", {{"data.bin", std::string(50000, 'd')}});
    const fs::path archive = m_work / "locked.zip";
    mvtest::RunSevenZip({"a", "-bd", "-y", "-tzip", "-psecret", archive.string(), "."}, m_work / "src");
    // The file exists before the run, and a wrong password must neither truncate nor replace it.
    mvtest::WriteFile(m_work / "out" / "data.bin", "what was there\n");
    m_delegate.AddPassword(L"wrong");

    EXPECT_NE(OpenAndExtract(archive, m_work / "out"), S_OK);
    // Snapshot maps each relative path to its content. Comparing the whole map also shows that
    // nothing else was added.
    EXPECT_EQ(mvtest::Snapshot(m_work / "out"), (std::map<std::string, std::string>{{"data.bin", "what was there\n"}}));
}

// More empty entries than the destination has inodes: each one that cannot be
// created fails the run, and the ones that could be are taken away again.
TEST_F(ExtractionIntegrity, EmptyEntriesIntoAFullDestinationFail)
{
    std::vector<std::vector<std::string>> entries;
    // 40 entries against nr_inodes=16, so the tmpfs runs out of inodes partway through the run.
    for (int i = 0; i < 40; ++i) {
        entries.push_back({"file", "empty" + std::to_string(i), "", "644"});
    }
    const fs::path archive = m_work / "empties.tar";
    MakeTar(archive, entries);
    ScopedTmpfs small(m_work / "small", "size=1m,nr_inodes=16");
    if (!small.Mounted()) {
        GTEST_SKIP() << "no tmpfs: " << small.Error();
    }
    EXPECT_NE(OpenAndExtract(archive, m_work / "small" / "out"), S_OK);
    // The out folder is created by the run, and it must be gone again, along with the files made
    // before the inodes ran out.
    EXPECT_FALSE(fs::exists(m_work / "small" / "out"));
}

// mountOptions go to the tmpfs. readOnly remounts it after the pre-existing file is written. name
// labels the instance.
struct MvarcLeavesNothingCase {
    std::string name;
    std::string mountOptions;
    bool readOnly;
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const MvarcLeavesNothingCase& leaves, std::ostream* out)
{
    *out << leaves.name;
}

class MvarcLeavesNothing : public ExtractionIntegrity,
                           public ::testing::WithParamInterface<MvarcLeavesNothingCase> {};

// Into a file system that fills up halfway, or that cannot be written at all.
TEST_P(MvarcLeavesNothing, AfterAFailedRun)
{
    // Bytes taken from a multiplicative hash of the index, so the content is not one repeated
    // value. -mx=0 below stores it as it is.
    std::string noise(300000, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i) {
        noise[i] = static_cast<char>((i * 2654435761u) >> 13);
    }
    // Two files of about 300,000 bytes each. The 400k tmpfs of the "full" case holds the first but
    // not both, so that run fails after writing part of the output.
    mvarchivetest::WriteTree(m_work / "src", {{"a/first.bin", noise}, {"b/second.bin", noise + "x"}});
    const fs::path archive = m_work / "big.7z";
    mvtest::RunSevenZip({"a", "-bd", "-y", "-mx=0", archive.string(), "."}, m_work / "src");
    ScopedTmpfs target(m_work / "target", GetParam().mountOptions);
    if (!target.Mounted()) {
        GTEST_SKIP() << "no tmpfs: " << target.Error();
    }
    mvtest::WriteFile(m_work / "target" / "there-before.txt", "kept\n");
    if (GetParam().readOnly) {
        ASSERT_TRUE(target.MakeReadOnly());
    }
    // Taken after the seeding and the remount, so the comparison shows both that the old file is
    // intact and that everything the run made is gone.
    const auto before = mvtest::Snapshot(m_work / "target");

    const mvtest::CommandResult run = RunMvarc({"extract", archive.string(), (m_work / "target" / "out").string()});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_EQ(mvtest::Snapshot(m_work / "target"), before);
}

INSTANTIATE_TEST_SUITE_P(Destinations, MvarcLeavesNothing,
                         ::testing::Values(MvarcLeavesNothingCase{"full", "size=400k", false},
                                           MvarcLeavesNothingCase{"read_only", "size=1m", true}),
                         [](const ::testing::TestParamInfo<MvarcLeavesNothingCase>& info) {
                             // Becomes the suffix of the test name, e.g.
                             // Destinations/MvarcLeavesNothing.AfterAFailedRun/full.
                             return info.param.name;
                         });

TEST_F(ExtractionIntegrity, MvarcLeavesNoNewDestinationAfterATruncatedZip)
{
    mvarchivetest::WriteTree(m_work / "src", {{"one.txt", std::string(40000, '1')},
                                              {"two.txt", std::string(40000, '2')},
                                              {"three.txt", std::string(40000, '3')}});
    const fs::path archive = m_work / "whole.zip";
    mvtest::RunSevenZip({"a", "-bd", "-y", "-tzip", "-mx=0", archive.string(), "."}, m_work / "src");
    const std::string whole = mvtest::ReadFile(archive);
    // Keeps the first two thirds. With three stored 40,000-byte files, the cut falls inside file
    // data and the central directory at the zip's end is lost.
    mvtest::WriteFile(m_work / "cut.zip", whole.substr(0, whole.size() * 2 / 3));

    // Neither new nor new/out exists before the run. Checking new afterwards shows that the tool
    // also removes the parent folders it created, not only the last one.
    const fs::path destination = m_work / "new" / "out";
    const mvtest::CommandResult run = RunMvarc({"extract", (m_work / "cut.zip").string(), destination.string()});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_FALSE(fs::exists(m_work / "new"));
}

// A 0xFE byte in the archive's folder and in the destination's name.
TEST_F(ExtractionIntegrity, MvarcTakesPathsThatAreNotUtf8)
{
    // fs::path keeps the bytes as given, so this folder name holds a byte that is not valid UTF-8.
    const fs::path folder = m_work / "arc_\xfe";
    mvarchivetest::WriteTree(m_work / "src", {{"inside.txt", "inside\n"}});
    const fs::path archive = folder / "x.7z";
    fs::create_directories(folder);
    mvtest::RunSevenZip({"a", "-bd", "-y", archive.string(), "."}, m_work / "src");
    const fs::path destination = m_work / "out_\xfe";

    const mvtest::CommandResult run = RunMvarc({"extract", archive.string(), destination.string()});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(mvtest::ReadFile(destination / "inside.txt"), "inside\n");
    // The working folder must hold no entry named with these bytes in place of the 0xFE byte. The
    // output must exist only under the name exactly as it was given.
    EXPECT_EQ(mvtest::Snapshot(m_work.Path()).count("out_\xef\xbf\xbd"), 0u);
}

}  // namespace
