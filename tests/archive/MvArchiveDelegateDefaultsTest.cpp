// The delegate bases' defaults: a delegate that overrides nothing takes every
// progress call and item result as it comes and refuses every password, and
// one that overrides only the plain password question serves the question
// with a "defined" flag too.
#include <gtest/gtest.h>

#include "archive/MvArchiveExtractActionDelegate.h"
#include "archive/MvArchiveOpenActionDelegate.h"
#include "compress/MvArchiveUpdateActionDelegate.h"
#include "engine/MvBstr.h"

namespace {

using NArchive::NExtract::NOperationResult::kCRCError;

// Overrides nothing, so every call below reaches the base classes' defaults; one object stands in
// for both delegate kinds.
class Bare : public MvArchiveOpenActionDelegate, public MvArchiveExtractActionDelegate {};

class PasswordOnly : public MvArchiveOpenActionDelegate {
public:
    // Answers only the plain question, with a newly allocated string that the caller must free.
    HRESULT CryptoGetTextPassword(BSTR* password) override
    {
        *password = mvcom::SysAllocString(L"pw");
        return S_OK;
    }
};

TEST(ArchiveDelegateDefaults, ProgressAndItemResultsAreTakenAndPasswordsRefused)
{
    Bare bare;
    MvArchiveOpenActionDelegate& open = bare;
    MvArchiveExtractActionDelegate& extract = bare;
    const UInt64 files = 3;
    const UInt64 bytes = 100;
    EXPECT_EQ(open.SetTotal(&files, &bytes), S_OK);
    // A null file count is still taken.
    EXPECT_EQ(open.SetCompleted(nullptr, &bytes), S_OK);
    EXPECT_EQ(open.SetSubArchiveName(L"inner"), S_OK);
    EXPECT_EQ(extract.SetTotal(bytes), S_OK);
    EXPECT_EQ(extract.SetCompleted(&bytes), S_OK);
    EXPECT_EQ(extract.PrepareOperation(0), S_OK);
    // Even a CRC error result is answered with S_OK.
    EXPECT_EQ(extract.SetOperationResult(kCRCError), S_OK);
    EXPECT_EQ(extract.ReportExtractResult(0, 1, kCRCError), S_OK);

    BSTR password = nullptr;
    Int32 defined = 0;
    // Each refusal is E_ABORT and leaves the outputs as they were: no string, defined still 0.
    EXPECT_EQ(open.CryptoGetTextPassword(&password), E_ABORT);
    EXPECT_EQ(extract.CryptoGetTextPassword(&password), E_ABORT);
    EXPECT_EQ(open.CryptoGetTextPassword2(&defined, &password), E_ABORT);
    EXPECT_EQ(password, nullptr);
    EXPECT_EQ(defined, 0);
}

TEST(ArchiveDelegateDefaults, TheDefinedFlagQuestionUsesThePlainAnswer)
{
    PasswordOnly delegate;
    BSTR password = nullptr;
    Int32 defined = 0;
    // The default CryptoGetTextPassword2 gets its answer from the overridden plain question and
    // marks it defined with -1.
    ASSERT_EQ(delegate.CryptoGetTextPassword2(&defined, &password), S_OK);
    EXPECT_EQ(defined, -1);
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(std::wstring(password), L"pw");
    // Freed here because the override allocated it and the delegate hands ownership to the caller.
    mvcom::SysFreeString(password);
}

TEST(ArchiveDelegateDefaults, CompressionProgressIsTaken)
{
    MvArchiveUpdateActionDelegate receiver;
    // The update delegate's default accepts a progress value too.
    EXPECT_EQ(receiver.SetProgress(42.0), S_OK);
}

}  // namespace
