// What the user's options and the formats make of a tree, read back by
// independent tools: modes and times through unzip and bsdtar as an
// unprivileged user, the chosen folder's own entry, passwords (both ZIP
// ciphers, 7z with encrypted names), levels, volumes that join in 7z x,
// tar.gz and tar.xz under tar xf with their links.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "MvCompressTestSupport.h"
#include "compress/MvCompressSession.h"
#include "compress/MvCompressSessionDelegate.h"
#include "compress/MvVolumeOutStream.h"

namespace {

namespace fs = boost::filesystem;
using mvcompresstest::FolderNames;
using mvcompresstest::WriteSource;
using Verdict = MvCompressSession::Verdict;

// Odd, so that only a time field finer than two seconds keeps it.
constexpr std::time_t kOddTime = mvcompresstest::kSourceTime + 1;

// Cancels the session at the progress call numbered cancelAt (0: never).
class CancellingDelegate : public MvCompressSessionDelegate {
public:
    // The default of 0 never cancels, because the counter is at least 1 by the time it is
    // compared. For example, cancelAt 3 calls Cancel on the third progress report and on no other.
    explicit CancellingDelegate(int cancelAt = 0) : m_cancelAt(cancelAt) {}
    void ProgressChanged(MvCompressSession& session) override
    {
        // Pre-increment makes the first report number 1. After the matching call the counter only
        // grows, so Cancel is called at most once per delegate.
        if (++m_calls == m_cancelAt) {
            session.Cancel();
        }
    }

private:
    // Number of the progress report that triggers Cancel.
    int m_cancelAt;
    // Progress reports seen so far.
    int m_calls = 0;
};

// A path below src and the permission bits it is given before compressing.
struct ModeCase {
    const char* name;
    mode_t mode;
};
// Each file gets a different mode, so a reader that drops or defaults modes fails on at least one
// of them. sub/deep.txt also creates the nested folder that ExpectModesAndTimes checks. None of
// these modes has group or other write bits, so the umask 022 in RunAsNobody cannot mask them.
const std::vector<ModeCase> kModes = {
    {"proj/readable.txt", 0640}, {"proj/run.sh", 0755}, {"proj/secret.txt", 0600}, {"proj/sub/deep.txt", 0644}};

// Keeps the permission, setuid, setgid and sticky bits and drops the file-type bits from st_mode,
// so a stat result compares with a plain mode. For example, a regular file with st_mode 0100755
// gives "0755". Four octal digits and the terminator fit the eight-byte buffer.
std::string Octal(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof(text), "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

class MvCompressOptionsTest : public testing::Test {
protected:
    // Each file is written with the odd time first and then chmodded, because the mode must be set
    // after the file exists. The folders' times are set last, since creating entries inside a
    // folder changes that folder's mtime.
    void SetUp() override
    {
        // The temporary root must be traversable by nobody, who reads the archive through ../ from
        // a subfolder.
        fs::permissions(dir.Path(), fs::perms(0755));
        for (const ModeCase& c : kModes) {
            WriteSource(dir / "src" / c.name, std::string("content of ") + c.name, kOddTime);
            // An ASSERT in SetUp stops the fixture, so a failed chmod skips the test body.
            ASSERT_EQ(0, ::chmod((dir / "src" / c.name).c_str(), c.mode));
        }
        mvcompresstest::SetTimes(dir / "src" / "proj" / "sub", kOddTime);
        mvcompresstest::SetTimes(dir / "src" / "proj", kOddTime);
    }

    // Always archives src/proj as one folder source. Without a caller's delegate it passes a local
    // CancellingDelegate(0), which never cancels and stays alive for the whole Run.
    Verdict Compress(const fs::path& archive, MvCompressFormat format, const MvCompressOptions& options,
                     MvCompressSessionDelegate* delegate = nullptr)
    {
        CancellingDelegate quiet;
        MvCompressSession session(archive.string(), format, delegate != nullptr ? delegate : &quiet);
        session.SetOptions(options);
        // The true flag marks the source as a folder, as in every folder source in these tests.
        session.SetSources({{(dir / "src" / "proj").string(), true}});
        return session.Run();
    }

    // Runs a shell command as nobody in a fresh folder that only nobody can
    // write; returns that folder.
    fs::path RunAsNobody(const std::string& name, const std::string& command)
    {
        // RunAsNobody needs the nobody account to exist; the result is only EXPECTed non-null.
        const passwd* nobody = ::getpwnam("nobody");
        EXPECT_NE(nullptr, nobody);
        const fs::path out = dir / name;
        fs::create_directories(out);
        // Gives the output folder to nobody, so the reader can create files in it without
        // privileges.
        EXPECT_EQ(0, ::chown(out.c_str(), nobody->pw_uid, nobody->pw_gid));
        // setpriv switches the user and group and clears supplementary groups, so modes and times
        // are restored the way an ordinary user restores them. The command runs inside out, which
        // is why readers name the archive as ../t.zip.
        const mvtest::CommandResult run =
            mvtest::Run({"setpriv", "--reuid", "nobody", "--regid", "nogroup", "--clear-groups", "sh", "-c",
                         "umask 022 && " + command},
                        out.string());
        EXPECT_EQ(0, run.exitCode) << command << "\n" << run.output;
        return out;
    }

    // Checks that each file came back with its exact mode, the odd mtime and its content. It also
    // checks that the nested folder exists as a folder with mode 0755. The reader's name is
    // attached to every failure.
    void ExpectModesAndTimes(const fs::path& out, const std::string& reader)
    {
        for (const ModeCase& c : kModes) {
            struct stat status;
            ASSERT_EQ(0, ::stat((out / c.name).c_str(), &status)) << reader << " " << c.name;
            EXPECT_EQ(Octal(c.mode), Octal(status.st_mode)) << reader << " " << c.name;
            // Exact equality with the odd second: a time rounded to two seconds would come back as
            // kSourceTime or kSourceTime + 2.
            EXPECT_EQ(kOddTime, status.st_mtime) << reader << " " << c.name;
            EXPECT_EQ("content of " + std::string(c.name), mvtest::ReadFile(out / c.name)) << reader;
        }
        struct stat folder;
        ASSERT_EQ(0, ::stat((out / "proj" / "sub").c_str(), &folder)) << reader;
        EXPECT_TRUE(S_ISDIR(folder.st_mode));
        EXPECT_EQ("0755", Octal(folder.st_mode)) << reader;
    }

    // Root of each test's tree; the sources live under dir/src/proj.
    mvtest::TempDir dir;
};

TEST_F(MvCompressOptionsTest, ModesAndTimesComeBackForAnUnprivilegedReader)
{
    struct Reader {
        const char* archive;
        MvCompressFormat format;
        const char* command;
    };
    const std::vector<Reader> readers = {
        {"t.zip", MvCompressFormat::Zip, "unzip -q ../t.zip"},
        {"t.zip", MvCompressFormat::Zip, "bsdtar -xf ../t.zip"},
        {"t.7z", MvCompressFormat::SevenZip, "bsdtar -xf ../t.7z"},
        {"t.7z", MvCompressFormat::SevenZip, "7z x -bd -y ../t.7z >/dev/null"},
        {"t.tar.gz", MvCompressFormat::TarGz, "tar xf ../t.tar.gz"},
        {"t.tar.xz", MvCompressFormat::TarXz, "bsdtar -xf ../t.tar.xz"},
    };
    // Numbers the output folders out0, out1 and so on, so each reader extracts into a fresh one.
    int n = 0;
    for (const Reader& r : readers) {
        const fs::path archive = dir / r.archive;
        // Two readers share t.zip and two share t.7z. Each archive is built once, for the first
        // reader that names it, and reused by the next.
        if (!fs::exists(archive)) {
            ASSERT_EQ(Verdict::Succeeded, Compress(archive, r.format, MvCompressOptions()));
            // Makes the archive readable by nobody whatever mode the session gave it.
            fs::permissions(archive, fs::perms(0644));
        }
        // RunAsNobody returns the folder the reader filled, which is then checked under the
        // reader's command as its label.
        ExpectModesAndTimes(RunAsNobody("out" + std::to_string(n++), r.command), r.command);
    }
}

TEST_F(MvCompressOptionsTest, TheChosenFolderHasItsOwnEntry)
{
    for (const auto& [name, format] : std::vector<std::pair<std::string, MvCompressFormat>>{
             {"e.zip", MvCompressFormat::Zip}, {"e.7z", MvCompressFormat::SevenZip}}) {
        ASSERT_EQ(Verdict::Succeeded, Compress(dir / name, format, MvCompressOptions()));
        // Reads the archive through 7z's listing, keyed by path. The chosen folder must appear as
        // its own entry, and its attribute text must start with D, the directory flag.
        const auto listed = mvcompresstest::SevenZipList(dir / name);
        ASSERT_EQ(1u, listed.count("proj")) << name;
        EXPECT_EQ('D', listed.at("proj").at("Attr")[0]) << name;
    }
    // A second, independent check for ZIP. zipinfo -1 prints one name per line, and a stored
    // folder entry ends with a slash, so "proj/" plus a newline proves a real folder entry.
    const mvtest::CommandResult zipinfo = mvtest::Run({"zipinfo", "-1", (dir / "e.zip").string()});
    EXPECT_NE(std::string::npos, zipinfo.output.find("proj/\n")) << zipinfo.output;
}

TEST_F(MvCompressOptionsTest, PasswordsOpenOnlyWithThePassword)
{
    struct PasswordCase {
        const char* archive;
        MvCompressFormat format;
        MvZipCipher cipher;
        bool encryptNames;
        const char* method;  // as 7z l -slt names it
        std::string password;
    };
    // The ZIP writer takes ASCII passwords only; 7z takes any.
    const std::vector<PasswordCase> cases = {
        {"aes.zip", MvCompressFormat::Zip, MvZipCipher::Aes256, false, "AES-256", "open sesame"},
        {"crypto.zip", MvCompressFormat::Zip, MvZipCipher::ZipCrypto, false, "ZipCrypto", "open sesame"},
        {"plain-names.7z", MvCompressFormat::SevenZip, MvZipCipher::Aes256, false, "7zAES", "s\xc3\xa9same"},
        {"hidden-names.7z", MvCompressFormat::SevenZip, MvZipCipher::Aes256, true, "7zAES", "s\xc3\xa9same"},
    };
    // Each case sets the password, cipher and name encryption. The cipher and name flags are given
    // to both formats.
    for (const PasswordCase& c : cases) {
        MvCompressOptions options;
        options.password = c.password;
        options.zipCipher = c.cipher;
        options.encryptNames = c.encryptNames;
        const fs::path archive = dir / c.archive;
        ASSERT_EQ(Verdict::Succeeded, Compress(archive, c.format, options)) << c.archive;

        // The right password must give back the whole tree. The extraction folder holds only proj,
        // just as src does, so the snapshots compare directly.
        const mvtest::CommandResult good = mvtest::SevenZipExtract(archive, dir / (std::string("ok-") + c.archive),
                                                                   options.password);
        ASSERT_EQ(0, good.exitCode) << c.archive << good.output;
        EXPECT_EQ(mvtest::Snapshot(dir / "src"), mvtest::Snapshot(dir / (std::string("ok-") + c.archive)));
        // A wrong password must make 7z fail.
        const mvtest::CommandResult bad =
            mvtest::SevenZipExtract(archive, dir / (std::string("bad-") + c.archive), "wrong");
        EXPECT_NE(0, bad.exitCode) << c.archive;

        // Listing with a wrong password shows the names only when the header is not encrypted. For
        // example, hidden-names.7z has encryptNames true, so namesShown must be false.
        // plain-names.7z must list readable.txt.
        const mvtest::CommandResult listed =
            mvtest::Run({"7z", "l", "-slt", "-pwrong", archive.string()});
        const bool namesShown = listed.output.find("readable.txt") != std::string::npos;
        EXPECT_EQ(!c.encryptNames, namesShown) << c.archive << listed.output;
        // The method line is only readable when the header is, so it is checked only for
        // unencrypted names.
        if (!c.encryptNames) {
            EXPECT_NE(std::string::npos, listed.output.find(c.method)) << c.archive << listed.output;
        }
    }
}

TEST_F(MvCompressOptionsTest, NonAsciiZipPasswordFailsBeforeWriting)
{
    MvCompressOptions options;
    // Contains bytes above 0x7F, which the ZIP writer refuses.
    options.password = "s\xc3\xa9same";
    MvCompressSession session((dir / "p.zip").string(), MvCompressFormat::Zip, nullptr);
    session.SetOptions(options);
    session.SetSources({{(dir / "src" / "proj").string(), true}});
    // The password is rejected by Run itself, reported as Failed with E_INVALIDARG and a fixed
    // reason.
    EXPECT_EQ(Verdict::Failed, session.Run());
    EXPECT_EQ(E_INVALIDARG, session.Result());
    EXPECT_EQ("a ZIP password must be ASCII", session.FailureReason());
    // Only src remains in the root, so neither p.zip nor any temporary file was created.
    EXPECT_EQ((std::vector<std::string>{"src"}), FolderNames(dir.Path()));
    // AcceptsPassword gives the same answer without running a session, so a caller can check a
    // password up front. The same bytes are accepted for 7z.
    EXPECT_FALSE(MvCompressSession::AcceptsPassword(MvCompressFormat::Zip, options.password));
    EXPECT_TRUE(MvCompressSession::AcceptsPassword(MvCompressFormat::Zip, "open sesame"));
    EXPECT_TRUE(MvCompressSession::AcceptsPassword(MvCompressFormat::SevenZip, options.password));
}

TEST_F(MvCompressOptionsTest, LevelsGiveDifferentSizesAndTheSameContent)
{
    std::string text;
    // 20000 lines, each naming i * 7919 % 1000. For example, i = 1 gives 919 and i = 2 gives 838.
    // The text repeats enough that level 9 beats level 1.
    for (int i = 0; i < 20000; ++i) {
        text += "line " + std::to_string(i * 7919 % 1000) + " of a compressible text\n";
    }
    WriteSource(dir / "src" / "proj" / "big.txt", text, kOddTime);
    for (const auto& [extension, format] : std::vector<std::pair<std::string, MvCompressFormat>>{
             {"zip", MvCompressFormat::Zip},
             {"7z", MvCompressFormat::SevenZip},
             {"tar.gz", MvCompressFormat::TarGz},
             {"tar.xz", MvCompressFormat::TarXz}}) {
        std::vector<std::uintmax_t> sizes;
        // Levels 0, 1 and 9 are written to l0, l1 and l9 for each extension, and their sizes are
        // kept in that order.
        for (int level : {0, 1, 9}) {
            MvCompressOptions options;
            options.level = level;
            const std::string name = "l" + std::to_string(level) + "." + extension;
            ASSERT_EQ(Verdict::Succeeded, Compress(dir / name, format, options)) << name;
            sizes.push_back(fs::file_size(dir / name));
            const fs::path out = dir / ("x-" + name);
            fs::create_directories(out);
            // bsdtar reads all four formats, so one extractor checks every level's content.
            mvtest::MustRun({"bsdtar", "-xf", (dir / name).string(), "-C", out.string()});
            EXPECT_EQ(mvtest::Snapshot(dir / "src"), mvtest::Snapshot(out)) << name;
        }
        // gzip and xz have no stored mode: their level 0 compresses as
        // little as the writer can, which for gzip is level 1.
        if (format == MvCompressFormat::Zip || format == MvCompressFormat::SevenZip) {
            // Level 0 stores without compressing in ZIP and 7z, so it must be larger than level 1.
            EXPECT_GT(sizes[0], sizes[1]) << extension;
        }
        // Level 9 must beat level 1 in every format.
        EXPECT_GT(sizes[1], sizes[2]) << extension;
    }
}

// Random bytes, which no level shrinks, so that the volumes are full.
void WriteRandom(const fs::path& path, int kib)
{
    // Writes kib * 1024 random bytes with Python's os.urandom, given the path and size as
    // arguments.
    mvtest::MustRun({"python3", "-c",
                     "import os, sys\nopen(sys.argv[1], 'wb').write(os.urandom(int(sys.argv[2]) * 1024))\n",
                     path.string(), std::to_string(kib)});
}

TEST_F(MvCompressOptionsTest, ThreeVolumesJoinIn7z)
{
    // 300 KiB that does not compress, with 128 KiB volumes: two full volumes hold 262144 bytes and
    // the rest plus headers fill a third. The loop therefore expects exactly three volumes and no
    // fourth.
    WriteRandom(dir / "src" / "proj" / "random.bin", 300);
    for (const auto& [name, format] : std::vector<std::pair<std::string, MvCompressFormat>>{
             {"v.7z", MvCompressFormat::SevenZip}, {"v.zip", MvCompressFormat::Zip}}) {
        MvCompressOptions options;
        options.volumeSize = 128 * 1024;
        ASSERT_EQ(Verdict::Succeeded, Compress(dir / name, format, options)) << name;
        // With a volume size set, only numbered volumes are written, never the plain archive name.
        EXPECT_FALSE(fs::exists(dir / name));
        for (std::size_t i = 0; i < 3; ++i) {
            const fs::path volume = MvVolumeOutStream::VolumeName((dir / name).string(), i);
            ASSERT_TRUE(fs::exists(volume)) << volume;
            if (i < 2) {
                // Every volume but the last must be filled exactly to the volume size; the last
                // one holds the remainder.
                EXPECT_EQ(128u * 1024u, fs::file_size(volume)) << volume;
            }
        }
        EXPECT_FALSE(fs::exists(MvVolumeOutStream::VolumeName((dir / name).string(), 3)));
        const fs::path out = dir / ("x-" + name);
        // 7z is given the first volume and must join the whole set, for both the 7z and the ZIP
        // sets.
        const mvtest::CommandResult joined = mvtest::SevenZipExtract(dir / (name + ".001"), out);
        ASSERT_EQ(0, joined.exitCode) << joined.output;
        EXPECT_EQ(mvtest::Snapshot(dir / "src"), mvtest::Snapshot(out)) << name;
    }
}

TEST_F(MvCompressOptionsTest, CancelledVolumesLeaveNoneAndAnEarlierSetAsItWas)
{
    // 2 MiB of random data in 64 KiB volumes would need about 32 volumes if finished, so the
    // cancels fall while volumes are being written.
    WriteRandom(dir / "src" / "proj" / "random.bin", 2048);
    const fs::path archive = dir / "set" / "v.7z";
    fs::create_directories(archive.parent_path());
    // An earlier set of two volumes with known text, which every cancelled run must leave as it
    // was.
    const std::map<std::string, std::string> earlier = {{"v.7z.001", "old one"}, {"v.7z.002", "old two"}};
    for (const auto& [name, content] : earlier) {
        mvtest::WriteFile(archive.parent_path() / name, content);
    }
    MvCompressOptions options;
    options.volumeSize = 64 * 1024;
    options.level = 1;
    // Cancels at the 1st, 3rd and 8th progress reports. Each time the folder must hold exactly the
    // earlier set: no new volume, no partial file and no temporary file.
    for (int cancelAt : {1, 3, 8}) {
        CancellingDelegate cancelling(cancelAt);
        EXPECT_EQ(Verdict::Cancelled, Compress(archive, MvCompressFormat::SevenZip, options, &cancelling));
        EXPECT_EQ(earlier, mvtest::Snapshot(archive.parent_path())) << cancelAt;
    }
    // A finished set replaces the earlier one whole, longer or shorter.
    mvtest::WriteFile(archive.parent_path() / "v.7z.099", "not part of the set");
    // 100 KiB under a 1 MiB volume size gives a one-volume set, shorter than the earlier
    // two-volume set.
    WriteRandom(dir / "src" / "proj" / "random.bin", 100);
    options.volumeSize = 1024 * 1024;
    ASSERT_EQ(Verdict::Succeeded, Compress(archive, MvCompressFormat::SevenZip, options));
    // The old v.7z.002 is gone even though the new set has no second volume. v.7z.099 stays.
    EXPECT_EQ((std::vector<std::string>{"v.7z.001", "v.7z.099"}), FolderNames(archive.parent_path()));
}

TEST_F(MvCompressOptionsTest, ExistenceCoversEveryVolumeName)
{
    MvCompressOptions options;
    // With a volume size set, DestinationPresence judges the volume names, not the plain archive
    // name.
    options.volumeSize = 1024;
    MvCompressSession session((dir / "v.zip").string(), MvCompressFormat::Zip, nullptr);
    session.SetOptions(options);
    int error = 0;
    EXPECT_EQ(MvCompressSession::Presence::Absent, session.DestinationPresence(error));
    mvtest::WriteFile(dir / "v.zip", "a single archive is not a volume");
    // A plain v.zip does not count while volumes are on.
    EXPECT_EQ(MvCompressSession::Presence::Absent, session.DestinationPresence(error));
    mvtest::WriteFile(dir / "v.zip.007", "a volume of an earlier set");
    // A single volume with any number counts, even with no .001 beside it.
    EXPECT_EQ(MvCompressSession::Presence::Present, session.DestinationPresence(error));
    MvCompressSession single((dir / "v.zip").string(), MvCompressFormat::Zip, nullptr);
    // Without volume options, the plain name is the destination, so v.zip counts.
    EXPECT_EQ(MvCompressSession::Presence::Present, single.DestinationPresence(error));
}

TEST_F(MvCompressOptionsTest, TarFormatsEqualTheSourceWithTheirLinks)
{
    // A relative link to a sibling file and a dangling link to a missing path. Snapshot equality
    // after tar xf requires both links to come back as links with the same targets.
    fs::create_symlink("readable.txt", dir / "src" / "proj" / "link");
    fs::create_symlink("../nowhere", dir / "src" / "proj" / "sub" / "dangling");
    for (const auto& [name, format] : std::vector<std::pair<std::string, MvCompressFormat>>{
             {"t.tar.gz", MvCompressFormat::TarGz}, {"t.tar.xz", MvCompressFormat::TarXz}}) {
        MvCompressOptions options;
        // Neither applies to tar: the archive is one plain file.
        options.password = "ignored";
        // A volume size far below the archive's size would split a ZIP or 7z archive. Here it must
        // still give one regular file.
        options.volumeSize = 1024;
        ASSERT_EQ(Verdict::Succeeded, Compress(dir / name, format, options)) << name;
        EXPECT_TRUE(fs::is_regular_file(dir / name));
        const fs::path out = dir / ("x-" + name);
        fs::create_directories(out);
        mvtest::MustRun({"tar", "xf", (dir / name).string(), "-C", out.string()});
        EXPECT_EQ(mvtest::Snapshot(dir / "src"), mvtest::Snapshot(out)) << name;
        const mvtest::CommandResult type = mvtest::Run({"file", "-b", (dir / name).string()});
        // file -b names the compressor, so each archive is checked to be really gzip or XZ.
        EXPECT_NE(std::string::npos, type.output.find(name == "t.tar.gz" ? "gzip" : "XZ")) << type.output;
    }
}

TEST_F(MvCompressOptionsTest, CancelledTarLeavesNothing)
{
    // 4 MiB of random data, so the cancel at the second progress report comes long before the end.
    WriteRandom(dir / "src" / "proj" / "random.bin", 4096);
    for (const auto& [name, format] : std::vector<std::pair<std::string, MvCompressFormat>>{
             {"t.tar.gz", MvCompressFormat::TarGz}, {"t.tar.xz", MvCompressFormat::TarXz}}) {
        CancellingDelegate cancelling(2);
        EXPECT_EQ(Verdict::Cancelled, Compress(dir / name, format, MvCompressOptions(), &cancelling)) << name;
        // After the cancel, only src is left in the root: no archive and no partial or temporary
        // file.
        EXPECT_EQ((std::vector<std::string>{"src"}), FolderNames(dir.Path())) << name;
    }
}

// A full disk fails the compressor's writes; the failure comes back through
// the pipe to the tar writer and out of the session with its errno, and the
// earlier archive stays as it was.
TEST_F(MvCompressOptionsTest, FullDiskUnderTarKeepsTheOldArchive)
{
    WriteRandom(dir / "src" / "proj" / "random.bin", 1024);
    // A 512 KiB tmpfs; the 1 MiB source cannot fit in it.
    mvtest::TmpfsMount disk("size=512k");
    // Mounting needs root; without it the test fails here rather than skipping.
    ASSERT_TRUE(disk.IsMounted()) << "mount -t tmpfs needs root";
    for (const auto& [name, format] : std::vector<std::pair<std::string, MvCompressFormat>>{
             {"t.tar.gz", MvCompressFormat::TarGz}, {"t.tar.xz", MvCompressFormat::TarXz}}) {
        // The earlier archives are written before the disk is filled, so they exist to be kept.
        mvtest::WriteFile(disk / name, "the earlier archive");
    }
    // Fill takes the remaining space with a file named filler, which is why filler appears in the
    // final listing.
    disk.Fill("filler");
    for (const auto& [name, format] : std::vector<std::pair<std::string, MvCompressFormat>>{
             {"t.tar.gz", MvCompressFormat::TarGz}, {"t.tar.xz", MvCompressFormat::TarXz}}) {
        // No options are set, so this runs with the defaults.
        MvCompressSession session((disk / name).string(), format, nullptr);
        session.SetSources({{(dir / "src" / "proj").string(), true}});
        EXPECT_EQ(Verdict::DestinationUnwritable, session.Run()) << name;
        // The write error comes back as ENOSPC, converted to the session's result code.
        EXPECT_EQ(MvResultFromErrno(ENOSPC), session.Result()) << name;
        EXPECT_EQ("the earlier archive", mvtest::ReadFile(disk / name));
    }
    // Nothing but the filler and the two untouched archives is left: no temporary file survived
    // the failure.
    EXPECT_EQ((std::vector<std::string>{"filler", "t.tar.gz", "t.tar.xz"}), FolderNames(disk.Path()));
}

}  // namespace
