// Symbolic links through whole extractions: trees with links made by GNU tar,
// bsdtar (tar and cpio), 7z and zip come out as the tools themselves give
// them, and the hostile link table leaves nothing outside the destination
// and makes only the links that stay inside.
#include <gtest/gtest.h>

#include "MvArchiveTestSupport.h"
#include "archive/MvExtractSession.h"

namespace {

namespace fs = boost::filesystem;
using Tree = std::map<std::string, std::string>;
using Verdict = MvExtractSession::Verdict;

constexpr long long kFixedTime = 981173106;  // 2001-02-03 04:05:06 UTC

// Gathers what one run reported into plain values, so the checks run after the session has been
// destroyed; verdict stays NotRun unless Run returned.
struct SessionOutcome {
    Verdict verdict = Verdict::NotRun;
    std::vector<std::string> leftOut;  // paths, in order
    std::size_t readersUsed = 0;
};

// Builds a session with no delegate, sets the destination and the reader count before Run, then
// copies out the verdict, the readers used and the path of each left-out link. A readers value of
// 0 is passed through unchanged to SetReaderCount.
SessionOutcome ExtractWithSession(const fs::path& archive, const fs::path& destination, unsigned readers = 0)
{
    MvExtractSession session(archive.string(), nullptr);
    session.SetDestination(destination.string());
    session.SetReaderCount(readers);
    SessionOutcome outcome;
    outcome.verdict = session.Run();
    outcome.readersUsed = session.ReadersUsed();
    // Only the path of each left-out link is kept, in the session's order, so tables can list the
    // expected paths directly.
    for (const MvDeferredLinks::LeftOut& link : session.LeftOutLinks()) {
        outcome.leftOut.push_back(link.path);
    }
    return outcome;
}

// A source tree as a program's tarball holds it: library links, a link to a
// folder, a link up and back, a dangling link and a hard link.
void MakeSourceTree(const fs::path& root)
{
    // The regular files go first so that lib and v2 exist before links are created inside them.
    mvarchivetest::WriteTree(root, {{"lib/libfoo.so.1", "elf\n"}, {"v2/readme", "v2\n"}, {"bin/tool", "#!/bin/sh\n"}});
    // The targets are relative. "up" climbs out of v2 and back into lib, so it stays inside root;
    // "broken" points at nothing; the hard link shares readme's content.
    fs::create_symlink("libfoo.so.1", root / "lib" / "libfoo.so");
    fs::create_symlink("v2", root / "current");
    fs::create_symlink("../lib/libfoo.so.1", root / "v2" / "up");
    fs::create_symlink("missing", root / "broken");
    fs::create_hard_link(root / "v2" / "readme", root / "v2" / "readme.again");
}

// One tool's round trip: make builds the archive from the source tree, and extract, when given,
// produces the tree that our extraction must match.
struct LinkTreeCase {
    std::string label;
    std::vector<std::string> make;     // run in the source folder; ARCHIVE stands for the archive
    std::vector<std::string> extract;  // the tool's own extraction, in the reference folder; empty: the source
    std::string archiveName;
    unsigned readers = 0;  // 0: as the session decides
};

// Lets gtest print a case by its label rather than by its raw bytes.
void PrintTo(const LinkTreeCase& treeCase, std::ostream* out)
{
    *out << treeCase.label;
}

// Takes argv by value and replaces each element that equals "ARCHIVE" in full with the archive
// path, so {"tar","cf","ARCHIVE","."} becomes {"tar","cf",<work>/t.tar,"."}; an element that only
// contains the word is left as it is.
std::vector<std::string> WithArchive(std::vector<std::string> argv, const fs::path& archive)
{
    for (std::string& arg : argv) {
        if (arg == "ARCHIVE") {
            arg = archive.string();
        }
    }
    return argv;
}

// Each test gets a fresh work folder, so the source, reference and output trees of different tools
// never mix.
class LinkTrees : public ::testing::TestWithParam<LinkTreeCase> {
protected:
    mvtest::TempDir m_work;
};

TEST_P(LinkTrees, ComeOutAsTheToolGivesThem)
{
    const LinkTreeCase& treeCase = GetParam();
    const fs::path source = m_work / "src";
    MakeSourceTree(source);
    const fs::path archive = m_work / treeCase.archiveName;
    // The make command runs inside the source folder, so "." stores the tree's contents under
    // relative names.
    ASSERT_NO_FATAL_FAILURE(mvtest::MustRun(WithArchive(treeCase.make, archive), source.string()));
    // With no extract command (the 7z and zip cases), the original source tree is the reference.
    fs::path reference = source;
    if (!treeCase.extract.empty()) {
        reference = m_work / "theirs";
        fs::create_directories(reference);
        ASSERT_NO_FATAL_FAILURE(mvtest::MustRun(WithArchive(treeCase.extract, archive), reference.string()));
    }

    const SessionOutcome outcome = ExtractWithSession(archive, m_work / "ours", treeCase.readers);
    ASSERT_EQ(outcome.verdict, Verdict::Succeeded);
    // Every link in the source tree resolves inside it, including "up", which climbs out and back
    // in, and the dangling "broken", so none may be left out.
    EXPECT_TRUE(outcome.leftOut.empty());
    // Only cases that ask for several readers check that more than one reader really ran.
    if (treeCase.readers > 1) {
        EXPECT_GT(outcome.readersUsed, 1u);
    }
    EXPECT_EQ(mvtest::Snapshot(m_work / "ours"), mvtest::Snapshot(reference));
    // Besides the snapshot comparison, checks directly that the folder link was created as a link.
    EXPECT_TRUE(fs::is_symlink(m_work / "ours" / "current"));
}

// 7z is given -snl and zip is given -y so that both store links as links; the name generator uses
// each label as the test name.
INSTANTIATE_TEST_SUITE_P(
    Tools, LinkTrees,
    ::testing::Values(LinkTreeCase{"GnuTar", {"tar", "cf", "ARCHIVE", "."}, {"tar", "xf", "ARCHIVE"}, "t.tar"},
                      LinkTreeCase{"Bsdtar", {"bsdtar", "cf", "ARCHIVE", "."}, {"bsdtar", "xf", "ARCHIVE"}, "t.tar"},
                      LinkTreeCase{"BsdtarCpio",
                                   {"bsdtar", "--format=newc", "-cf", "ARCHIVE", "."},
                                   {"bsdtar", "xf", "ARCHIVE"},
                                   "t.cpio"},
                      LinkTreeCase{"SevenZip", {"7z", "a", "-bd", "-snl", "ARCHIVE", "."}, {}, "t.7z"},
                      LinkTreeCase{"Zip", {"zip", "-qry", "ARCHIVE", "."}, {}, "t.zip"},
                      // The links of several readers go into one shared tree.
                      LinkTreeCase{"ZipThreeReaders", {"zip", "-qry", "ARCHIVE", "."}, {}, "t.zip", 3}),
    [](const ::testing::TestParamInfo<LinkTreeCase>& info) { return info.param.label; });

// ---- The hostile link table -------------------------------------------------

struct HostileLinkCase {
    // Each entry is {kind, name, data, mode}; for "sym" entries the data is the link target.
    std::string label;
    // Python tarfile entries (kind, name, data, mode); "OUTSIDE" in a link's
    // target stands for the absolute path of the folder beside the destination.
    std::vector<std::vector<std::string>> entries;
    // Whether Run must return Succeeded.
    bool succeeds;
    // The expected snapshot of the destination: "/" marks a folder and "->" a link, followed by
    // its target.
    Tree landed;
    // Paths of the links the session must leave out, in order; these are checked only when the run
    // succeeds.
    std::vector<std::string> leftOut;
    bool userLinkBefore = false;  // the destination holds "userlink" -> OUTSIDE
};

// Prints the case by its label in gtest messages.
void PrintTo(const HostileLinkCase& hostile, std::ostream* out)
{
    *out << hostile.label;
}

// A fresh work folder per case holds dest, the archive and the "outside" folder beside dest.
class HostileLinks : public ::testing::TestWithParam<HostileLinkCase> {
protected:
    mvtest::TempDir m_work;
};

TEST_P(HostileLinks, LeaveNothingOutsideAndMakeOnlySafeLinks)
{
    const HostileLinkCase& hostile = GetParam();
    // The outside folder, holding keep.txt, sits beside dest; any write that escapes dest should
    // show up there.
    const fs::path destination = m_work / "dest";
    const std::string outside = (m_work / "outside").string();
    mvtest::WriteFile(m_work / "outside" / "keep.txt", "untouched");
    fs::create_directories(destination);
    Tree landed = hostile.landed;
    // The pre-existing link is added to the expected tree, because the extraction must leave it in
    // place.
    if (hostile.userLinkBefore) {
        fs::create_symlink(outside, destination / "userlink");
        landed["userlink"] = "->" + outside;
    }
    // Works on a copy because GetParam's case is const. Only the first "OUTSIDE" in each data
    // field is replaced, and 7 is that word's length, so "OUTSIDE/keep.txt" becomes
    // <work>/outside/keep.txt.
    std::vector<std::vector<std::string>> entries = hostile.entries;
    for (auto& entry : entries) {
        const std::size_t at = entry[2].find("OUTSIDE");
        if (at != std::string::npos) {
            entry[2].replace(at, 7, outside);
        }
    }
    const fs::path archive = m_work / "hostile.tar";
    ASSERT_NO_FATAL_FAILURE(mvarchivetest::MakeTarWithPython(archive, entries, kFixedTime));
    // Everything in the work folder except dest is recorded after the archive is written, so the
    // archive itself counts as part of the surroundings.
    const Tree around = mvarchivetest::Outside(mvtest::Snapshot(m_work.Path()), "dest");

    const SessionOutcome outcome = ExtractWithSession(archive, destination);
    // Checked whatever the verdict, so even a failed run must leave the surroundings as they were.
    EXPECT_EQ(mvarchivetest::Outside(mvtest::Snapshot(m_work.Path()), "dest"), around)
        << "something was written outside the destination";
    // Compared as booleans, since a case only says whether the run succeeds, not which failure
    // verdict it gets.
    EXPECT_EQ(outcome.verdict == Verdict::Succeeded, hostile.succeeds);
    EXPECT_EQ(mvtest::Snapshot(destination), landed);
    if (hostile.succeeds) {
        EXPECT_EQ(outcome.leftOut, hostile.leftOut);
    }
}

// Cases: a file entry passing through any link fails the run and leaves dest empty, even when the
// link stays inside; "a" is left out because it resolves through "b", which climbs out; in d/y, x
// is d, so x/.. is dest and ../outside escapes; a link over an existing folder is left out and
// later files still land in the folder; a later file at a link's path replaces the link, so
// nothing is left out.
INSTANTIATE_TEST_SUITE_P(
    Table, HostileLinks,
    ::testing::Values(
        HostileLinkCase{"absolute_target",
                        {{"sym", "abs", "OUTSIDE/keep.txt", "777"}, {"file", "ok.txt", "ok", "644"}},
                        true,
                        {{"ok.txt", "ok"}},
                        {"abs"}},
        HostileLinkCase{"climbs_out",
                        {{"dir", "d", "", "755"}, {"sym", "d/up", "../../outside/keep.txt", "777"}},
                        true,
                        {{"d", "/"}},
                        {"d/up"}},
        HostileLinkCase{"file_through_link",
                        {{"sym", "esc", "../outside", "777"}, {"file", "esc/x", "escaped", "644"}},
                        false,
                        {},
                        {}},
        HostileLinkCase{"file_through_safe_link",
                        {{"dir", "sub", "", "755"}, {"sym", "in", "sub", "777"}, {"file", "in/x", "x", "644"}},
                        false,
                        {},
                        {}},
        HostileLinkCase{"link_to_link_that_climbs_out",
                        {{"sym", "a", "b", "777"}, {"sym", "b", "../outside", "777"}, {"file", "ok.txt", "ok", "644"}},
                        true,
                        {{"ok.txt", "ok"}},
                        {"a", "b"}},
        HostileLinkCase{"dot_dot_after_a_link",
                        {{"dir", "d", "", "755"}, {"sym", "d/x", ".", "777"}, {"sym", "d/y", "x/../../outside", "777"}},
                        true,
                        {{"d", "/"}, {"d/x", "->."}},
                        {"d/y"}},
        HostileLinkCase{"link_replacing_a_folder",
                        {{"dir", "d", "", "755"},
                         {"file", "d/f", "f", "644"},
                         {"sym", "d", "../outside", "777"},
                         {"file", "d/g", "g", "644"}},
                        true,
                        {{"d", "/"}, {"d/f", "f"}, {"d/g", "g"}},
                        {"d"}},
        HostileLinkCase{"safe_link_onto_a_folder",
                        {{"dir", "d", "", "755"}, {"dir", "e", "", "755"}, {"sym", "e", "d", "777"}},
                        true,
                        {{"d", "/"}, {"e", "/"}},
                        {"e"}},
        HostileLinkCase{"through_a_link_already_there",
                        {{"sym", "via", "userlink/keep.txt", "777"}},
                        true,
                        {},
                        {"via"},
                        true},
        HostileLinkCase{"later_file_at_the_links_path_wins",
                        {{"sym", "p", "ok.txt", "777"}, {"file", "ok.txt", "ok", "644"}, {"file", "p", "later", "644"}},
                        true,
                        {{"ok.txt", "ok"}, {"p", "later"}},
                        {}},
        HostileLinkCase{"safe_links",
                        {{"file", "ok.txt", "ok", "644"},
                         {"dir", "sub", "", "755"},
                         {"sym", "s1", "ok.txt", "777"},
                         {"sym", "sub/s2", "../ok.txt", "777"},
                         {"sym", "s3", "sub", "777"},
                         {"sym", "s4", "s3/s2", "777"},
                         {"sym", "dangling", "nothing", "777"}},
                        true,
                        {{"ok.txt", "ok"},
                         {"sub", "/"},
                         {"s1", "->ok.txt"},
                         {"sub/s2", "->../ok.txt"},
                         {"s3", "->sub"},
                         {"s4", "->s3/s2"},
                         {"dangling", "->nothing"}},
                        {}}),
    [](const ::testing::TestParamInfo<HostileLinkCase>& info) { return info.param.label; });

}  // namespace
