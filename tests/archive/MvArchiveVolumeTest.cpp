// Multi-volume sets made by `7z a -v` during the run: opened from any volume,
// extracted whole, compared with what `7z x` extracts; a set with a volume
// missing or cut short fails and names it; sibling volumes come from the
// archive's own folder only.
#include <gtest/gtest.h>

#include "MvArchiveTestSupport.h"
#include "MvRecordingDelegate.h"
#include "archive/MvArchiveOpenAction.h"
#include "archive/MvExtractSession.h"
#include "engine/MvBstr.h"
#include "engine/MvComRef.h"
#include "engine/MvPropVariant.h"
#include "engine/MvUtf8.h"

namespace {

namespace fs = boost::filesystem;
using Tree = std::map<std::string, std::string>;
using Verdict = MvExtractSession::Verdict;

std::string Pattern(std::size_t size, char seed)
{
    std::string data(size, '\0');
    unsigned value = static_cast<unsigned char>(seed);
    for (char& c : data) {
        value = value * 1103515245u + 12345u;
        c = static_cast<char>(value >> 16);
    }
    return data;
}

struct SetCase {
    std::string name;
    std::string type;        // 7z's -t value
    std::string archive;     // the set's name; volumes are archive.001 ...
};

std::ostream& operator<<(std::ostream& out, const SetCase& setCase)
{
    return out << setCase.name;
}

class MvArchiveVolumeTest : public ::testing::TestWithParam<SetCase> {
protected:
    void SetUp() override
    {
        // Incompressible data across three volumes of 64 KiB, stored, so
        // that the first item is cut at both volume boundaries.
        mvarchivetest::WriteTree(m_dir / "src", {{"big.bin", Pattern(150000, 'b')},
                                                 {"folder/small.txt", "small file\n"},
                                                 {"folder/second.bin", Pattern(20000, 's')}});
        mvtest::RunSevenZip({"a", "-bd", "-y", "-t" + GetParam().type, "-mx0", "-v64k",
                                    (m_dir / "set" / GetParam().archive).string(), "."},
                                   m_dir / "src");
        ASSERT_TRUE(fs::exists(Volume(3)));
        ASSERT_FALSE(fs::exists(Volume(4)));
    }

    fs::path Volume(int number) const
    {
        char suffix[8];
        std::snprintf(suffix, sizeof suffix, ".%03d", number);
        return m_dir / "set" / (GetParam().archive + suffix);
    }

    mvtest::TempDir m_dir;
};

TEST_P(MvArchiveVolumeTest, AnyVolumeExtractsTheWholeSetAs7zDoes)
{
    const mvtest::CommandResult reference = mvtest::SevenZipExtract(Volume(1), m_dir / "reference");
    ASSERT_EQ(reference.exitCode, 0) << reference.output;
    const Tree expected = mvtest::Snapshot(m_dir / "reference");
    ASSERT_EQ(expected.at("big.bin"), Pattern(150000, 'b'));

    for (int handed : {1, 2, 3}) {
        SCOPED_TRACE("handed volume " + std::to_string(handed));
        MvRecordingDelegate delegate;
        const mvarchivetest::OpenOutcome opened = mvarchivetest::OpenArchive(Volume(handed), &delegate);
        ASSERT_EQ(opened.result, S_OK) << delegate.Transcript();
        const fs::path out = m_dir / ("out" + std::to_string(handed));
        EXPECT_EQ(mvarchivetest::ExtractArchive(*opened.archive, out, &delegate), S_OK) << delegate.Transcript();
        EXPECT_EQ(mvtest::Snapshot(out), expected);
        for (Int32 result : delegate.OperationResults()) {
            EXPECT_EQ(result, NArchive::NExtract::NOperationResult::kOK);
        }
    }
}

TEST_P(MvArchiveVolumeTest, AMissingVolumeFailsAndIsNamed)
{
    fs::remove(Volume(2));
    for (int handed : {1, 3}) {
        SCOPED_TRACE("handed volume " + std::to_string(handed));
        MvRecordingDelegate delegate;
        MvComRef<MvArchiveOpenAction> action(
            new MvArchiveOpenAction(Volume(handed).string(), &delegate));
        const HRESULT opened = action->Run();
        std::unique_ptr<MvArchive> archive(action->GetArchive());
        HRESULT extracted = E_FAIL;
        if (opened == S_OK) {
            extracted = mvarchivetest::ExtractArchive(*archive, m_dir / "out", &delegate);
        }
        const bool damaged = std::any_of(delegate.OperationResults().begin(), delegate.OperationResults().end(),
                                         [](Int32 r) { return r != NArchive::NExtract::NOperationResult::kOK; });
        EXPECT_TRUE(opened != S_OK || extracted != S_OK || damaged) << "a cut set passed for whole";
        EXPECT_EQ(action->Volumes().Missing(), Volume(2).filename().string());
    }
}

// Through the session, as the window and mvarc see it: a volume is named only
// when the set is really incomplete. A whole set whose last volume is damaged
// fails as damaged (the library still asked for the volume after the last).
TEST_P(MvArchiveVolumeTest, OnlyAVolumeThatIsReallyMissingIsNamed)
{
    struct Case {
        const char* name;
        int removed;     // 0: none
        bool damageLast; // bytes of the last volume's data flipped
        int cut;         // the volume cut to half its size (a download that stopped); 0: none
        Verdict verdict;
        int named;  // the volume named missing; 0: none
        int blamed; // the volume named cut short; 0: none
    };
    const Case cases[] = {
        {"whole set, last volume damaged", 0, true, 0, Verdict::DamagedItems, 0, 0},
        {"middle volume removed", 2, false, 0, Verdict::VolumeMissing, 2, 0},
        {"last volume removed", 3, false, 0, Verdict::VolumeMissing, 3, 0},
        // Not a fourth volume that never existed: the short one.
        {"middle volume cut short", 0, false, 2, Verdict::VolumeCutShort, 0, 2},
        {"first volume cut short", 0, false, 1, Verdict::VolumeCutShort, 0, 1},
        // A missing volume explains the failure, even beside a short one.
        {"first volume cut short, middle one removed", 2, false, 1, Verdict::VolumeMissing, 2, 0},
    };
    const fs::path pristine = m_dir / "pristine";
    fs::create_directories(pristine);
    for (int number : {1, 2, 3}) {
        fs::copy_file(Volume(number), pristine / Volume(number).filename());
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int number : {1, 2, 3}) {
            fs::remove(Volume(number));
            fs::copy_file(pristine / Volume(number).filename(), Volume(number));
        }
        if (c.removed != 0) {
            fs::remove(Volume(c.removed));
        }
        if (c.cut != 0) {
            fs::resize_file(Volume(c.cut), fs::file_size(Volume(c.cut)) / 2);
        }
        if (c.damageLast) {
            // Early in the last volume: the stored data of the first file, far
            // from the headers at the end.
            std::string bytes = mvtest::ReadFile(Volume(3));
            ASSERT_GT(bytes.size(), 4200u);
            for (std::size_t at = 4000; at < 4200; ++at) {
                bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
            }
            mvtest::WriteFile(Volume(3), bytes);
            const mvtest::CommandResult tested = mvtest::Run({"7z", "t", Volume(1).string()});
            ASSERT_NE(tested.exitCode, 0) << "the damage went unnoticed by 7z t";
        }
        MvExtractSession session(Volume(1).string(), nullptr);
        const fs::path out = m_dir / "out";
        session.SetDestination(out.string());
        EXPECT_EQ(session.Run(), c.verdict);
        EXPECT_EQ(session.MissingVolume(),
                  c.named == 0 ? std::string() : Volume(c.named).filename().string());
        if (c.verdict == Verdict::VolumeCutShort) {
            EXPECT_EQ(session.CutVolume(), Volume(c.blamed).filename().string());
        }
        EXPECT_FALSE(fs::exists(out));
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, MvArchiveVolumeTest,
                         ::testing::Values(SetCase{"Split7z", "7z", "set.7z"}, SetCase{"SplitZip", "zip", "set.zip"}),
                         [](const ::testing::TestParamInfo<SetCase>& info) { return info.param.name; });

// Cuts content into name.001, name.002 ... of volumeSize bytes in folder.
void WriteSplit(const fs::path& folder, const std::string& name, const std::string& content, std::size_t volumeSize)
{
    for (std::size_t at = 0, number = 1; at < content.size(); at += volumeSize, ++number) {
        char suffix[8];
        std::snprintf(suffix, sizeof suffix, ".%03zu", number);
        mvtest::WriteFile(folder / (name + suffix), content.substr(at, volumeSize));
    }
}

// Split files that are not archive volumes: what no format opens is joined
// into the file it was cut from, and an LZMA stream opens by the name it was
// cut from; both as `7z x` gives them. A split archive (a name that is one
// format's own) that no reader opens is a damaged archive, never handed out
// joined as if it were a plain file.
TEST(MvArchiveSplitFileTest, JoinedOnlyWhenCutFromAName)
{
    mvtest::TempDir dir;
    const std::string text = Pattern(30000, 't');
    mvarchivetest::WriteTree(dir / "src", {{"big.bin", Pattern(9000, 'b')}, {"note.txt", "note\n"}});
    mvtest::RunSevenZip({"a", "-bd", "-y", "-mx0", (dir / "whole.7z").string(), "."}, dir / "src");
    mvtest::RunSevenZip({"a", "-bd", "-y", "-tzip", "-mx0", (dir / "whole.zip").string(), "."}, dir / "src");
    const mvtest::CommandResult lzma = mvtest::Run(
        {"python3", "-c",
         "import lzma, random, sys; data = random.Random(7).randbytes(9000) + b'text\\n' * 4000; "
         "open(sys.argv[1], 'wb').write(lzma.compress(data, format=lzma.FORMAT_ALONE))",
         (dir / "whole.lzma").string()});
    ASSERT_EQ(lzma.exitCode, 0) << lzma.output;

    struct Case {
        const char* name;    // the name the volumes were cut from
        std::string content; // what was cut
        bool damageStart;    // the first bytes broken
        Verdict verdict;
    };
    std::string seven = mvtest::ReadFile(dir / "whole.7z");
    std::string zip = mvtest::ReadFile(dir / "whole.zip");
    const Case cases[] = {
        {"notes.txt", text, false, Verdict::Succeeded},
        // Several formats list .img (FAT, NTFS, ext ...): a raw image that
        // none of them opens is joined, as 7z does.
        {"disk.img", Pattern(9000, 'i'), false, Verdict::Succeeded},
        {"data.lzma", mvtest::ReadFile(dir / "whole.lzma"), false, Verdict::Succeeded},
        {"set.7z", seven, false, Verdict::Succeeded},
        {"set.7z", seven, true, Verdict::NotOpened},
        // The ZIP is found further in and read with its offsets counted from
        // the file's start, as 7z reads it: the item whose local header is
        // broken is damaged (`7z t`: Headers Error), and the set is whole (its
        // last volume is the short one): no volume after it is named missing.
        {"set.zip", zip, true, Verdict::DamagedItems},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.damageStart ? ", start damaged" : ""));
        const fs::path folder = dir / ("case" + std::to_string(++number));
        std::string content = c.content;
        if (c.damageStart) {
            content.replace(0, 4, "\x80\x81\x82\x83");
        }
        WriteSplit(folder, c.name, content, 4096);
        const fs::path first = folder / (std::string(c.name) + ".001");
        ASSERT_TRUE(fs::exists(folder / (std::string(c.name) + ".002")));
        const mvtest::CommandResult reference = mvtest::SevenZipExtract(first, folder / "reference");
        ASSERT_EQ(reference.exitCode == 0, c.verdict == Verdict::Succeeded) << reference.output;

        MvExtractSession session(first.string(), nullptr);
        session.SetDestination((folder / "out").string());
        EXPECT_EQ(session.Run(), c.verdict);
        EXPECT_EQ(session.MissingVolume(), "");
        if (c.verdict == Verdict::Succeeded) {
            EXPECT_EQ(mvtest::Snapshot(folder / "out"), mvtest::Snapshot(folder / "reference"));
        } else {
            EXPECT_FALSE(fs::exists(folder / "out"));
        }
    }
}

// The open callback as the library sees it: the name of the volume being
// opened, and siblings by plain file name only.
TEST(MvArchiveOpenVolumeCallbackTest, HandsOutSiblingsOfTheArchiveFolderOnly)
{
    mvtest::TempDir dir;
    mvtest::WriteFile(dir / "box" / "x.part1.rar", "first");
    mvtest::WriteFile(dir / "box" / "x.part2.rar", "second");
    mvtest::WriteFile(dir / "outside.rar", "outside");
    fs::create_directories(dir / "box" / "folder.rar");
    MvComRef<MvArchiveOpenAction> action(
        new MvArchiveOpenAction((dir / "box" / "x.part2.rar").string(), nullptr));
    EXPECT_NE(action->Run(), S_OK);  // not RAR at all

    IArchiveOpenVolumeCallback* volumes = nullptr;
    ASSERT_EQ(action->QueryInterface(IID_IArchiveOpenVolumeCallback, reinterpret_cast<void**>(&volumes)), S_OK);
    const MvComRef<IArchiveOpenVolumeCallback> held = MvComRef<IArchiveOpenVolumeCallback>::Adopt(volumes);

    // Handed the second volume, the set was opened from the first.
    MvPropVariant name;
    ASSERT_EQ(volumes->GetProperty(kpidName, &name), S_OK);
    ASSERT_EQ(name.vt, VT_BSTR);
    EXPECT_EQ(mvcom::BstrToWString(name.bstrVal), L"x.part1.rar");

    IInStream* stream = nullptr;
    ASSERT_EQ(volumes->GetStream(L"x.part2.rar", &stream), S_OK);
    ASSERT_NE(stream, nullptr);
    char buffer[16] = {};
    UInt32 processed = 0;
    EXPECT_EQ(stream->Read(buffer, sizeof buffer, &processed), S_OK);
    EXPECT_EQ(std::string(buffer, processed), "second");
    stream->Release();

    for (const wchar_t* refused : {L"../outside.rar", L"/etc/passwd", L"..", L".", L"", L"folder.rar", L"x.part3.rar"}) {
        stream = reinterpret_cast<IInStream*>(0x1);
        EXPECT_EQ(volumes->GetStream(refused, &stream), S_FALSE) << mvutf8::FromWide(refused);
        EXPECT_EQ(stream, nullptr);
    }
    // Asked for and not there, yet nothing says the set goes on: the library
    // asks for the volume after the last one just to learn that the set ended.
    EXPECT_EQ(action->Volumes().Missing(), "");
    EXPECT_EQ(action->Volumes().Missing(true), "x.part3.rar");
}

}  // namespace
