// The update callback's answers to the library, called directly.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "MvCompressTestSupport.h"
#include "compress/MvArchiveUpdateAction.h"
#include "engine/MvBstr.h"
#include "engine/MvPropVariant.h"

namespace {

namespace fs = boost::filesystem;
using mvcompresstest::RecordingProgress;
using mvcompresstest::WriteSource;

// Holds the creator's reference for one test.
struct CallbackRef {
    // The action receives the collection to describe and the delegate that gets progress. The
    // test's reference is taken at once and given back by the destructor, so each test releases it
    // exactly once.
    CallbackRef(const MvFileItemCollection* collection, MvArchiveUpdateActionDelegate* ui)
        : callback(new MvArchiveUpdateAction(collection, ui))
    {
        callback->AddRef();
    }
    ~CallbackRef() { callback->Release(); }
    MvArchiveUpdateAction* callback;
};

class MvArchiveUpdateActionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The 19-byte content and kSourceTime written here are the size and times the property
        // tests compare against.
        WriteSource(dir / "src" / "\xe4\xb8\xad\xe6\x96\x87.txt", "content of the file", mvcompresstest::kSourceTime);
        fs::create_directories(dir / "src" / "folder");
        // The mode is set explicitly, so the attribute test can expect 0100750 whatever the umask
        // was at creation.
        ASSERT_EQ(0, ::chmod((dir / "src" / "\xe4\xb8\xad\xe6\x96\x87.txt").c_str(), 0750));
        ASSERT_EQ(S_OK, collection.AddDirectory((dir / "src").string()));
        // The chosen folder's own entry first, then what lies below it.
        ASSERT_EQ(3, collection.GetCount());
        ASSERT_EQ("src", collection.GetArchiveName(0));
        // The order of the file and the folder below src is not fixed, so the file's index is
        // found by asking which entry is a folder. With index 0 taken by src, the other index is 3
        // minus it: a file at 2 puts the folder at 1.
        fileIndex = collection.IsDirectory(1) ? 2 : 1;
        folderIndex = 3 - fileIndex;
    }

    mvtest::TempDir dir;
    MvFileItemCollection collection{nullptr};
    RecordingProgress progress;
    // Declared after the collection and the progress recorder, so both exist when the action is
    // built. It is destroyed before them, so the action is released while they are still alive.
    CallbackRef ref{&collection, &progress};
    UInt32 fileIndex = 0;
    UInt32 folderIndex = 0;
};

TEST_F(MvArchiveUpdateActionTest, AnswersIUnknownAndItsFourInterfacesOnly)
{
    MvArchiveUpdateAction* callback = ref.callback;
    // IID_IUnknown must give the same pointer as IArchiveUpdateCallback, and IProgress and the
    // extract callback must be refused.
    struct Case {
        GUID iid;
        void* expected;
    } cases[] = {
        {IID_IArchiveUpdateCallback, static_cast<IArchiveUpdateCallback*>(callback)},
        {IID_ICryptoGetTextPassword, static_cast<ICryptoGetTextPassword*>(callback)},
        {IID_ICompressProgressInfo, static_cast<ICompressProgressInfo*>(callback)},
        {IID_IUnknown, static_cast<IArchiveUpdateCallback*>(callback)},
        {IID_ICryptoGetTextPassword2, static_cast<ICryptoGetTextPassword2*>(callback)},
        {IID_IProgress, nullptr},
        {IID_IArchiveExtractCallback, nullptr},
    };
    for (const Case& c : cases) {
        // A non-null starting value shows that a refusal writes null into out.
        void* out = reinterpret_cast<void*>(0x1);
        // Each success must add exactly one reference, which is given back at once; a refusal must
        // leave the count unchanged.
        const std::int64_t before = callback->ReferenceCountForTesting();
        const HRESULT result = callback->QueryInterface(c.iid, &out);
        if (c.expected != nullptr) {
            EXPECT_EQ(S_OK, result);
            EXPECT_EQ(c.expected, out);
            EXPECT_EQ(before + 1, callback->ReferenceCountForTesting());
            callback->Release();
        } else {
            EXPECT_EQ(E_NOINTERFACE, result);
            EXPECT_EQ(nullptr, out);
            EXPECT_EQ(before, callback->ReferenceCountForTesting());
        }
    }
}

TEST_F(MvArchiveUpdateActionTest, EveryItemIsNew)
{
    Int32 newData = 7;
    Int32 newProps = 7;
    UInt32 indexInArchive = 7;
    // All three answers are overwritten from the starting 7: new data, new properties and an
    // all-ones index in the archive.
    EXPECT_EQ(S_OK, ref.callback->GetUpdateItemInfo(0, &newData, &newProps, &indexInArchive));
    EXPECT_EQ(1, newData);
    EXPECT_EQ(1, newProps);
    EXPECT_EQ(0xFFFFFFFFu, indexInArchive);
    // Null out-pointers must be accepted with S_OK.
    EXPECT_EQ(S_OK, ref.callback->GetUpdateItemInfo(1, nullptr, nullptr, nullptr));
}

TEST_F(MvArchiveUpdateActionTest, PropertiesOfAFileAndAFolder)
{
    MvPropVariant value;
    ASSERT_EQ(S_OK, ref.callback->GetProperty(fileIndex, kpidPath, &value));
    ASSERT_EQ(VT_BSTR, value.vt);
    // The path is the collection's archive name, the chosen folder's name followed by the file's,
    // returned as a BSTR.
    EXPECT_EQ(L"src/\u4e2d\u6587.txt", mvcom::BstrToWString(value.bstrVal));

    ASSERT_EQ(S_OK, ref.callback->GetProperty(fileIndex, kpidIsDir, &value));
    EXPECT_EQ(VT_BOOL, value.vt);
    EXPECT_EQ(VARIANT_FALSE, value.boolVal);
    ASSERT_EQ(S_OK, ref.callback->GetProperty(folderIndex, kpidIsDir, &value));
    EXPECT_EQ(VARIANT_TRUE, value.boolVal);

    ASSERT_EQ(S_OK, ref.callback->GetProperty(fileIndex, kpidSize, &value));
    EXPECT_EQ(VT_UI8, value.vt);
    // 19 is the byte length of "content of the file"; the folder reports 0.
    EXPECT_EQ(19u, value.uhVal);
    ASSERT_EQ(S_OK, ref.callback->GetProperty(folderIndex, kpidSize, &value));
    EXPECT_EQ(0u, value.uhVal);

    // Modification and access time must equal kSourceTime converted by the collection's own
    // ToFileTime.
    const FILETIME expected = MvFileItemCollection::ToFileTime(mvcompresstest::kSourceTime);
    for (PROPID id : {kpidMTime, kpidATime}) {
        ASSERT_EQ(S_OK, ref.callback->GetProperty(fileIndex, id, &value));
        EXPECT_EQ(VT_FILETIME, value.vt);
        EXPECT_EQ(expected.dwLowDateTime, value.filetime.dwLowDateTime);
        EXPECT_EQ(expected.dwHighDateTime, value.filetime.dwHighDateTime);
    }
    ASSERT_EQ(S_OK, ref.callback->GetProperty(fileIndex, kpidCTime, &value));
    EXPECT_EQ(VT_FILETIME, value.vt);
    // Creation time is compared with what the collection reports rather than a fixed value, and
    // only its low word is checked.
    EXPECT_EQ(collection.GetCTime(static_cast<Int32>(fileIndex)).dwLowDateTime, value.filetime.dwLowDateTime);
}

// The mode in the upper half with the Unix extension flag, as 7z a writes
// it on Linux, and the folder and read-only flags that Windows reads.
TEST_F(MvArchiveUpdateActionTest, AttributesCarryTheUnixMode)
{
    struct Case {
        UInt32 index;
        PROPID id;
        UInt32 expected;
    };
    // Worked example for the file: 0100750 is the regular-file type bits plus mode 0750, shifted
    // 16 bits up and ORed with 0x8000. The folder also sets 0x10 in the low half.
    const Case cases[] = {
        {fileIndex, kpidAttrib, 0x8000u | (0100750u << 16)},
        {folderIndex, kpidAttrib, 0x8000u | 0x10u | ((0040000u | 0755u) << 16)},
        {fileIndex, kpidPosixAttrib, 0100750u},
    };
    // This is set after SetUp listed the folder, which is why the folder case is compared with the
    // mode the collection holds.
    ASSERT_EQ(0, ::chmod((dir / "src" / "folder").c_str(), 0755));
    for (const Case& c : cases) {
        MvPropVariant value;
        ASSERT_EQ(S_OK, ref.callback->GetProperty(c.index, c.id, &value));
        ASSERT_EQ(VT_UI4, value.vt);
        if (c.index == folderIndex) {
            // The folder's mode as listed, whatever the umask made of it.
            EXPECT_EQ(MvArchiveUpdateAction::AttributesOf(collection.GetItem(static_cast<Int32>(c.index)).Mode()),
                      value.ulVal);
        } else {
            EXPECT_EQ(c.expected, value.ulVal);
        }
    }
    // The helper on its own gives the hand-built folder value for 040755.
    EXPECT_EQ(cases[1].expected, MvArchiveUpdateAction::AttributesOf(0040755));
    // Mode 0444 has no write bit, so 0x1 is set as well.
    EXPECT_EQ(0x8000u | 0x1u | (0100444u << 16), MvArchiveUpdateAction::AttributesOf(0100444));
}

TEST_F(MvArchiveUpdateActionTest, APasswordSetIsGivenToBothQuestions)
{
    // The password is given as UTF-8 and must come back as UTF-16 from both the one-part and the
    // two-part question.
    ref.callback->SetPassword("s\xc3\xa9same");
    BSTR password = nullptr;
    ASSERT_EQ(S_OK, ref.callback->CryptoGetTextPassword(&password));
    EXPECT_EQ(L"s\u00e9same", mvcom::BstrToWString(password));
    // The returned BSTR belongs to the caller, which frees it.
    mvcom::SysFreeString(password);
    Int32 defined = 0;
    password = nullptr;
    ASSERT_EQ(S_OK, ref.callback->CryptoGetTextPassword2(&defined, &password));
    EXPECT_EQ(1, defined);
    EXPECT_EQ(L"s\u00e9same", mvcom::BstrToWString(password));
    mvcom::SysFreeString(password);

    // An empty password means none: the two-part question answers S_OK with defined set to 0 and a
    // null string.
    ref.callback->SetPassword("");
    defined = 7;
    ASSERT_EQ(S_OK, ref.callback->CryptoGetTextPassword2(&defined, &password));
    EXPECT_EQ(0, defined);
    EXPECT_EQ(nullptr, password);
}

TEST_F(MvArchiveUpdateActionTest, OtherPropertiesLeaveTheValueAlone)
{
    // kpidSymLink, ids 0 and 4, and an id far past the known ones all get S_OK with nothing
    // written.
    for (PROPID id : {static_cast<PROPID>(kpidSymLink), PROPID{0}, PROPID{4}, PROPID{1000}}) {
        PROPVARIANT value;
        // The value starts as VT_EMPTY, so any write by GetProperty would show.
        mvcom::PropVariantInit(&value);
        EXPECT_EQ(S_OK, ref.callback->GetProperty(fileIndex, id, &value));
        EXPECT_EQ(VT_EMPTY, value.vt);
    }
}

// Each byte outside valid UTF-8 becomes U+EF00 plus the byte, the library's
// own escape; a broken sequence gives up only its lead byte.
TEST_F(MvArchiveUpdateActionTest, InvalidUtf8NamesKeepTheirBytesAsEscapes)
{
    // Index 3 is this new entry, after the three from SetUp. The expected string shows three
    // things. 0xFF, which cannot start a sequence, becomes one escape. 0xC3 followed by '(' loses
    // only 0xC3 to an escape, so '(' survives. The sequence cut short at the end gives each of its
    // two bytes an escape.
    ASSERT_EQ(S_OK, collection.AddItem((dir / "src" / "folder").string(), "bad\xff\xc3(name\xe4\xb8"));
    MvPropVariant value;
    ASSERT_EQ(S_OK, ref.callback->GetProperty(3, kpidPath, &value));
    ASSERT_EQ(VT_BSTR, value.vt);
    EXPECT_EQ(L"bad\uefff\uefc3(name\uefe4\uefb8", mvcom::BstrToWString(value.bstrVal));
}

TEST_F(MvArchiveUpdateActionTest, CharactersBeyondTheBasicPlaneGoInAsSurrogatePairs)
{
    // U+1F4E6 and U+20000, then U+FFFF which stays one character.
    ASSERT_EQ(S_OK, collection.AddItem((dir / "src" / "folder").string(),
                                       "\xf0\x9f\x93\xa6-\xf0\xa0\x80\x80-\xef\xbf\xbf"));
    MvPropVariant value;
    ASSERT_EQ(S_OK, ref.callback->GetProperty(3, kpidPath, &value));
    ASSERT_EQ(VT_BSTR, value.vt);
    // The path comes back as UTF-16 code units, so each character above U+FFFF takes two units and
    // U+FFFF takes one.
    const std::wstring expected = {0xD83D, 0xDCE6, L'-', 0xD840, 0xDC00, L'-', 0xFFFF};
    EXPECT_EQ(expected, mvcom::BstrToWString(value.bstrVal));
}

TEST_F(MvArchiveUpdateActionTest, IndexesOutsideTheCollectionFailWithoutThrowing)
{
    MvPropVariant value;
    // SetUp leaves indexes 0 to 2, so 3 is one past the end. The failure must leave the value
    // empty and the stream pointer null.
    EXPECT_NE(S_OK, ref.callback->GetProperty(3, kpidPath, &value));
    EXPECT_EQ(VT_EMPTY, value.vt);
    ISequentialInStream* stream = nullptr;
    EXPECT_NE(S_OK, ref.callback->GetStream(99, &stream));
    EXPECT_EQ(nullptr, stream);
}

TEST_F(MvArchiveUpdateActionTest, StreamReadsTheSourceWithOneReferenceForTheCaller)
{
    ISequentialInStream* stream = nullptr;
    ASSERT_EQ(S_OK, ref.callback->GetStream(fileIndex, &stream));
    ASSERT_NE(nullptr, stream);
    char buffer[64] = {};
    UInt32 read = 0;
    // The 64-byte buffer is larger than the 19-byte file, so one Read returns the whole file.
    ASSERT_EQ(S_OK, stream->Read(buffer, sizeof(buffer), &read));
    EXPECT_EQ("content of the file", std::string(buffer, read));
    // Release returning 0 shows the caller was given the stream's only reference.
    EXPECT_EQ(0u, stream->Release());
}

TEST_F(MvArchiveUpdateActionTest, ProgressIsAPercentageOfTheLastTotal)
{
    MvArchiveUpdateAction* callback = ref.callback;
    const UInt64 zero = 0;
    const UInt64 some = 999;
    // Before any total there is nothing to divide by, and the expected count of 4 shows this call
    // makes no report.
    EXPECT_EQ(S_OK, callback->SetCompleted(&some));  // no total yet
    EXPECT_EQ(S_OK, callback->SetTotal(1000));
    // Once a total is set, a null completed value is reported as 0%.
    EXPECT_EQ(S_OK, callback->SetCompleted(nullptr));
    EXPECT_EQ(S_OK, callback->SetCompleted(&zero));
    EXPECT_EQ(S_OK, callback->SetCompleted(&some));
    const UInt64 all = 1000;
    EXPECT_EQ(S_OK, callback->SetCompleted(&all));
    ASSERT_EQ(4u, progress.percents.size());
    EXPECT_EQ(0.0, progress.percents[0]);
    EXPECT_EQ(0.0, progress.percents[1]);
    // The percentage is computed in float, so 999 of 1000 gives the float 99.9 widened to double.
    // The expected value repeats that expression rather than the literal 99.9, and it must stay
    // below 100.
    EXPECT_EQ(static_cast<double>(999.0f * 100.0f / 1000.0f), progress.percents[2]);
    EXPECT_LT(progress.percents[2], 100.0);
    EXPECT_EQ(100.0, progress.percents[3]);
}

TEST_F(MvArchiveUpdateActionTest, RefusedProgressIsPassedOn)
{
    RecordingProgress refusing(1);
    CallbackRef aborting(&collection, &refusing);
    aborting.callback->SetTotal(10);
    const UInt64 done = 5;
    // The delegate refuses here: 5 of 10 is reported as 50%, and the refusal comes back as
    // E_ABORT.
    EXPECT_EQ(E_ABORT, aborting.callback->SetCompleted(&done));
    EXPECT_EQ(std::vector<double>{50.0}, refusing.percents);
}

// Nothing owns a password for a new archive, so the question is refused.
TEST_F(MvArchiveUpdateActionTest, RemainingCallsAnswerOkAndThePasswordQuestionIsRefused)
{
    BSTR password = reinterpret_cast<BSTR>(0x1);
    // With no password set, the plain question is refused and the output pointer is left as it
    // was.
    EXPECT_EQ(E_ABORT, ref.callback->CryptoGetTextPassword(&password));
    EXPECT_EQ(reinterpret_cast<BSTR>(0x1), password);
    // SetOperationResult and SetRatioInfo only acknowledge, and neither may report progress.
    EXPECT_EQ(S_OK, ref.callback->SetOperationResult(3));
    const UInt64 in = 1;
    const UInt64 out = 2;
    EXPECT_EQ(S_OK, ref.callback->SetRatioInfo(&in, &out));
    EXPECT_TRUE(progress.percents.empty());
}

}  // namespace
