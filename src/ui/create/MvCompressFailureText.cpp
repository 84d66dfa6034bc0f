/*
 * Builds a compression's failure messages from the session's verdict, failed path, system error
 * and result code. MvCompressFailureText puts the code in hexadecimal above a cause line chosen by
 * verdict. Destination and source verdicts name the path and a reason; any other verdict falls
 * back to MvResultReasonText. That function prefers an errno, then a library reason different from
 * the bare-failure one, then a generic line.
 */
#include "MvCompressFailureText.h"

#include <cerrno>

#include "MvSystemErrorText.h"
#include "desktop/MvPathText.h"
#include "engine/MvResultCode.h"

namespace {

wxString Text(const char* utf8)
{
    return wxString::FromUTF8(utf8);
}

// The errno's own wording, from the one table every window uses.
wxString DestinationReason(int error)
{
    // An error of 0 means no errno was recorded, so a general wording replaces a system text for
    // 0.
    return error == 0 ? Text("无法写入") : MvSystemErrorText(error);
}

wxString SourceReason(const MvCompressSession& session)
{
    if (session.SourceIsNoFile()) {
        return Text("不是普通文件");
    }
    if (session.SystemError() == 0) {
        return Text("无法读取");
    }
    // ENOENT gets its own wording; other errnos use the shared table.
    return session.SystemError() == ENOENT ? Text("文件已不存在") : MvSystemErrorText(session.SystemError());
}

wxString CauseLine(const MvCompressSession& session)
{
    switch (session.GetVerdict()) {
    case MvCompressSession::Verdict::DestinationUnwritable:
        return wxString::Format(Text("无法写入目标文件夹“%s”：%s"), MvPathText::Display(session.FailedPath()),
                                DestinationReason(session.SystemError()));
    case MvCompressSession::Verdict::SourceUnreadable:
        return wxString::Format(Text("无法读取源文件“%s”：%s"), MvPathText::Display(session.FailedPath()), SourceReason(session));
    default:
        return MvResultReasonText(session.Result());
    }
}

}  // namespace

wxString MvResultReasonText(HRESULT result)
{
    if (const int error = MvResultCode::ErrnoOf(result)) {
        return MvSystemErrorText(error);
    }
    // The library's named codes in the words every window uses; a bare
    // failure says that nothing more is known.
    if (result != E_FAIL) {
        const std::string reason = MvResultCode::ChineseReason(result);
        // A named code whose reason matches the bare failure's reason is treated as unknown too,
        // and gets the generic line.
        if (reason != MvResultCode::ChineseReason(E_FAIL)) {
            return wxString::FromUTF8(reason);
        }
    }
    return Text("压缩库报告了错误，原因不明");
}

wxString MvCompressFailureText(const MvCompressSession& session)
{
    // The result is printed as %08x after a cast to unsigned, so 0x8007000D shows as 8007000d.
    return wxString::Format(Text("压缩错误（%08x）"), static_cast<unsigned>(session.Result())) + "\n" +
           CauseLine(session);
}

wxString MvSourceFailureText(const MvCompressSession& session)
{
    return wxString::Format(Text("无法读取“%s”：%s，没有写入压缩文件。"), MvPathText::Display(session.FailedPath()),
                            SourceReason(session));
}
