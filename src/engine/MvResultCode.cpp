/*
 * Converts between errno values and result codes, and words any code in English or Chinese. A code
 * is looked up first in the library's own table, which wins over the errno reading. Only codes
 * outside that table but inside the 0x8007xxxx range are treated as system errors. The English
 * wording of a system error comes from strerror_r and the Chinese wording from a short local
 * table, with a generic phrase for numbers the table lacks.
 */
#include "MvResultCode.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// A code carrying an errno has these upper 16 bits, and its low 16 bits hold the errno.
constexpr UInt32 kSystemErrorBase = 0x80070000u;
constexpr UInt32 kSystemErrorMask = 0xFFFF0000u;

struct KnownCode {
    HRESULT code;
    const char* english;
    const char* chinese;
};

// The library's own codes; they win over the errno reading of the same number.
const KnownCode kLibraryCodes[] = {
    {S_OK, "Success", "成功"},
    {S_FALSE, "Nothing to do", "无需操作"},
    {E_NOTIMPL, "Not implemented", "功能未实现"},
    {E_NOINTERFACE, "Interface not supported", "不支持的接口"},
    {E_ABORT, "Operation cancelled", "操作已取消"},
    {E_FAIL, "Unspecified error", "未知错误"},
    {E_OUTOFMEMORY, "Out of memory", "内存不足"},
    {E_INVALIDARG, "Invalid argument", "参数无效"},
    {CLASS_E_CLASSNOTAVAILABLE, "Format not available", "不支持的格式"},
};

struct ChineseErrno {
    int error;
    const char* chinese;
};

const ChineseErrno kChineseErrnos[] = {
    {ENOSPC, "磁盘空间不足"},
    {EDQUOT, "超出磁盘配额"},
    {EACCES, "没有权限"},
    {EPERM, "操作不被允许"},
    {EROFS, "只读文件系统"},
    {ENOENT, "文件或文件夹不存在"},
    {ENOTDIR, "路径中有一项不是文件夹"},
    {EISDIR, "目标是文件夹"},
    {EEXIST, "文件已存在"},
    {ENAMETOOLONG, "路径太长"},
    {EFBIG, "文件太大"},
    {EIO, "输入输出错误"},
    {ELOOP, "符号链接层数过多"},
    {EMFILE, "打开的文件过多"},
    {ENFILE, "打开的文件过多"},
    {ENOMEM, "内存不足"},
    {EXDEV, "不能跨文件系统移动"},
    {EBUSY, "设备或资源忙"},
    {ETXTBSY, "文件正被使用"},
    {EINVAL, "参数无效"},
};

const KnownCode* FindLibraryCode(HRESULT result)
{
    for (const KnownCode& known : kLibraryCodes) {
        if (known.code == result) {
            return &known;
        }
    }
    return nullptr;
}

}  // namespace

HRESULT MvResultCode::FromErrno(int error)
{
    // Only errno values that fit in the low 16 bits can come back out through ErrnoOf; 0,
    // negatives and larger values all become E_FAIL.
    if (error <= 0 || error > 0xFFFF) {
        return E_FAIL;
    }
    return MvResultFromErrno(error);
}

HRESULT MvResultCode::FromLastError()
{
    return FromErrno(errno);
}

int MvResultCode::ErrnoOf(HRESULT result)
{
    const UInt32 bits = static_cast<UInt32>(result);
    // A library code inside the range, such as E_OUTOFMEMORY, is not read as an errno, so it keeps
    // its own name.
    if ((bits & kSystemErrorMask) != kSystemErrorBase || FindLibraryCode(result) != nullptr) {
        return 0;
    }
    // For example, 0x8007001C gives 0x1C, which is 28.
    return static_cast<int>(bits & 0xFFFFu);
}

std::string MvResultCode::Hex(HRESULT result)
{
    char text[9];
    // Nine bytes hold the eight digits and the terminator; the double cast prints a negative code
    // as its unsigned bits.
    std::snprintf(text, sizeof(text), "%08X", static_cast<unsigned>(static_cast<UInt32>(result)));
    return text;
}

std::string MvResultCode::EnglishReason(HRESULT result)
{
    if (const KnownCode* known = FindLibraryCode(result)) {
        return known->english;
    }
    if (const int error = ErrnoOf(result)) {
        // strerror's table is read-only in glibc; strerror_r keeps this safe
        // on any thread all the same.
        char buffer[256];
        // This is the GNU strerror_r, which returns a pointer to either buffer or a static string,
        // not an int.
        const char* text = ::strerror_r(error, buffer, sizeof(buffer));
        return text != nullptr ? text : "System error";
    }
    return "Unknown error";
}

std::string MvResultCode::ChineseReason(HRESULT result)
{
    if (const KnownCode* known = FindLibraryCode(result)) {
        return known->chinese;
    }
    if (const int error = ErrnoOf(result)) {
        const std::string reason = ChineseErrnoReason(error);
        // An errno without a Chinese entry falls back to a generic system-error phrase.
        return reason.empty() ? "系统错误" : reason;
    }
    return "未知错误";
}

std::string MvResultCode::ChineseErrnoReason(int error)
{
    // The scan is linear and the first match wins, so EMFILE and ENFILE sharing one wording causes
    // no conflict.
    for (const ChineseErrno& entry : kChineseErrnos) {
        if (entry.error == error) {
            return entry.chinese;
        }
    }
    return std::string();
}
