// Result codes as they cross the library boundary. A failed system call keeps
// its errno inside the code (0x80070000 | errno, the range the library's own
// port uses), so the cause reaches mvarc and the windows unchanged; the
// library's own codes in that range (out of memory, invalid argument) take
// precedence when a code is named.
#pragma once

#include <string>

#include "MvComTypes.h"

class MvResultCode {
public:
    // MvResultFromErrno(error); E_FAIL for 0, which names no cause.
    static HRESULT FromErrno(int error);
    // The code of the errno the last failed system call left behind.
    static HRESULT FromLastError();
    // The errno inside a code of the 0x8007xxxx range, else 0.
    static int ErrnoOf(HRESULT result);

    // Eight upper-case hex digits, as mvarc prints them: "8007001C".
    static std::string Hex(HRESULT result);
    // One line in English: the library's known codes by name, system errors as
    // strerror words them.
    static std::string EnglishReason(HRESULT result);
    // The same cause in a few Chinese words for the windows, as UTF-8.
    static std::string ChineseReason(HRESULT result);
    // A few Chinese words for a system error number, as UTF-8; empty for a
    // number without its own wording, which callers word themselves.
    static std::string ChineseErrnoReason(int error);
};
