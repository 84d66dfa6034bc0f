// Files that were in the destination before the run and that an item
// replaced: a failed or cancelled run puts every one back byte for byte and
// leaves nothing of its own; a successful one leaves no kept copy behind.
#include <gtest/gtest.h>

#include "MvArchiveTestSupport.h"
#include "MvRecordingDelegate.h"

namespace {

namespace fs = boost::filesystem;
using Tree = std::map<std::string, std::string>;

// Written into a.txt and sub/b.txt before the run, and unlike any item's text, so a snapshot shows
// whether the user's own bytes came back.
const char kUserText[] = "the user's own text, not the archive's\n";

// Noise that no method packs, so that a big item really takes its room.
std::string Noise(std::size_t size)
{
    // Each byte is the index times a constant, shifted right by 13 and cut to its low byte; for i
    // = 1 that is 2654435761 >> 13 = 324027, low byte 187. The bytes depend only on the size, so
    // every run builds the same archive.
    std::string noise(size, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i) {
        noise[i] = static_cast<char>((i * 2654435761u) >> 13);
    }
    return noise;
}

// Cancels, as the user's close box would, once the first item is complete.
class CancelAfterFirstItem : public MvRecordingDelegate {
public:
    // The base call comes first so the recording still happens; after that, the call answers
    // E_ABORT as soon as the delegate holds any operation result.
    HRESULT SetCompleted(const UInt64* completed) override
    {
        const HRESULT answer = MvRecordingDelegate::SetCompleted(completed);
        return OperationResults().empty() ? answer : E_ABORT;
    }
    using MvRecordingDelegate::SetCompleted;
};

// None expects success; each other value expects a result other than S_OK and a destination equal
// to its snapshot from before the run.
enum class Failure { None, DamagedLaterItem, Cancel, FullDisk };

struct KeptCase {
    std::string label;
    Failure failure;
};

// gtest prints the parameter with this in its messages, so a failure shows the label.
void PrintTo(const KeptCase& kept, std::ostream* out)
{
    *out << kept.label;
}

class KeptFiles : public ::testing::TestWithParam<KeptCase> {
protected:
    // A ZIP whose first items replace the user's files, and whose later item
    // is large, or damaged.
    fs::path MakeArchive(bool damageTheLast) const
    {
        const fs::path archive = m_work / "items.zip";
        // The entries are stored, not compressed. a.txt is written twice, and a success must leave
        // the later text. The noise file must already exist, because the script reads it as
        // big.bin. For damage, the script finds the last local header, which is big.bin's, steps
        // past its 30-byte fixed part and its name, and flips a byte about 1000 bytes into the
        // data, so only that late item fails to read.
        mvtest::MustRun({"python3", "-c",
                         "import sys, zipfile\n"
                         "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_STORED) as z:\n"
                         "    z.writestr('a.txt', 'from the archive\\n')\n"
                         "    z.writestr('sub/b.txt', 'b from the archive\\n')\n"
                         "    z.writestr('a.txt', 'a second time\\n')\n"
                         "    z.writestr('new.txt', 'new\\n')\n"
                         "    z.writestr('big.bin', open(sys.argv[2], 'rb').read())\n"
                         "if sys.argv[3] == 'damage':\n"
                         "    data = bytearray(open(sys.argv[1], 'rb').read())\n"
                         "    data[data.rfind(b'PK\\x03\\x04') + 30 + len('big.bin') + 1000] ^= 0xFF\n"
                         "    open(sys.argv[1], 'wb').write(bytes(data))\n",
                         archive.string(), (m_work / "noise").string(), damageTheLast ? "damage" : "whole"});
        return archive;
    }

    mvtest::TempDir m_work;
};

TEST_P(KeptFiles, AreBackAfterAFailureAndGoneAfterASuccess)
{
    const Failure failure = GetParam().failure;
    // The full-disk case writes 3 MiB of noise (3 << 20 = 3145728), which is more than the 2 MiB
    // tmpfs below can hold; the other cases write 1 MiB.
    mvtest::WriteFile(m_work / "noise", Noise(failure == Failure::FullDisk ? 3u << 20 : 1u << 20));
    const fs::path archive = MakeArchive(failure == Failure::DamagedLaterItem);
    std::unique_ptr<mvtest::TmpfsMount> small;
    fs::path destination = m_work / "dest";
    if (failure == Failure::FullDisk) {
        // The destination moves into this small mount, so the disk fills while big.bin is written,
        // after the earlier items have already replaced the user's files.
        small = std::make_unique<mvtest::TmpfsMount>("size=2m");
        if (!small->IsMounted()) {
            GTEST_SKIP() << "no tmpfs can be mounted here (tests need root for it)";
        }
        destination = small->Path() / "dest";
    }
    // a.txt and sub/b.txt are replaced by items in the archive; other.txt is touched by no item
    // and must stay as it is.
    mvarchivetest::WriteTree(destination, {{"a.txt", kUserText}, {"sub/b.txt", kUserText}, {"other.txt", "other\n"}});
    const Tree before = mvtest::Snapshot(destination);

    CancelAfterFirstItem cancelling;
    MvRecordingDelegate plain;
    // Both delegates live for the whole test; the reference picks the cancelling one only for the
    // cancel case.
    MvRecordingDelegate& delegate = failure == Failure::Cancel ? cancelling : plain;
    mvarchivetest::OpenOutcome opened = mvarchivetest::OpenArchive(archive, &delegate);
    ASSERT_NE(opened.archive, nullptr);
    const HRESULT result = mvarchivetest::ExtractArchive(*opened.archive, destination, &delegate);

    if (failure == Failure::None) {
        ASSERT_EQ(result, S_OK) << delegate.Transcript();
        const Tree after = mvtest::Snapshot(destination);
        EXPECT_EQ(after.at("a.txt"), "a second time\n");
        EXPECT_EQ(after.at("sub/b.txt"), "b from the archive\n");
        EXPECT_EQ(after.at("other.txt"), "other\n");
        // A copy of a replaced file kept behind would show up here as an extra entry.
        EXPECT_EQ(after.size(), 6u) << "a kept copy was left behind";
        return;
    }
    EXPECT_NE(result, S_OK) << delegate.Transcript();
    if (failure == Failure::Cancel) {
        EXPECT_EQ(result, E_ABORT);
    }
    // The whole tree must equal the snapshot: the replaced files come back with their old bytes,
    // and new.txt and any part of big.bin must be gone.
    EXPECT_EQ(mvtest::Snapshot(destination), before);
}

INSTANTIATE_TEST_SUITE_P(Runs, KeptFiles,
                         ::testing::Values(KeptCase{"success", Failure::None},
                                           KeptCase{"damaged_later_item", Failure::DamagedLaterItem},
                                           KeptCase{"cancel", Failure::Cancel},
                                           KeptCase{"full_disk", Failure::FullDisk}),
                         [](const ::testing::TestParamInfo<KeptCase>& info) { return info.param.label; });

}  // namespace
