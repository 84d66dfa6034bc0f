// Result codes at the library boundary: errno kept inside the code, one reason
// per code in English and Chinese, and the guard that keeps exceptions out of
// the library's frames.
#include <gtest/gtest.h>

#include <cerrno>
#include <new>
#include <stdexcept>
#include <string>

#include "archive/MvArchiveExtractAction.h"
#include "archive/MvArchiveOpenAction.h"
#include "engine/MvBoundaryGuard.h"
#include "engine/MvBstr.h"
#include "engine/MvComRef.h"
#include "engine/MvResultCode.h"

namespace {

struct ReasonCase {
    HRESULT code;
    // The code as eight upper-case hex digits.
    const char* hex;
    const char* english;
    const char* chinese;
};

TEST(ResultCodeTest, EachCodeHasItsHexFormAndReasons)
{
    // FromErrno puts errno in the low 16 bits under 0x8007: ENOSPC, errno 28 or 0x1C, gives
    // 8007001C. A code with no entry falls back to "Unknown error", which shares its Chinese text
    // with E_FAIL.
    const ReasonCase cases[] = {
        {MvResultCode::FromErrno(ENOSPC), "8007001C", "No space left on device", "磁盘空间不足"},
        {MvResultCode::FromErrno(EROFS), "8007001E", "Read-only file system", "只读文件系统"},
        {MvResultCode::FromErrno(EACCES), "8007000D", "Permission denied", "没有权限"},
        {MvResultCode::FromErrno(ENOENT), "80070002", "No such file or directory", "文件或文件夹不存在"},
        {E_ABORT, "80004004", "Operation cancelled", "操作已取消"},
        {E_FAIL, "80004005", "Unspecified error", "未知错误"},
        // The library's own codes in the system range win over errno 14 and 87.
        {E_OUTOFMEMORY, "8007000E", "Out of memory", "内存不足"},
        {E_INVALIDARG, "80070057", "Invalid argument", "参数无效"},
        {static_cast<HRESULT>(0x80123456u), "80123456", "Unknown error", "未知错误"},
    };
    for (const ReasonCase& c : cases) {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(MvResultCode::Hex(c.code), c.hex);
        EXPECT_EQ(MvResultCode::EnglishReason(c.code), c.english);
        EXPECT_EQ(MvResultCode::ChineseReason(c.code), c.chinese);
    }
}

TEST(ResultCodeTest, ErrnoSurvivesTheRoundTripAndNoCauseIsEFail)
{
    for (int error : {EPERM, ENOENT, EIO, EACCES, EEXIST, ENOTDIR, ENOSPC, EROFS, EDQUOT}) {
        EXPECT_EQ(MvResultCode::ErrnoOf(MvResultCode::FromErrno(error)), error);
        // Every code made from errno keeps the upper 16 bits at 0x80070000, and ErrnoOf takes the
        // number back from the low bits.
        EXPECT_EQ(static_cast<UInt32>(MvResultCode::FromErrno(error)) & 0xFFFF0000u, 0x80070000u);
    }
    // Errno 0 names no cause, so it maps to E_FAIL instead of 0x80070000. ErrnoOf returns 0 for
    // codes not made from errno, E_OUTOFMEMORY included even though it has the 0x8007 prefix.
    EXPECT_EQ(MvResultCode::FromErrno(0), E_FAIL);
    EXPECT_EQ(MvResultCode::ErrnoOf(E_FAIL), 0);
    EXPECT_EQ(MvResultCode::ErrnoOf(E_OUTOFMEMORY), 0);
    // FromLastError reads the current errno, so it gives the same code as converting ENOSPC
    // directly.
    errno = ENOSPC;
    EXPECT_EQ(MvResultCode::FromLastError(), MvResultCode::FromErrno(ENOSPC));
}

TEST(BoundaryGuardTest, ExceptionsBecomeResultCodes)
{
    // Any code the lambda returns passes through unchanged, including a success code such as
    // S_FALSE; bad_alloc becomes E_OUTOFMEMORY, and any other exception, including a thrown int,
    // becomes E_FAIL.
    EXPECT_EQ(MvBoundaryGuard([]() -> HRESULT { return S_FALSE; }), S_FALSE);
    EXPECT_EQ(MvBoundaryGuard([]() -> HRESULT { throw std::bad_alloc(); }), E_OUTOFMEMORY);
    EXPECT_EQ(MvBoundaryGuard([]() -> HRESULT { throw std::runtime_error("x"); }), E_FAIL);
    EXPECT_EQ(MvBoundaryGuard([]() -> HRESULT { throw 42; }), E_FAIL);
}

TEST(PasswordWithoutOwnerTest, EveryPasswordQuestionIsRefused)
{
    // With nullptr as the last argument, every password callback returns E_ABORT and leaves the
    // out BSTR null.
    const MvComRef<MvArchiveOpenAction> open(new MvArchiveOpenAction(std::string("/nonexistent.zip"), nullptr));
    BSTR password = nullptr;
    EXPECT_EQ(open->CryptoGetTextPassword(&password), E_ABORT);
    Int32 defined = 7;
    EXPECT_EQ(open->CryptoGetTextPassword2(&defined, &password), E_ABORT);
    const MvComRef<MvArchiveExtractAction> extract(new MvArchiveExtractAction(nullptr, std::string("/nonexistent"), nullptr));
    EXPECT_EQ(extract->CryptoGetTextPassword(&password), E_ABORT);
    EXPECT_EQ(password, nullptr);
}

} // namespace
