// Encrypted archives: the password comes from the delegate during extraction,
// or during opening when the headers are encrypted too.
#include <algorithm>

#include <gtest/gtest.h>

#include "MvArchiveTestSupport.h"
#include "MvRecordingDelegate.h"

namespace {

namespace fs = boost::filesystem;
using NArchive::NExtract::NOperationResult::kOK;
using NArchive::NExtract::NOperationResult::kWrongPassword;

const char* const kPassword = "S3cret pass";

struct EncryptedCase {
    std::string name;
    std::vector<std::string> options;  // 7z a options besides the password
};

void PrintTo(const EncryptedCase& encrypted, std::ostream* out)
{
    *out << encrypted.name;
}

class EncryptedArchive : public ::testing::TestWithParam<EncryptedCase> {
protected:
    void SetUp() override
    {
        // Three files, so that the classic scheme's check stops a wrong
        // password at one of them at least.
        mvarchivetest::WriteTree(m_work / "src", {{"one.txt", "one\n"},
                                                  {"sub/two.txt", "two\n"},
                                                  {"sub/three.bin", std::string(300, '3')}});
        std::vector<std::string> args{"a", "-bd", "-y", std::string("-p") + kPassword};
        args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
        args.push_back(Archive().string());
        args.push_back(".");
        ASSERT_NO_FATAL_FAILURE(mvtest::RunSevenZip(args, m_work / "src"));
    }

    fs::path Archive() const { return m_work / ("locked." + GetParam().name); }

    mvarchivetest::OpenOutcome Open(MvRecordingDelegate& delegate) const
    {
        return mvarchivetest::OpenArchive(Archive(), &delegate);
    }

    mvtest::TempDir m_work;
};

TEST_P(EncryptedArchive, RightPasswordExtractsWhatSevenZipExtracts)
{
    MvRecordingDelegate delegate;
    mvarchivetest::OpenOutcome opened = Open(delegate);
    ASSERT_EQ(opened.result, S_OK);
    ASSERT_NE(opened.archive, nullptr);
    EXPECT_EQ(delegate.PasswordRequests(), 0u) << "only the data is encrypted";

    delegate.AddPassword(L"S3cret pass");
    const fs::path ours = m_work / "ours";
    EXPECT_EQ(mvarchivetest::ExtractArchive(*opened.archive, ours, &delegate), S_OK);
    // The ZIP reader asks once per encrypted file, the 7z reader once per block.
    EXPECT_GE(delegate.PasswordRequests(), 1u) << delegate.Transcript();
    ASSERT_FALSE(delegate.OperationResults().empty());
    for (Int32 result : delegate.OperationResults()) {
        EXPECT_EQ(result, kOK);
    }
    const fs::path theirs = m_work / "theirs";
    ASSERT_EQ(mvtest::SevenZipExtract(Archive(), theirs, kPassword).exitCode, 0);
    EXPECT_EQ(mvtest::Snapshot(ours), mvtest::Snapshot(theirs));
    EXPECT_EQ(mvtest::ReadFile(ours / "sub/two.txt"), "two\n");
}

// Every file gets 9 with a wrong password, as the extract action hands it on.
// The ZIP readers check the password and say so. The 7z reader cannot tell a
// wrong key from damage; the action takes a data or CRC error in an encrypted
// item for a wrong password all the same, as it does for the one file in 256
// that the classic ZIP scheme's one-byte check lets through.
TEST_P(EncryptedArchive, WrongPasswordReachesTheDelegateAsResultNine)
{
    MvRecordingDelegate delegate;
    mvarchivetest::OpenOutcome opened = Open(delegate);
    ASSERT_NE(opened.archive, nullptr);
    delegate.AddPassword(L"wrong");
    mvarchivetest::ExtractArchive(*opened.archive, m_work / "out", &delegate);
    EXPECT_GE(delegate.PasswordRequests(), 1u) << delegate.Transcript();
    const std::vector<Int32>& results = delegate.OperationResults();
    std::size_t failedFiles = 0;
    for (Int32 result : results) {
        if (result != kOK) {
            ++failedFiles;
            EXPECT_EQ(result, kWrongPassword);
        }
    }
    EXPECT_EQ(failedFiles, 3u) << delegate.Transcript();
}

TEST_P(EncryptedArchive, RefusedPasswordEndsWithAFailure)
{
    MvRecordingDelegate delegate;
    mvarchivetest::OpenOutcome opened = Open(delegate);
    ASSERT_NE(opened.archive, nullptr);
    const HRESULT result = mvarchivetest::ExtractArchive(*opened.archive, m_work / "out", &delegate);
    EXPECT_NE(result, S_OK);
    EXPECT_EQ(delegate.PasswordRequests(), 1u) << delegate.Transcript();
}

INSTANTIATE_TEST_SUITE_P(Schemes, EncryptedArchive,
                         ::testing::Values(EncryptedCase{"zip_aes256", {"-tzip", "-mem=AES256"}},
                                           EncryptedCase{"zip_classic", {"-tzip"}},
                                           EncryptedCase{"7z", {"-t7z", "-m0=LZMA2"}}),
                         [](const ::testing::TestParamInfo<EncryptedCase>& info) { return info.param.name; });

class EncryptedHeaders : public ::testing::Test {
protected:
    void SetUp() override
    {
        mvarchivetest::WriteTree(m_work / "src", {{"hidden/name.txt", "secret name\n"}, {"top.txt", "top\n"}});
        ASSERT_NO_FATAL_FAILURE(mvtest::RunSevenZip(
            {"a", "-bd", "-y", "-t7z", "-mhe=on", std::string("-p") + kPassword, m_archive.string(), "."},
            m_work / "src"));
    }

    mvtest::TempDir m_work;
    fs::path m_archive = m_work / "headers.7z";
};

TEST_F(EncryptedHeaders, OpeningAsksForThePasswordAndListsTheItems)
{
    MvRecordingDelegate delegate;
    delegate.AddPassword(L"S3cret pass");
    mvarchivetest::OpenOutcome opened = mvarchivetest::OpenArchive(m_archive, &delegate);
    ASSERT_EQ(opened.result, S_OK);
    ASSERT_NE(opened.archive, nullptr);
    EXPECT_EQ(delegate.PasswordRequests(), 1u) << delegate.Transcript();
    EXPECT_EQ(delegate.CountCalls("CryptoGetTextPassword"), 1u);
    ASSERT_EQ(opened.archive->ItemCount(), 3u);
    std::vector<std::wstring> paths;
    for (UInt32 i = 0; i < opened.archive->ItemCount(); ++i) {
        paths.push_back(opened.archive->GetItem(i)->Path());
    }
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::wstring>{L"hidden", L"hidden/name.txt", L"top.txt"}));

    delegate.AddPassword(L"S3cret pass");
    const fs::path ours = m_work / "ours";
    EXPECT_EQ(mvarchivetest::ExtractArchive(*opened.archive, ours, &delegate), S_OK);
    const fs::path theirs = m_work / "theirs";
    ASSERT_EQ(mvtest::SevenZipExtract(m_archive, theirs, kPassword).exitCode, 0);
    EXPECT_EQ(mvtest::Snapshot(ours), mvtest::Snapshot(theirs));
}

TEST_F(EncryptedHeaders, WrongPasswordFailsTheOpen)
{
    MvRecordingDelegate delegate;
    delegate.AddPassword(L"wrong");
    const mvarchivetest::OpenOutcome opened = mvarchivetest::OpenArchive(m_archive, &delegate);
    EXPECT_NE(opened.result, S_OK);
    EXPECT_EQ(opened.archive, nullptr);
    EXPECT_EQ(delegate.PasswordRequests(), 1u) << delegate.Transcript();
}

TEST_F(EncryptedHeaders, RefusedPasswordFailsTheOpen)
{
    MvRecordingDelegate delegate;
    const mvarchivetest::OpenOutcome opened = mvarchivetest::OpenArchive(m_archive, &delegate);
    EXPECT_NE(opened.result, S_OK);
    EXPECT_EQ(opened.archive, nullptr);
    EXPECT_EQ(delegate.PasswordRequests(), 1u) << delegate.Transcript();
}

}  // namespace
