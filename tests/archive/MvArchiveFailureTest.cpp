// Inputs that are no archive at all or a damaged one, and a cancel during
// extraction: a failure code, no archive, no crash.
#include <cstdint>
#include <functional>

#include <gtest/gtest.h>

#include "MvArchiveTestSupport.h"
#include "MvRecordingDelegate.h"

namespace {

namespace fs = boost::filesystem;

// Pseudo-random bytes from a fixed seed: no format's signature, every run alike.
std::string NoiseBytes(std::size_t size)
{
    std::string bytes(size, '\0');
    std::uint32_t state = 0x9E3779B9u;
    for (char& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

// An archive of two files that do not compress, made by 7z.
fs::path WholeArchive(const fs::path& work, const std::string& type)
{
    const fs::path source = work / "src";
    mvarchivetest::WriteTree(source, {{"one.bin", NoiseBytes(40000)}, {"two.bin", NoiseBytes(30000)}});
    const fs::path archive = work / ("whole." + type);
    mvtest::RunSevenZip({"a", "-bd", "-y", "-t" + type, archive.string(), "."}, source);
    return archive;
}

// The first half of such an archive.
fs::path Truncated(const fs::path& work, const std::string& name, const std::string& type)
{
    const std::string whole = mvtest::ReadFile(WholeArchive(work, type));
    mvtest::WriteFile(work / name, whole.substr(0, whole.size() / 2));
    return work / name;
}

// A ZIP that ends right before its second item: the first item is whole, so
// only the missing end tells that the second one is lost.
fs::path ZipCutBetweenItems(const fs::path& work)
{
    const mvtest::CommandResult cut = mvtest::RunPython(
        "import sys, zipfile\n"
        "offset = zipfile.ZipFile(sys.argv[1]).infolist()[1].header_offset\n"
        "open(sys.argv[2], 'wb').write(open(sys.argv[1], 'rb').read()[:offset])\n",
        {WholeArchive(work, "zip").string(), (work / "between.zip").string()});
    EXPECT_EQ(cut.exitCode, 0) << cut.output;
    return work / "between.zip";
}

struct BadInput {
    std::string label;
    std::function<fs::path(const fs::path& work)> make;
};

void PrintTo(const BadInput& input, std::ostream* out)
{
    *out << input.label;
}

class BadInputs : public ::testing::TestWithParam<BadInput> {
protected:
    mvtest::TempDir m_work;
};

TEST_P(BadInputs, OpenFailsWithoutAnArchive)
{
    const fs::path path = GetParam().make(m_work.Path());
    ASSERT_FALSE(HasFailure());
    MvRecordingDelegate delegate;
    const mvarchivetest::OpenOutcome opened = mvarchivetest::OpenArchive(path, &delegate);
    EXPECT_NE(opened.result, S_OK);
    EXPECT_EQ(opened.archive, nullptr);
    EXPECT_EQ(delegate.PasswordRequests(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadInputs,
    ::testing::Values(
        BadInput{"NotAnArchive",
                 [](const fs::path& w) {
                     mvtest::WriteFile(w / "noise.zip", NoiseBytes(65536));
                     return w / "noise.zip";
                 }},
        BadInput{"TruncatedSevenZip", [](const fs::path& w) { return Truncated(w, "cut.7z", "7z"); }},
        // The library reads a ZIP without its end from the local headers and
        // only flags the damage; an archive with such flags is not opened.
        BadInput{"TruncatedZip", [](const fs::path& w) { return Truncated(w, "cut.zip", "zip"); }},
        BadInput{"ZipCutBetweenItems", ZipCutBetweenItems},
        BadInput{"EmptyFile",
                 [](const fs::path& w) {
                     mvtest::WriteFile(w / "empty.zip", "");
                     return w / "empty.zip";
                 }},
        BadInput{"Folder",
                 [](const fs::path& w) {
                     fs::create_directories(w / "folder.zip");
                     return w / "folder.zip";
                 }},
        BadInput{"MissingPath", [](const fs::path& w) { return w / "missing.zip"; }}),
    [](const ::testing::TestParamInfo<BadInput>& info) { return info.param.label; });

TEST(Cancel, AnAbortFromSetCompletedStopsTheExtraction)
{
    mvtest::TempDir work;
    // Several megabytes in several files, so that the library reports
    // progress more than once before it is done.
    const std::size_t files = 6;
    for (std::size_t i = 0; i < files; ++i) {
        mvtest::WriteFile(work / "src" / ("part" + std::to_string(i) + ".bin"), NoiseBytes(1 << 20));
    }
    ASSERT_NO_FATAL_FAILURE(
        mvtest::RunSevenZip({"a", "-bd", "-y", "-tzip", "-mx=0", (work / "big.zip").string(), "."}, work / "src"));
    MvRecordingDelegate delegate;
    const mvarchivetest::OpenOutcome opened = mvarchivetest::OpenArchive(work / "big.zip", &delegate);
    ASSERT_NE(opened.archive, nullptr);
    delegate.CancelAtCompleted(2);
    const HRESULT result = mvarchivetest::ExtractArchive(*opened.archive, work / "out", &delegate);
    EXPECT_EQ(result, E_ABORT) << delegate.Transcript();
    EXPECT_LT(delegate.OperationResults().size(), files);
}

}  // namespace
