// Sources as the file system really holds them: names that are not UTF-8 stay
// distinct and come back as the same bytes, and a source that turned into a
// fifo after the listing fails the run, naming it, instead of blocking it.
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include <gtest/gtest.h>

#include "MvCompressTestSupport.h"
#include "compress/MvArchiveUpdateAction.h"
#include "engine/MvComRef.h"

namespace {

namespace fs = boost::filesystem;
using mvcompresstest::WriteSource;

class CompressSources : public ::testing::TestWithParam<std::string> {
protected:
    mvtest::TempDir dir;
};

TEST_P(CompressSources, TwoNamesThatAreNotUtf8ComeBackAsTwoFiles)
{
    WriteSource(dir / "in" / "bad_\xff.txt", "from ff");
    WriteSource(dir / "in" / "bad_\xfe.txt", "from fe");
    const fs::path archive = dir / ("out." + GetParam());
    const mvtest::CommandResult run =
        mvtest::Run({MORVEL_MVARC_PATH, "compress", GetParam(), archive.string(), (dir / "in").string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const mvtest::CommandResult extracted = mvtest::SevenZipExtract(archive, dir / "x");
    ASSERT_EQ(extracted.exitCode, 0) << extracted.output;
    const std::map<std::string, std::string> expected = {
        {"in", "/"}, {"in/bad_\xff.txt", "from ff"}, {"in/bad_\xfe.txt", "from fe"}};
    EXPECT_EQ(mvtest::Snapshot(dir / "x"), expected);
}

// The escape of a byte meets the character it stands for spelled in UTF-8: one
// stored name, so the owner is asked.
TEST(CompressSourceNames, AnEscapedByteAndItsCharacterAreADuplicate)
{
    mvtest::TempDir dir;
    WriteSource(dir / "one" / "x\xfe", "byte");
    WriteSource(dir / "two" / "x\xee\xbf\xbe", "character");  // U+EFFE
    mvcompresstest::RecordingDuplicates duplicates(MvDuplicateAnswer::Skip);
    MvFileItemCollection collection(&duplicates);
    ASSERT_EQ(collection.AddFile((dir / "one" / "x\xfe").string()), S_OK);
    ASSERT_EQ(collection.AddFile((dir / "two" / "x\xee\xbf\xbe").string()), S_OK);
    EXPECT_EQ(collection.GetCount(), 1);
    ASSERT_EQ(duplicates.questions.size(), 1u);
}

TEST_P(CompressSources, ASourceTurnedIntoAFifoFailsWithoutBlocking)
{
    const fs::path source = dir / "in" / "turns.txt";
    WriteSource(source, "regular while listed");
    WriteSource(dir / "in" / "before.txt", "before");
    mvcompresstest::RecordingDuplicates duplicates(MvDuplicateAnswer::Abort);
    MvFileItemCollection collection(&duplicates);
    ASSERT_EQ(collection.AddFile((dir / "in" / "before.txt").string()), S_OK);
    ASSERT_EQ(collection.AddFile(source.string()), S_OK);
    fs::remove(source);
    ASSERT_EQ(::mkfifo(source.c_str(), 0600), 0);

    const fs::path archive = dir / ("out." + GetParam());
    MvComRef<MvArchiveUpdateAction> callback(new MvArchiveUpdateAction(&collection, nullptr));
    auto run = std::async(std::launch::async, [&] {
        return mvcompresstest::CompressThrough(GetParam(), collection, archive, callback.Get());
    });
    if (run.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        // Let the blocked open through so that the test can end at all.
        const int writer = ::open(source.c_str(), O_WRONLY | O_NONBLOCK);
        ::close(writer);
        run.wait();
        FAIL() << "the compression blocked on the fifo";
    }
    EXPECT_NE(run.get(), S_OK);
    EXPECT_EQ(callback->FailedPath(), source.string());
    EXPECT_FALSE(callback->FailureReason().empty());
    EXPECT_FALSE(fs::exists(archive));
}

INSTANTIATE_TEST_SUITE_P(Formats, CompressSources, ::testing::Values("zip", "7z"));

}  // namespace
