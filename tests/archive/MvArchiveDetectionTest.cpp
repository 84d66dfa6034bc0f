// Archives that no format claims at their first bytes: a self-extracting 7z
// made with the distribution's SFX module, self-extracting ZIPs whose offsets
// count the stub in front (`zip -A`), a ZIP behind 1 KiB of other data,
// LZMA streams (no signature) and a zstd stream that starts with a skippable
// frame. Each is compared with what `7z x` extracts from it.
#include <functional>

#include <gtest/gtest.h>

#include "MvArchiveTestSupport.h"
#include "MvRecordingDelegate.h"
#include "engine/MvArchiveEngine.h"
#include "engine/MvArchiveFormat.h"
#include "engine/MvUtf8.h"

namespace {

namespace fs = boost::filesystem;
using Tree = std::map<std::string, std::string>;

const char* const kSfxModule = "/usr/lib/p7zip/7zCon.sfx";

std::string Junk(std::size_t size)
{
    std::string data(size, '\0');
    unsigned value = 7;
    for (char& c : data) {
        value = value * 1103515245u + 12345u;
        c = static_cast<char>(value >> 16);
    }
    return data;
}

void Concatenate(const fs::path& out, const std::vector<std::string>& parts)
{
    std::string all;
    for (const std::string& part : parts) {
        all += part;
    }
    mvtest::WriteFile(out, all);
}

fs::path SevenZipOf(const fs::path& work)
{
    mvarchivetest::WriteTree(work / "src", {{"readme.txt", "inside the self-extractor\n"},
                                            {"data/numbers.bin", Junk(30000)}});
    mvtest::RunSevenZip({"a", "-bd", "-y", (work / "inner.7z").string(), "."}, work / "src");
    return work / "inner.7z";
}

fs::path ZipOf(const fs::path& work)
{
    mvarchivetest::MakeZipWithPython(work / "inner.zip", {{"docs/a.txt", "zip behind junk\n"},
                                                          {"b.txt", std::string(5000, 'b')}});
    return work / "inner.zip";
}

// A stub and a ZIP behind it whose offsets `zip -A` then counts from the
// start of the file, as self-extracting ZIPs are made.
void StubAndCountedZip(const fs::path& work, const fs::path& out, const std::string& stub)
{
    Concatenate(out, {stub, mvtest::ReadFile(ZipOf(work))});
    mvtest::MustRun({"zip", "-q", "-A", out.string()});
}

void MakeWithPython(const std::string& program, const fs::path& out)
{
    const mvtest::CommandResult made = mvtest::RunPython(program, {out.string()});
    ASSERT_EQ(made.exitCode, 0) << made.output;
}

const char* const kLzmaAlone =
    "import lzma, sys\n"
    "open(sys.argv[1], 'wb').write(lzma.compress(b'lzma alone stream\\n' * 500, format=lzma.FORMAT_ALONE))\n";

// A skippable frame (magic 0x184D2A50, little-endian length, payload) and
// then the stream that the zstd command writes.
const char* const kZstdWithSkippableFrame =
    "import struct, subprocess, sys\n"
    "frame = struct.pack('<II', 0x184D2A50, 12) + b'skip me, ok.'\n"
    "data = subprocess.run(['zstd', '-q', '-c'], input=b'zstd payload\\n' * 800, capture_output=True, check=True).stdout\n"
    "open(sys.argv[1], 'wb').write(frame + data)\n";

struct DetectionCase {
    std::string name;
    std::string fileName;
    std::function<void(const fs::path& work, const fs::path& out)> make;
};

std::ostream& operator<<(std::ostream& out, const DetectionCase& detectionCase)
{
    return out << detectionCase.name;
}

class MvArchiveDetectionTest : public ::testing::TestWithParam<DetectionCase> {};

TEST_P(MvArchiveDetectionTest, OpensAndExtractsAs7zDoes)
{
    mvtest::TempDir work;
    const fs::path archive = work / "in" / GetParam().fileName;
    fs::create_directories(archive.parent_path());
    GetParam().make(work.Path(), archive);
    ASSERT_FALSE(HasFailure());

    const mvtest::CommandResult reference = mvtest::SevenZipExtract(archive, work / "reference");
    ASSERT_EQ(reference.exitCode, 0) << reference.output;
    const Tree expected = mvtest::Snapshot(work / "reference");
    ASSERT_FALSE(expected.empty());

    MvRecordingDelegate delegate;
    const mvarchivetest::OpenOutcome opened = mvarchivetest::OpenArchive(archive, &delegate);
    ASSERT_EQ(opened.result, S_OK) << delegate.Transcript();
    EXPECT_EQ(mvarchivetest::ExtractArchive(*opened.archive, work / "out", &delegate), S_OK);
    EXPECT_EQ(mvtest::Snapshot(work / "out"), expected);
    for (Int32 result : delegate.OperationResults()) {
        EXPECT_EQ(result, NArchive::NExtract::NOperationResult::kOK);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fallbacks, MvArchiveDetectionTest,
    ::testing::Values(
        DetectionCase{"SelfExtracting7z", "setup.exe",
                      [](const fs::path& work, const fs::path& out) {
                          Concatenate(out, {mvtest::ReadFile(kSfxModule), mvtest::ReadFile(SevenZipOf(work))});
                      }},
        DetectionCase{"SelfExtractingZipWithCountedOffsets", "setup.zip",
                      [](const fs::path& work, const fs::path& out) {
                          StubAndCountedZip(work, out, mvtest::ReadFile(kSfxModule));
                      }},
        DetectionCase{"ScriptStubWithCountedOffsets", "installer.sh",
                      [](const fs::path& work, const fs::path& out) {
                          StubAndCountedZip(work, out, "#!/bin/sh\necho 'unpack me'\nexit 0\n" + Junk(3000));
                      }},
        DetectionCase{"ZipBehindJunk", "prefixed.bin",
                      [](const fs::path& work, const fs::path& out) {
                          Concatenate(out, {Junk(1024), mvtest::ReadFile(ZipOf(work))});
                      }},
        DetectionCase{"LzmaStream", "notes.txt.lzma",
                      [](const fs::path&, const fs::path& out) { MakeWithPython(kLzmaAlone, out); }},
        DetectionCase{"ZstdWithSkippableFrame", "payload.txt.zst",
                      [](const fs::path&, const fs::path& out) { MakeWithPython(kZstdWithSkippableFrame, out); }}),
    [](const ::testing::TestParamInfo<DetectionCase>& info) { return info.param.name; });

// .tlz is an LZMA stream under the name of the tar inside; the library lists
// LZMA under .lzma only. Its one item holds what 7z extracts.
TEST(MvArchiveDetectionAliasTest, TlzOpensAsAnLzmaStream)
{
    mvtest::TempDir work;
    MakeWithPython(kLzmaAlone, work / "notes.tlz");
    ASSERT_EQ(mvtest::SevenZipExtract(work / "notes.tlz", work / "reference").exitCode, 0);
    const Tree expected = mvtest::Snapshot(work / "reference");
    ASSERT_EQ(expected.size(), 1u);

    MvRecordingDelegate delegate;
    const mvarchivetest::OpenOutcome opened = mvarchivetest::OpenArchive(work / "notes.tlz", &delegate);
    ASSERT_EQ(opened.result, S_OK);
    EXPECT_EQ(opened.archive->Format()->Name(), L"lzma");
    EXPECT_EQ(mvarchivetest::ExtractArchive(*opened.archive, work / "out", &delegate), S_OK);
    const Tree ours = mvtest::Snapshot(work / "out");
    ASSERT_EQ(ours.size(), 1u);
    EXPECT_EQ(ours.begin()->second, expected.begin()->second);
}

TEST(MvArchiveDetectionFailureTest, DataThatNoFormatOpensIsNoArchive)
{
    mvtest::TempDir work;
    for (const char* name : {"random.bin", "random.lzma", "random.zst", "random.exe"}) {
        SCOPED_TRACE(name);
        mvtest::WriteFile(work / name, Junk(70000));
        MvRecordingDelegate delegate;
        const mvarchivetest::OpenOutcome opened = mvarchivetest::OpenArchive(work / name, &delegate);
        EXPECT_NE(opened.result, S_OK);
        EXPECT_EQ(opened.archive, nullptr);
    }
}

// The handler flags that decide where an archive may be searched for further
// in (7z, ZIP, RAR) and which formats are executables that may carry one.
TEST(MvArchiveDetectionFlagsTest, HandlerFlagsSayWhereToSearch)
{
    std::map<std::wstring, UInt32> flags;
    for (const auto& format : MvArchiveEngine::Instance().Library().Formats()) {
        flags[format->Name()] = format->Flags();
    }
    for (const wchar_t* name : {L"7z", L"zip", L"Rar", L"Rar5", L"Cab"}) {
        EXPECT_NE(flags.at(name) & MvArchiveFormat::kFindSignature, 0u) << mvutf8::FromWide(name);
        EXPECT_EQ(flags.at(name) & MvArchiveFormat::kPreArchive, 0u) << mvutf8::FromWide(name);
    }
    for (const wchar_t* name : {L"ELF", L"PE", L"MachO", L"TE"}) {
        EXPECT_NE(flags.at(name) & MvArchiveFormat::kPreArchive, 0u) << mvutf8::FromWide(name);
    }
    // ZIP is read on the whole file from where it starts, 7z and RAR on the
    // part behind the stub.
    EXPECT_NE(flags.at(L"zip") & MvArchiveFormat::kUseGlobalOffset, 0u);
    for (const wchar_t* name : {L"7z", L"Rar", L"Rar5"}) {
        EXPECT_EQ(flags.at(name) & MvArchiveFormat::kUseGlobalOffset, 0u) << mvutf8::FromWide(name);
    }
    for (const wchar_t* name : {L"gzip", L"tar", L"lzma", L"zstd"}) {
        EXPECT_EQ(flags.at(name) & (MvArchiveFormat::kFindSignature | MvArchiveFormat::kPreArchive), 0u)
            << mvutf8::FromWide(name);
    }
}

}  // namespace
