// Trees where the library's own reader goes wrong, extracted through the
// session as mvarc and the window run it and compared with the tool that
// wrote the archive: sparse tar members (GNU tar's old form and the pax forms
// 0.0, 0.1 and 1.0) at their full size and with their holes; tars that GNU
// tar writes for incremental dumps, whose folders the library put below a
// wrong name; cpio hard links whose data comes with the first link; empty
// folders of tars of every format.
#include <sys/stat.h>

#include <functional>

#include <boost/crc.hpp>

#include <gtest/gtest.h>

#include "MvArchiveTestSupport.h"
#include "archive/MvExtractSession.h"

namespace {

namespace fs = boost::filesystem;
using Tree = std::map<std::string, std::string>;
using Verdict = MvExtractSession::Verdict;

constexpr std::size_t kMiB = 1u << 20;

// Writes a file of size bytes that holds data only at the given offsets; the
// rest is never written, so the file system leaves holes there.
void WriteSparse(const fs::path& path, std::size_t size, const std::map<std::size_t, std::string>& pieces)
{
    std::string program =
        "import sys\n"
        "f = open(sys.argv[1], 'wb')\n"
        "f.truncate(int(sys.argv[2]))\n"
        "for i in range(3, len(sys.argv), 2):\n"
        "    f.seek(int(sys.argv[i])); f.write(bytes.fromhex(sys.argv[i + 1]))\n";
    std::vector<std::string> args{path.string(), std::to_string(size)};
    for (const auto& [offset, data] : pieces) {
        static const char* digits = "0123456789abcdef";
        std::string hex;
        for (unsigned char c : data) {
            hex += digits[c >> 4];
            hex += digits[c & 15];
        }
        args.push_back(std::to_string(offset));
        args.push_back(hex);
    }
    const mvtest::CommandResult made = mvtest::RunPython(program, args);
    ASSERT_EQ(made.exitCode, 0) << made.output;
}

std::string Pattern(std::size_t size, char seed)
{
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        data[i] = static_cast<char>(seed + i * 7 % 251);
    }
    return data;
}

// A tree with two sparse files (one ending in a hole, one in data), a plain
// file, an empty folder and a hard link.
void MakeSparseSource(const fs::path& root)
{
    fs::create_directories(root / "empty");
    fs::create_directories(root / "data");
    WriteSparse(root / "data/ends-in-hole.img", 4 * kMiB, {{kMiB, Pattern(8192, 'a')}, {3 * kMiB + 5, "xyz"}});
    WriteSparse(root / "data/ends-in-data.img", 2 * kMiB + 10, {{2 * kMiB, Pattern(10, 'q')}});
    mvtest::WriteFile(root / "plain.txt", "not sparse\n");
    fs::create_hard_link(root / "plain.txt", root / "data/plain-link.txt");
}

std::uint64_t AllocatedBytes(const fs::path& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? static_cast<std::uint64_t>(status.st_blocks) * 512u : 0;
}

// Path -> "size CRC-32" (folders stay "/"): sparse files are megabytes of
// zeros, too many to print when a comparison fails.
Tree Summary(const Tree& tree)
{
    Tree summary;
    for (const auto& [path, content] : tree) {
        boost::crc_32_type crc;
        crc.process_bytes(content.data(), content.size());
        summary[path] = content == "/" ? content : std::to_string(content.size()) + " " + std::to_string(crc.checksum());
    }
    return summary;
}

Tree ExtractWithGnuTar(const fs::path& archive, const fs::path& folder)
{
    fs::create_directories(folder);
    mvtest::MustRun({"tar", "-x", "-f", archive.string(), "-C", folder.string()});
    return mvtest::Snapshot(folder);
}

struct Outcome {
    Verdict verdict;
    Tree tree;
};

Outcome ExtractWithSession(const fs::path& archive, const fs::path& destination)
{
    MvExtractSession session(archive.string(), nullptr);
    session.SetDestination(destination.string());
    const Verdict verdict = session.Run();
    return Outcome{verdict, fs::exists(destination) ? mvtest::Snapshot(destination) : Tree()};
}

struct TarCase {
    const char* name;
    std::vector<std::string> options;
};

class MvSparseTarTest : public ::testing::TestWithParam<TarCase> {};

TEST_P(MvSparseTarTest, ComesOutAsGnuTarExtractsIt)
{
    mvtest::TempDir work;
    MakeSparseSource(work / "source");
    const fs::path archive = work / "sparse.tar";
    std::vector<std::string> create{"tar", "-c", "-S", "-f", archive.string()};
    create.insert(create.end(), GetParam().options.begin(), GetParam().options.end());
    create.insert(create.end(), {"-C", (work / "source").string(), "."});
    mvtest::MustRun(create);
    const Tree expected = ExtractWithGnuTar(archive, work / "tar");
    ASSERT_EQ(expected.at("data/ends-in-hole.img").size(), 4 * kMiB);

    const Outcome ours = ExtractWithSession(archive, work / "ours");
    EXPECT_EQ(ours.verdict, Verdict::Succeeded);
    EXPECT_EQ(Summary(ours.tree), Summary(expected));
    for (const char* name : {"data/ends-in-hole.img", "data/ends-in-data.img"}) {
        // Holes where the file system keeps those of tar's own extraction.
        if (AllocatedBytes(work / "tar" / name) < kMiB) {
            EXPECT_LT(AllocatedBytes(work / "ours" / name), kMiB) << name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    GnuTar, MvSparseTarTest,
    ::testing::Values(TarCase{"gnu", {"--format=gnu"}},
                      TarCase{"pax00", {"--format=posix", "--sparse-version=0.0"}},
                      TarCase{"pax01", {"--format=posix", "--sparse-version=0.1"}},
                      TarCase{"pax10", {"--format=posix", "--sparse-version=1.0"}}),
    [](const ::testing::TestParamInfo<TarCase>& info) { return std::string(info.param.name); });

// A sparse member in pax form 1.0 written with Python's tarfile, which reads
// sparse members but writes none of its own: the map and the stored pieces
// are put into the member's data (the map ending, as GNU tar ends it, with an
// empty piece at the full size), its records into its pax header. The
// pieces are whole 512-byte blocks, where GNU tar and libarchive agree on
// where the stored pieces lie.
TEST(MvSparseTarByPython, ComesOutAsGnuTarExtractsIt)
{
    mvtest::TempDir work;
    const fs::path archive = work / "python.tar";
    const mvtest::CommandResult made = mvtest::RunPython(
        "import io, sys, tarfile\n"
        "size = 1000000\n"
        "pieces = [(100352, b'first' * 1024), (700416, b'second' * 512), (size, b'')]\n"
        "lines = [str(len(pieces))] + [str(n) for o, d in pieces for n in (o, len(d))]\n"
        "data = ('\\n'.join(lines) + '\\n').encode()\n"
        "data += b'\\0' * (-len(data) % 512)\n"
        "data += b''.join(d for o, d in pieces)\n"
        "with tarfile.open(sys.argv[1], 'w', format=tarfile.PAX_FORMAT) as tar:\n"
        "    info = tarfile.TarInfo('dir/before.txt')\n"
        "    info.size = 6\n"
        "    tar.addfile(info, io.BytesIO(b'before'))\n"
        "    info = tarfile.TarInfo('GNUSparseFile.0/holes.bin')\n"
        "    info.size = len(data)\n"
        "    info.pax_headers = {'GNU.sparse.major': '1', 'GNU.sparse.minor': '0',\n"
        "                        'GNU.sparse.name': 'dir/holes.bin', 'GNU.sparse.realsize': str(size)}\n"
        "    tar.addfile(info, io.BytesIO(data))\n",
        {archive.string()});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    const Tree expected = ExtractWithGnuTar(archive, work / "tar");
    ASSERT_EQ(expected.at("dir/holes.bin").size(), 1000000u);

    const Outcome ours = ExtractWithSession(archive, work / "ours");
    EXPECT_EQ(ours.verdict, Verdict::Succeeded);
    EXPECT_EQ(Summary(ours.tree), Summary(expected));
}

// Every sparse member's data is still checked: a tar cut inside the stored
// pieces fails, and leaves nothing.
TEST(MvSparseTarCut, Fails)
{
    mvtest::TempDir work;
    MakeSparseSource(work / "source");
    const fs::path archive = work / "sparse.tar";
    mvtest::MustRun({"tar", "-c", "-S", "--format=posix", "-f", archive.string(), "-C", (work / "source").string(),
                     "data/ends-in-hole.img"});
    fs::resize_file(archive, 3 * 1024);
    EXPECT_NE(ExtractWithSession(archive, work / "ours").verdict, Verdict::Succeeded);
    EXPECT_FALSE(fs::exists(work / "ours"));
}

// Tars with empty folders, as each format of GNU tar, GNU tar's incremental
// dumps and Python's tarfile write them.
struct FolderCase {
    const char* name;
    std::function<void(const fs::path& source, const fs::path& archive)> make;
};

class MvTarFolderTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(MvTarFolderTest, EmptyFoldersAreMade)
{
    mvtest::TempDir work;
    const fs::path source = work / "source";
    fs::create_directories(source / "empty");
    fs::create_directories(source / "full/empty-inside");
    fs::create_directories(source / std::string(120, 'n') / "empty-below-long-name");
    mvtest::WriteFile(source / "full/file.txt", "in a folder\n");
    const fs::path archive = work / "folders.tar";
    GetParam().make(source, archive);
    const Tree expected = ExtractWithGnuTar(archive, work / "tar");
    ASSERT_EQ(expected.at("empty"), "/");

    const Outcome ours = ExtractWithSession(archive, work / "ours");
    EXPECT_EQ(ours.verdict, Verdict::Succeeded);
    EXPECT_EQ(ours.tree, expected);
}

std::function<void(const fs::path&, const fs::path&)> GnuTar(std::vector<std::string> options)
{
    // Run in the archive's folder, where an incremental dump keeps its
    // snapshot file.
    return [options](const fs::path& source, const fs::path& archive) {
        std::vector<std::string> create{"tar", "-c", "-f", archive.string()};
        create.insert(create.end(), options.begin(), options.end());
        create.insert(create.end(), {"-C", source.string(), "."});
        mvtest::MustRun(create, archive.parent_path().string());
    };
}

void PythonTar(const fs::path& source, const fs::path& archive)
{
    const mvtest::CommandResult made = mvtest::RunPython(
        "import os, sys, tarfile\n"
        "with tarfile.open(sys.argv[1], 'w', format=tarfile.USTAR_FORMAT) as tar:\n"
        "    os.chdir(sys.argv[2])\n"
        "    for name in ['empty', 'full', 'full/empty-inside', 'full/file.txt']:\n"
        "        tar.add(name, recursive=False)\n",
        {archive.string(), source.string()});
    ASSERT_EQ(made.exitCode, 0) << made.output;
}

INSTANTIATE_TEST_SUITE_P(
    Writers, MvTarFolderTest,
    ::testing::Values(FolderCase{"gnu", GnuTar({"--format=gnu"})}, FolderCase{"oldgnu", GnuTar({"--format=oldgnu"})},
                      FolderCase{"posix", GnuTar({"--format=posix"})},
                      FolderCase{"incremental", GnuTar({"--format=gnu", "--listed-incremental=snapshot"})},
                      FolderCase{"python", PythonTar}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

// Writes a newc cpio archive of two links of one file by hand, the data with
// the first (dataFirst) or the last, as writers differ; then a file of its own.
void MakeNewcLinks(const fs::path& archive, bool dataFirst)
{
    const mvtest::CommandResult made = mvtest::RunPython(
        "import sys\n"
        "def entry(name, ino, mode, nlink, data):\n"
        "    n = name.encode() + b'\\0'\n"
        "    fields = [ino, mode, 0, 0, nlink, 0, len(data), 0, 0, 0, 0, len(n), 0]\n"
        "    out = b'070701' + b''.join(b'%08X' % v for v in fields) + n\n"
        "    out += b'\\0' * (-len(out) % 4) + data\n"
        "    return out + b'\\0' * (-len(data) % 4)\n"
        "first = sys.argv[2] == 'first'\n"
        "body = b'shared by two links\\n'\n"
        "out = entry('dir', 4, 0o40755, 2, b'')\n"
        "out += entry('dir/a', 5, 0o100644, 2, body if first else b'')\n"
        "out += entry('b', 5, 0o100644, 2, b'' if first else body)\n"
        "out += entry('own', 6, 0o100644, 1, b'own data\\n')\n"
        "out += entry('TRAILER!!!', 0, 0, 1, b'')\n"
        "open(sys.argv[1], 'wb').write(out + b'\\0' * (-len(out) % 512))\n",
        {archive.string(), dataFirst ? "first" : "last"});
    ASSERT_EQ(made.exitCode, 0) << made.output;
}

struct CpioCase {
    const char* name;
    std::function<void(const fs::path& work, const fs::path& archive)> make;
};

class MvCpioLinkTest : public ::testing::TestWithParam<CpioCase> {};

TEST_P(MvCpioLinkTest, LinksCarryTheirData)
{
    mvtest::TempDir work;
    const fs::path archive = work / "links.cpio";
    GetParam().make(work.Path(), archive);
    fs::create_directories(work / "cpio");
    mvtest::MustRun({"sh", "-c", "cpio -i -d --quiet < \"$1\"", "sh", archive.string()}, (work / "cpio").string());
    const Tree expected = mvtest::Snapshot(work / "cpio");

    const Outcome ours = ExtractWithSession(archive, work / "ours");
    EXPECT_EQ(ours.verdict, Verdict::Succeeded);
    EXPECT_EQ(ours.tree, expected);
}

void GnuCpio(const fs::path& work, const fs::path& archive)
{
    const fs::path source = work / "source";
    fs::create_directories(source / "dir/empty");
    mvtest::WriteFile(source / "dir/a", "shared by three links\n");
    fs::create_hard_link(source / "dir/a", source / "b");
    fs::create_hard_link(source / "dir/a", source / "dir/c");
    mvtest::WriteFile(source / "own", "own data\n");
    mvtest::MustRun({"sh", "-c", "find . | cpio -o -H newc --quiet > \"$1\"", "sh", archive.string()},
                    source.string());
}

INSTANTIATE_TEST_SUITE_P(
    Writers, MvCpioLinkTest,
    ::testing::Values(CpioCase{"gnu_cpio_newc", GnuCpio},
                      CpioCase{"data_with_first_link",
                               [](const fs::path&, const fs::path& archive) { MakeNewcLinks(archive, true); }},
                      CpioCase{"data_with_last_link",
                               [](const fs::path&, const fs::path& archive) { MakeNewcLinks(archive, false); }}),
    [](const ::testing::TestParamInfo<CpioCase>& info) { return std::string(info.param.name); });

}  // namespace
