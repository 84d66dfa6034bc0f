// Archives inside compressed files (tarballs of every compression GNU tar and
// Python's tarfile write, RPM payloads made by rpmbuild), extracted in one
// step through the session and through mvarc, compared with `tar xf`; damage in
// the compressed layer, cancels and the names of compressed files that hold no
// archive.
#include <sys/stat.h>

#include <atomic>
#include <fstream>

#include <algorithm>

#include <gtest/gtest.h>

#include "MvArchiveTestSupport.h"
#include "archive/MvExtractSession.h"
#include "archive/MvExtractSessionDelegate.h"
#include "archive/MvTopFolderLift.h"
#include "engine/MvCharacterType.h"

namespace {

namespace fs = boost::filesystem;
using Verdict = MvExtractSession::Verdict;

std::string Pseudorandom(std::size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    std::uint32_t state = seed * 2654435761u + 1;
    for (char& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

const std::map<std::string, std::string>& SourceTree()
{
    static const std::map<std::string, std::string> tree{
        {"proj/readme.txt", "read me\n"},
        {"proj/src/main.c", std::string(30000, 'c')},
        {"proj/src/deep/data.bin", Pseudorandom(300000, 1)},
        {"proj/empty.txt", ""},
        {"proj/\xe6\x96\x87\xe6\xa1\xa3.txt", "chinese name\n"},
    };
    return tree;
}

// Every entry's modification time below root, folders and files alike.
std::map<std::string, std::time_t> Times(const fs::path& root)
{
    std::map<std::string, std::time_t> times;
    for (fs::recursive_directory_iterator it(root), end; it != end; ++it) {
        times[it->path().lexically_relative(root).generic_string()] = fs::last_write_time(it->path());
    }
    return times;
}

// Reports progress and cancels from the given progress call on.
class CountingUser : public MvExtractSessionDelegate {
public:
    explicit CountingUser(int cancelAt = 0) : m_cancelAt(cancelAt) {}
    void PasswordNeeded(MvExtractSession& session, bool /*afterWrongPassword*/) override { session.RefusePassword(); }
    void ProgressChanged(MvExtractSession& session) override
    {
        if (++m_calls == m_cancelAt) {
            session.Cancel();
        }
        m_lastCompleted = session.Completed();
        m_lastTotal = session.Total();
    }
    int Calls() const { return m_calls; }
    std::uint64_t LastCompleted() const { return m_lastCompleted; }
    std::uint64_t LastTotal() const { return m_lastTotal; }

private:
    const int m_cancelAt;
    std::atomic<int> m_calls{0};
    std::atomic<std::uint64_t> m_lastCompleted{0};
    std::atomic<std::uint64_t> m_lastTotal{0};
};

class NestedArchive : public ::testing::Test {
protected:
    // As mvarc and the application run: the library reads cpio names as
    // UTF-8 only under a UTF-8 character type.
    static void SetUpTestSuite() { mvlocale::UseUtf8CharacterType(); }

    void SetUp() override
    {
        mvarchivetest::WriteTree(m_work / "src", SourceTree());
        // Fixed times, so that a tree that lost them shows.
        for (fs::recursive_directory_iterator it(m_work / "src"), end; it != end; ++it) {
            fs::last_write_time(it->path(), 1500000000 + static_cast<std::time_t>(it->path().size()));
        }
        fs::last_write_time(m_work / "src" / "proj", 1400000000);
        fs::create_directories(m_root.Path());
    }

    // GNU tar of the source's proj folder, with tar's options.
    fs::path Tar(const std::string& name, const std::vector<std::string>& options)
    {
        std::vector<std::string> argv{"tar"};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back((m_root / name).string());
        argv.push_back("proj");
        mvtest::MustRun(argv, (m_work / "src").string());
        return m_root / name;
    }

    fs::path PythonTar(const std::string& name, const std::string& mode)
    {
        mvtest::MustRun({"python3", "-c",
                         "import sys, tarfile\n"
                         "with tarfile.open(sys.argv[1], sys.argv[2], format=tarfile.PAX_FORMAT) as t:\n"
                         "    t.add('proj')\n",
                         (m_root / name).string(), mode},
                        (m_work / "src").string());
        return m_root / name;
    }

    // A tar piped through a compressor's command.
    fs::path CompressedTar(const std::string& name, const std::string& compressor)
    {
        mvtest::MustRun({"sh", "-c", "tar -cf - proj | " + compressor + " > '" + (m_root / name).string() + "'"},
                        (m_work / "src").string());
        return m_root / name;
    }

    // What `tar xf` gives for archive.
    fs::path Reference(const fs::path& archive)
    {
        const fs::path reference = m_work / ("reference-" + archive.filename().string());
        fs::create_directories(reference);
        mvtest::MustRun({"tar", "-xf", archive.string(), "-C", reference.string()});
        return reference;
    }

    // Only the archive is left in the folder beside it.
    // Only the archive, and the folders named, are left in the folder beside it.
    void ExpectNothingBesides(const fs::path& archive, std::vector<std::string> folders = {})
    {
        std::vector<std::string> names;
        for (fs::directory_iterator it(archive.parent_path()), end; it != end; ++it) {
            names.push_back(it->path().filename().string());
        }
        folders.push_back(archive.filename().string());
        std::sort(names.begin(), names.end());
        std::sort(folders.begin(), folders.end());
        EXPECT_EQ(names, folders);
    }

    mvtest::TempDir m_work;
    mvtest::TempDir m_root;
};

struct TarballCase {
    const char* name;
    const char* file;
    // Makes the archive in the fixture's root.
    fs::path (*make)(NestedArchive& fixture, const std::string& file);
};

class NestedArchiveTarballs : public NestedArchive, public ::testing::WithParamInterface<TarballCase> {
public:
    static fs::path GnuTar(NestedArchive& f, const std::string& file, const std::vector<std::string>& options)
    {
        return static_cast<NestedArchiveTarballs&>(f).Tar(file, options);
    }
    static fs::path Python(NestedArchive& f, const std::string& file, const std::string& mode)
    {
        return static_cast<NestedArchiveTarballs&>(f).PythonTar(file, mode);
    }
    static fs::path Piped(NestedArchive& f, const std::string& file, const std::string& compressor)
    {
        return static_cast<NestedArchiveTarballs&>(f).CompressedTar(file, compressor);
    }
};

// Every compression gives the tree tar xf gives, in a folder named after the
// tarball without its extensions: the tarball's own top folder proj is that
// folder, not a folder inside it.
TEST_P(NestedArchiveTarballs, GiveTheTreeTarGives)
{
    const fs::path archive = GetParam().make(*this, GetParam().file);
    const fs::path reference = Reference(archive);
    CountingUser user;
    MvExtractSession session(archive.string(), &user);

    ASSERT_EQ(session.Run(), Verdict::Succeeded) << std::hex << session.Result();
    EXPECT_EQ(session.Destination(), (m_root / "proj").string());
    EXPECT_EQ(mvtest::Snapshot(m_root / "proj"), mvtest::Snapshot(reference / "proj"));
    EXPECT_EQ(Times(m_root / "proj"), Times(reference / "proj"));
    EXPECT_EQ(session.ReadersUsed(), 1u);
    // Progress is counted on the compressed file, and ends full.
    EXPECT_EQ(session.Total(), fs::file_size(archive));
    EXPECT_EQ(session.Completed(), session.Total());
    EXPECT_GT(user.Calls(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Compressions, NestedArchiveTarballs,
    ::testing::Values(
        TarballCase{"gzip", "proj.tar.gz", [](NestedArchive& f, const std::string& n) {
                        return NestedArchiveTarballs::GnuTar(f, n, {"-czf"});
                    }},
        TarballCase{"tgz", "proj.tgz", [](NestedArchive& f, const std::string& n) {
                        return NestedArchiveTarballs::GnuTar(f, n, {"-czf"});
                    }},
        TarballCase{"bzip2", "proj.tar.bz2", [](NestedArchive& f, const std::string& n) {
                        return NestedArchiveTarballs::GnuTar(f, n, {"-cjf"});
                    }},
        TarballCase{"xz", "proj.tar.xz", [](NestedArchive& f, const std::string& n) {
                        return NestedArchiveTarballs::GnuTar(f, n, {"-cJf"});
                    }},
        TarballCase{"zstd", "proj.tar.zst", [](NestedArchive& f, const std::string& n) {
                        return NestedArchiveTarballs::GnuTar(f, n, {"--zstd", "-cf"});
                    }},
        TarballCase{"lzma", "proj.tlz", [](NestedArchive& f, const std::string& n) {
                        return NestedArchiveTarballs::Piped(f, n, "xz --format=lzma -c");
                    }},
        TarballCase{"compress", "proj.tar.Z", [](NestedArchive& f, const std::string& n) {
                        return NestedArchiveTarballs::Piped(f, n, "compress -f -c");
                    }},
        TarballCase{"xz_multithreaded", "proj.txz", [](NestedArchive& f, const std::string& n) {
                        return NestedArchiveTarballs::Piped(f, n, "xz -T2 --block-size=65536 -c");
                    }},
        TarballCase{"python_gzip", "proj.tar.gz", [](NestedArchive& f, const std::string& n) {
                        return NestedArchiveTarballs::Python(f, n, "w:gz");
                    }},
        // Several gzip members one after the other, as `cat a.gz b.gz` and
        // pigz make them; the first ends inside a tar header.
        TarballCase{"gzip_members", "proj.tar.gz", [](NestedArchive& f, const std::string& n) {
                        return NestedArchiveTarballs::Piped(f, n, "{ head -c 1300 | gzip -c; gzip -1 -c; }");
                    }},
        TarballCase{"python_gzip_members", "proj.tgz", [](NestedArchive& f, const std::string& n) {
                        return NestedArchiveTarballs::Piped(
                            f, n,
                            "python3 -c \"import gzip, sys\n"
                            "data = sys.stdin.buffer.read()\n"
                            "for at in range(0, len(data), 70000):\n"
                            "    sys.stdout.buffer.write(gzip.compress(data[at:at + 70000]))\"");
                    }},
        TarballCase{"python_bzip2", "proj.tar.bz2", [](NestedArchive& f, const std::string& n) {
                        return NestedArchiveTarballs::Python(f, n, "w:bz2");
                    }},
        TarballCase{"python_xz", "proj.tar.xz", [](NestedArchive& f, const std::string& n) {
                        return NestedArchiveTarballs::Python(f, n, "w:xz");
                    }},
        // Found by content, not by name.
        TarballCase{"misnamed", "proj.tar.bz2", [](NestedArchive& f, const std::string& n) {
                        return NestedArchiveTarballs::GnuTar(f, n, {"-czf"});
                    }}),
    [](const ::testing::TestParamInfo<TarballCase>& info) { return std::string(info.param.name); });

// Where lifting the tarball's top folder would change what the tree means,
// or the tarball is not all in one folder named like it, the folder made for
// the tarball holds the tree as tar xf gives it.
struct KeptLayoutCase {
    const char* name;
    // Shell commands run in an empty folder; the tarball is made of its entries.
    const char* tree;
};

class NestedArchiveKeptLayout : public NestedArchive, public ::testing::WithParamInterface<KeptLayoutCase> {};

TEST_P(NestedArchiveKeptLayout, IsWhatTarGivesInTheNewFolder)
{
    const fs::path source = m_work / "layout";
    fs::create_directories(source);
    mvtest::MustRun({"sh", "-c", GetParam().tree}, source.string());
    const fs::path archive = m_root / "proj.tar.gz";
    mvtest::MustRun({"sh", "-c", "tar -czf '" + archive.string() + "' *"}, source.string());
    const fs::path reference = Reference(archive);

    MvExtractSession session(archive.string(), nullptr);
    ASSERT_EQ(session.Run(), Verdict::Succeeded) << std::hex << session.Result();
    EXPECT_EQ(session.Destination(), (m_root / "proj").string());
    EXPECT_EQ(mvtest::Snapshot(m_root / "proj"), mvtest::Snapshot(reference));
    ExpectNothingBesides(archive, {"proj"});
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, NestedArchiveKeptLayout,
    ::testing::Values(
        // Lifted, ../proj/readme.txt would lead to a proj beside the new folder.
        KeptLayoutCase{"link_through_the_top", "mkdir proj && echo r > proj/readme.txt && "
                                               "ln -s ../proj/readme.txt proj/link"},
        // up leads to proj, so sub/up/.. leads to the folder above proj: the
        // text counts one level too few.
        KeptLayoutCase{"link_through_a_link", "mkdir -p proj/sub && echo r > proj/readme.txt && "
                                              "ln -s .. proj/sub/up && ln -s sub/up/.. proj/esc"},
        KeptLayoutCase{"two_top_entries", "mkdir proj && echo r > proj/readme.txt && echo n > notes.txt"},
        KeptLayoutCase{"other_top_folder", "mkdir project && echo r > project/readme.txt"},
        KeptLayoutCase{"file_named_like_it", "echo r > proj"}),
    [](const ::testing::TestParamInfo<KeptLayoutCase>& info) { return std::string(info.param.name); });

// A plain tar under a compressed tarball's name is read as the tar it is,
// its top folder proj the new folder as well.
TEST_F(NestedArchive, APlainTarNamedLikeATarballGivesTheSameTree)
{
    const fs::path archive = m_root / "proj.tar.gz";
    mvtest::MustRun({"tar", "-cf", archive.string(), "proj"}, (m_work / "src").string());
    MvExtractSession session(archive.string(), nullptr);
    ASSERT_EQ(session.Run(), Verdict::Succeeded) << std::hex << session.Result();
    EXPECT_EQ(session.Destination(), (m_root / "proj").string());
    EXPECT_EQ(mvtest::Snapshot(m_root / "proj"), mvtest::Snapshot(m_work / "src" / "proj"));
}

// A link that stays inside the top folder does not stop the lift.
TEST_F(NestedArchive, LinksInsideTheTopFolderAreLiftedWithIt)
{
    const fs::path source = m_work / "layout";
    fs::create_directories(source);
    mvtest::MustRun({"sh", "-c",
                     "mkdir -p proj/sub && echo r > proj/readme.txt && ln -s ../readme.txt proj/sub/up && "
                     "ln -s sub/../readme.txt proj/same"},
                    source.string());
    const fs::path archive = m_root / "proj.tgz";
    mvtest::MustRun({"tar", "-czf", archive.string(), "proj"}, source.string());
    MvExtractSession session(archive.string(), nullptr);
    ASSERT_EQ(session.Run(), Verdict::Succeeded) << std::hex << session.Result();
    EXPECT_EQ(mvtest::Snapshot(m_root / "proj"), mvtest::Snapshot(Reference(archive) / "proj"));
    EXPECT_EQ(fs::read_symlink(m_root / "proj" / "sub" / "up").string(), "../readme.txt");
    ExpectNothingBesides(archive, {"proj"});
}

TEST(TopFolderLift, LinkTargetsThatStayBelowTheTopFolder)
{
    struct Case {
        const char* target;
        int depth;
        bool stays;
    };
    const Case cases[] = {
        {"readme.txt", 0, true},        {"sub/../readme.txt", 0, true}, {"../readme.txt", 1, true},
        {"../readme.txt", 0, false},    {"../proj/readme.txt", 0, false}, {"a/../../x", 0, false},
        {"./x", 0, true},               {"/etc/passwd", 3, false},      {"", 0, false},
        {"../../x", 1, false},          {"x/", 0, true},                {"..", 1, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MvTopFolderLift::TargetStaysBelow(c.target, c.depth), c.stays) << c.target << " at " << c.depth;
    }
}

// A cpio inside gzip is a stream archive like a tar.
TEST_F(NestedArchive, ACpioInGzipGivesItsFiles)
{
    const fs::path archive = m_root / "proj.cpio.gz";
    mvtest::MustRun({"sh", "-c", "find proj | cpio -o -H newc 2>/dev/null | gzip > '" + archive.string() + "'"},
                    (m_work / "src").string());
    MvExtractSession session(archive.string(), nullptr);
    ASSERT_EQ(session.Run(), Verdict::Succeeded) << std::hex << session.Result();
    EXPECT_EQ(session.Destination(), (m_root / "proj.cpio").string());
    EXPECT_EQ(mvtest::Snapshot(m_root / "proj.cpio" / "proj"), mvtest::Snapshot(m_work / "src" / "proj"));
}

struct DamageCase {
    const char* name;
    const char* file;
    const char* tarOption;
    // Changes the made file in place.
    void (*damage)(const fs::path& archive);
};

// Byte at of the file, counted from its end when negative, changed.
void FlipByte(const fs::path& archive, std::streamoff at)
{
    std::fstream file(archive.string(), std::ios::in | std::ios::out | std::ios::binary);
    file.seekg(at, at < 0 ? std::ios::end : std::ios::beg);
    char byte = 0;
    file.get(byte);
    file.seekp(at, at < 0 ? std::ios::end : std::ios::beg);
    file.put(static_cast<char>(byte ^ 0x5A));
}

// The trailer: CRC-32, then the size, four bytes each.
void FlipGzipCrc(const fs::path& archive)
{
    FlipByte(archive, -8);
}

void FlipGzipSize(const fs::path& archive)
{
    FlipByte(archive, -4);
}

// In the middle of the deflate data, where only the trailer's CRC may catch
// it (in a stored block of the random file).
void FlipDeflateData(const fs::path& archive)
{
    FlipByte(archive, static_cast<std::streamoff>(fs::file_size(archive) / 2));
}

void FlipDeflateHeader(const fs::path& archive)
{
    // The first block's header follows gzip's ten-byte header.
    FlipByte(archive, 10);
}

// No gzip at all under a tarball's name.
void ReplaceWithText(const fs::path& archive)
{
    mvtest::WriteFile(archive, "no gzip here, only text\n" + std::string(4000, 't'));
}

void CutToTwoThirds(const fs::path& archive)
{
    fs::resize_file(archive, fs::file_size(archive) * 2 / 3);
}

void CutTheLastByte(const fs::path& archive)
{
    fs::resize_file(archive, fs::file_size(archive) - 1);
}

class NestedArchiveDamage : public NestedArchive, public ::testing::WithParamInterface<DamageCase> {};

// Damage in the compressed layer fails the run, whether or not the tar
// inside came out whole, and leaves nothing.
TEST_P(NestedArchiveDamage, FailsLeavingNothing)
{
    const fs::path archive = Tar(GetParam().file, {"-c", GetParam().tarOption, "-f"});
    GetParam().damage(archive);
    MvExtractSession session(archive.string(), nullptr);
    EXPECT_NE(session.Run(), Verdict::Succeeded);
    EXPECT_NE(session.Result(), S_OK);
    ExpectNothingBesides(archive);

    const fs::path given = m_work / "given";
    MvExtractSession into(archive.string(), nullptr);
    into.SetDestination(given.string());
    EXPECT_NE(into.Run(), Verdict::Succeeded);
    EXPECT_NE(into.Result(), S_OK);
    EXPECT_FALSE(fs::exists(given));
}

INSTANTIATE_TEST_SUITE_P(Damages, NestedArchiveDamage,
                         ::testing::Values(DamageCase{"gzip_crc", "proj.tar.gz", "-z", FlipGzipCrc},
                                           DamageCase{"gzip_size", "proj.tar.gz", "-z", FlipGzipSize},
                                           DamageCase{"gzip_data", "proj.tar.gz", "-z", FlipDeflateData},
                                           DamageCase{"gzip_block_header", "proj.tar.gz", "-z", FlipDeflateHeader},
                                           DamageCase{"gzip_not_gzip", "proj.tar.gz", "-z", ReplaceWithText},
                                           DamageCase{"gzip_cut", "proj.tar.gz", "-z", CutToTwoThirds},
                                           DamageCase{"gzip_last_byte", "proj.tar.gz", "-z", CutTheLastByte},
                                           DamageCase{"xz_cut", "proj.tar.xz", "-J", CutToTwoThirds},
                                           DamageCase{"xz_last_byte", "proj.tar.xz", "-J", CutTheLastByte},
                                           DamageCase{"bzip2_cut", "proj.tar.bz2", "-j", CutToTwoThirds},
                                           DamageCase{"zstd_cut", "proj.tar.zst", "--zstd", CutToTwoThirds}),
                         [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

TEST_F(NestedArchive, ACancelMidRunLeavesNothing)
{
    mvarchivetest::WriteTree(m_work / "src", {{"proj/big1.bin", Pseudorandom(6u << 20, 2)},
                                              {"proj/big2.bin", Pseudorandom(6u << 20, 3)}});
    const fs::path archive = Tar("proj.tar.gz", {"-czf"});
    CountingUser user(2);
    MvExtractSession session(archive.string(), &user);
    EXPECT_EQ(session.Run(), Verdict::Cancelled);
    EXPECT_EQ(session.Result(), E_ABORT);
    EXPECT_LT(user.LastCompleted(), user.LastTotal());
    ExpectNothingBesides(archive);
}

// A compressed file that holds no archive comes out under the name it had.
TEST_F(NestedArchive, ACompressedFileThatIsNoArchiveKeepsItsName)
{
    const std::string text = "just notes\n" + std::string(5000, 'n');
    mvtest::WriteFile(m_work / "notes.txt", text);
    struct Case {
        const char* file;
        const char* command;
        const char* folder;
        const char* item;
    };
    const Case cases[] = {
        {"notes.txt.gz", "gzip -c", "notes.txt", "notes.txt"},
        {"notes.txt.gz", "gzip -n -c", "notes.txt", "notes.txt"},
        {"notes.txt.xz", "xz -c", "notes.txt", "notes.txt"},
        {"notes.txt.bz2", "bzip2 -c", "notes.txt", "notes.txt"},
        {"notes.txt.zst", "zstd -q -c", "notes.txt", "notes.txt"},
        {"notes.lzma", "xz --format=lzma -c", "notes", "notes"},
        // The tar's old extension on what turns out to be no tar.
        {"notes.tlz", "xz --format=lzma -c", "notes", "notes.tar"},
    };
    for (const Case& c : cases) {
        mvtest::TempDir root;
        const fs::path archive = root / c.file;
        mvtest::MustRun({"sh", "-c", std::string(c.command) + " notes.txt > '" + archive.string() + "'"},
                        m_work.Path().string());
        MvExtractSession session(archive.string(), nullptr);
        ASSERT_EQ(session.Run(), Verdict::Succeeded) << c.file << " " << c.command;
        EXPECT_EQ(session.Destination(), (root / c.folder).string()) << c.file;
        EXPECT_EQ(mvtest::Snapshot(root / c.folder), (std::map<std::string, std::string>{{c.item, text}}))
            << c.file << " " << c.command;
    }
}

TEST_F(NestedArchive, MvarcExtractsATarballInOneStep)
{
    struct Case {
        const char* file;
        const char* tarOptions;
        void (*damage)(const fs::path& archive);
    };
    for (const Case& c : {Case{"proj.tar.xz", "-cJf", CutToTwoThirds}, Case{"proj.tar.gz", "-czf", FlipGzipCrc}}) {
        const fs::path archive = Tar(c.file, {c.tarOptions});
        const fs::path destination = m_work / "out";
        const mvtest::CommandResult run =
            mvtest::Run({MORVEL_MVARC_PATH, "extract", archive.string(), destination.string()});
        EXPECT_EQ(run.exitCode, 0) << c.file << " " << run.output;
        EXPECT_EQ(run.output, "") << c.file;
        EXPECT_EQ(mvtest::Snapshot(destination), mvtest::Snapshot(Reference(archive))) << c.file;

        c.damage(archive);
        const fs::path second = m_work / "second";
        const mvtest::CommandResult failed =
            mvtest::Run({MORVEL_MVARC_PATH, "extract", archive.string(), second.string()});
        EXPECT_EQ(failed.exitCode, 1) << c.file << " " << failed.output;
        EXPECT_FALSE(fs::exists(second)) << c.file;
        fs::remove_all(destination);
        fs::remove(archive);
    }
}

// ---- RPM packages ----------------------------------------------------------

class NestedArchiveRpm : public NestedArchive, public ::testing::WithParamInterface<const char*> {
protected:
    // An RPM of the source's proj folder installed below /opt, its payload
    // compressed as rpmbuild's payload setting says ("w9.gzdio").
    fs::path Rpm(const std::string& payload)
    {
        const fs::path top = m_work / "rpmtop";
        mvtest::WriteFile(m_work / "p.rpmbuild",
                          "Name: mvproj\nVersion: 1.0\nRelease: 1\nSummary: test\nLicense: MIT\nBuildArch: noarch\n"
                          "%description\ntest\n"
                          "%install\nmkdir -p %{buildroot}/opt\ncp -a %{_sourcedir}/proj %{buildroot}/opt/\n"
                          "%files\n/opt/proj\n");
        mvtest::MustRun({"rpmbuild", "-bb", "--quiet", "--define", "_topdir " + top.string(), "--define",
                         "_sourcedir " + (m_work / "src").string(), "--define", "_binary_payload " + payload,
                         "--define", "__os_install_post %{nil}", (m_work / "p.rpmbuild").string()});
        const fs::path made = top / "RPMS" / "noarch" / "mvproj-1.0-1.noarch.rpm";
        fs::rename(made, m_root / "mvproj.rpm");
        return m_root / "mvproj.rpm";
    }
};

TEST_P(NestedArchiveRpm, GivesItsPayloadsFiles)
{
    const fs::path archive = Rpm(GetParam());
    MvExtractSession session(archive.string(), nullptr);
    ASSERT_EQ(session.Run(), Verdict::Succeeded) << std::hex << session.Result();
    EXPECT_EQ(session.Destination(), (m_root / "mvproj").string());
    EXPECT_EQ(mvtest::Snapshot(m_root / "mvproj" / "opt" / "proj"), mvtest::Snapshot(m_work / "src" / "proj"));
    EXPECT_EQ(session.Completed(), fs::file_size(archive));
}

INSTANTIATE_TEST_SUITE_P(Payloads, NestedArchiveRpm, ::testing::Values("w9.gzdio", "w2.xzdio", "w3.zstdio"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param).substr(3, 2);
                         });

}  // namespace
