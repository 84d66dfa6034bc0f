// Keeping the intact items of an extraction that ended with damaged items: the
// owner is asked once the run is over, before anything is removed; keeping
// leaves exactly what `7z x` extracts intact, anything else leaves nothing, and
// the verdict is a failure either way, with one reader or several.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "MvArchiveTestSupport.h"
#include "MvDamagedZip.h"
#include "archive/MvExtractSession.h"
#include "archive/MvExtractSessionDelegate.h"

namespace {

namespace fs = boost::filesystem;
using Verdict = MvExtractSession::Verdict;

enum class Reply { Keep, Delete, KeepLate, CancelInstead, NoDelegate };

struct KeepCase {
    const char* name;
    Reply reply;
    unsigned readers;
    bool kept;
};

void PrintTo(const KeepCase& c, std::ostream* out)
{
    *out << c.name;
}

// Answers the damaged-items question as the case says; a late answer or a
// cancel comes from a thread of its own a while later, so the session waits.
class Owner : public MvExtractSessionDelegate {
public:
    explicit Owner(Reply reply) : m_reply(reply) {}
    ~Owner() override
    {
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

    void DamagedItemsFound(MvExtractSession& session) override
    {
        ++m_questions;
        m_namesAtQuestion = session.DamagedItems();
        switch (m_reply) {
        case Reply::Keep:
            session.KeepIntactItems(true);
            break;
        case Reply::Delete:
            session.KeepIntactItems(false);
            break;
        case Reply::KeepLate:
            m_thread = std::thread([&session] {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                session.KeepIntactItems(true);
            });
            break;
        default:
            m_thread = std::thread([&session] {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                session.Cancel();
            });
            break;
        }
    }

    int m_questions = 0;
    std::vector<std::string> m_namesAtQuestion;

private:
    const Reply m_reply;
    std::thread m_thread;
};

// The archive and what 7z x makes of it, once for every case.
struct Fixture {
    mvtest::TempDir folder;
    mvtest::DamagedZip zip;
    std::map<std::string, std::string> theirs;
};

const Fixture& SharedFixture()
{
    // Removed with its folder when the program ends.
    static Fixture fixture;
    if (fixture.zip.archive.empty()) {
        // Fewer items than the window's test: enough for three readers' shares.
        fixture.zip = mvtest::MakeZipWithOneDamagedMember(fixture.folder.Path(), 60);
        fixture.theirs = mvtest::SevenZipIntactItems(fixture.zip.archive, fixture.folder / "theirs");
    }
    return fixture;
}

class KeepIntact : public testing::TestWithParam<KeepCase> {};

TEST_P(KeepIntact, KeepsExactlyTheIntactItemsOrNothing)
{
    const KeepCase& c = GetParam();
    mvtest::TempDir root;
    const mvtest::DamagedZip& zip = SharedFixture().zip;
    const auto& theirs = SharedFixture().theirs;

    Owner owner(c.reply);
    MvExtractSession session(zip.archive.string(), c.reply == Reply::NoDelegate ? nullptr : &owner);
    session.SetDestination((root / "out").string());
    session.SetReaderCount(c.readers);
    EXPECT_EQ(session.Run(), Verdict::DamagedItems);
    EXPECT_NE(session.Result(), S_OK);
    EXPECT_EQ(session.KeptIntactItems(), c.kept);
    EXPECT_EQ(session.ReadersUsed() > 1, c.readers > 1);
    EXPECT_EQ(session.DamagedItems(), std::vector<std::string>{zip.damagedItem});
    if (c.reply != Reply::NoDelegate) {
        EXPECT_EQ(owner.m_questions, 1);
        EXPECT_EQ(owner.m_namesAtQuestion, std::vector<std::string>{zip.damagedItem});
    }
    if (c.kept) {
        EXPECT_EQ(mvtest::Snapshot(root / "out"), theirs);
    } else {
        EXPECT_FALSE(fs::exists(root / "out"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Replies, KeepIntact,
    testing::Values(KeepCase{"keep", Reply::Keep, 1, true}, KeepCase{"keep_three_readers", Reply::Keep, 3, true},
                    KeepCase{"delete", Reply::Delete, 1, false},
                    KeepCase{"delete_three_readers", Reply::Delete, 3, false},
                    KeepCase{"keep_late", Reply::KeepLate, 1, true},
                    KeepCase{"cancel_instead", Reply::CancelInstead, 1, false},
                    KeepCase{"no_delegate", Reply::NoDelegate, 1, false}),
    [](const testing::TestParamInfo<KeepCase>& info) { return std::string(info.param.name); });

// Nothing is asked after a run that succeeded.
TEST(KeepIntactQuestion, NotAskedAfterSuccess)
{
    mvtest::TempDir root;
    mvarchivetest::WriteTree(root / "src", {{"a.txt", "a"}});
    mvtest::RunSevenZip({"a", "-bd", (root / "whole.zip").string(), "."}, root / "src");
    Owner owner(Reply::Delete);
    MvExtractSession session((root / "whole.zip").string(), &owner);
    session.SetDestination((root / "out").string());
    EXPECT_EQ(session.Run(), Verdict::Succeeded);
    EXPECT_EQ(owner.m_questions, 0);
    EXPECT_TRUE(session.DamagedItems().empty());
    EXPECT_EQ(mvtest::ReadFile(root / "out" / "a.txt"), "a");
}

// Files of the user's at the paths of items: keeping replaces those that
// intact items came for (as a successful run does) and leaves the one that
// the damaged item came for as it was; deleting puts every one back.
TEST(KeepIntactQuestion, UserFilesAreReplacedOnlyByIntactItems)
{
    const mvtest::DamagedZip& zip = SharedFixture().zip;
    const auto& theirs = SharedFixture().theirs;
    const std::string intactItem = theirs.rbegin()->first;
    for (const bool keep : {true, false}) {
        mvtest::TempDir root;
        const fs::path out = root / "out";
        mvtest::WriteFile(out / zip.damagedItem, "the user's own\n");
        mvtest::WriteFile(out / intactItem, "the user's other\n");
        mvtest::WriteFile(out / "unrelated.txt", "untouched\n");
        Owner owner(keep ? Reply::Keep : Reply::Delete);
        MvExtractSession session(zip.archive.string(), &owner);
        session.SetDestination(out.string());
        EXPECT_EQ(session.Run(), Verdict::DamagedItems);
        EXPECT_EQ(mvtest::ReadFile(out / zip.damagedItem), "the user's own\n") << keep;
        EXPECT_EQ(mvtest::ReadFile(out / "unrelated.txt"), "untouched\n") << keep;
        if (keep) {
            auto expected = theirs;
            expected[zip.damagedItem] = "the user's own\n";
            expected["unrelated.txt"] = "untouched\n";
            EXPECT_EQ(mvtest::Snapshot(out), expected);
        } else {
            EXPECT_EQ(mvtest::Snapshot(out),
                      (std::map<std::string, std::string>{{fs::path(zip.damagedItem).parent_path().string(), "/"},
                                                          {fs::path(intactItem).parent_path().string(), "/"},
                                                          {zip.damagedItem, "the user's own\n"},
                                                          {intactItem, "the user's other\n"},
                                                          {"unrelated.txt", "untouched\n"}}));
        }
    }
}

}  // namespace
