#include "MvCompressFailureText.h"

#include <cerrno>

#include "MvSystemErrorText.h"
#include "engine/MvUtf8.h"

namespace {

wxString Text(const char* utf8)
{
    return wxString::FromUTF8(utf8);
}

wxString FromBytes(const std::string& bytes)
{
    return wxString(mvutf8::ToWide(bytes));
}

wxString DestinationReason(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return Text("磁盘空间不足");
    case EROFS:
        return Text("文件夹是只读的");
    case ENOENT:
        return Text("文件夹不存在");
    case 0:
        return Text("无法写入");
    default:
        return MvSystemErrorText(error);
    }
}

wxString SourceReason(const MvCompressJob::Summary& summary)
{
    if (summary.sourceIsNoFile) {
        return Text("不是普通文件");
    }
    if (summary.systemError == 0) {
        return Text("无法读取");
    }
    return summary.systemError == ENOENT ? Text("文件已不存在") : MvSystemErrorText(summary.systemError);
}

wxString CauseLine(const MvCompressJob::Summary& summary)
{
    switch (summary.outcome) {
    case MvCompressJob::Outcome::DestinationUnwritable:
        return wxString::Format(Text("无法写入目标文件夹%s：%s"), FromBytes(summary.failedPath),
                                DestinationReason(summary.systemError));
    case MvCompressJob::Outcome::SourceUnreadable:
        return wxString::Format(Text("无法读取源文件%s：%s"), FromBytes(summary.failedPath), SourceReason(summary));
    default:
        return MvResultReasonText(summary.result);
    }
}

}  // namespace

wxString MvResultReasonText(HRESULT result)
{
    const auto code = static_cast<UInt32>(result);
    if (result == E_OUTOFMEMORY) {
        return Text("内存不足");
    }
    if ((code & 0xFFFF0000u) == 0x80070000u) {
        return MvSystemErrorText(static_cast<int>(code & 0xFFFFu));
    }
    if (result == E_ABORT) {
        return Text("已取消");
    }
    return Text("压缩库报告了错误，原因不明");
}

wxString MvCompressFailureText(const MvCompressJob::Summary& summary)
{
    return wxString::Format(Text("压缩错误[%08x]"), static_cast<unsigned>(summary.result)) + "\n" +
           CauseLine(summary);
}

wxString MvSourceFailureText(const MvCompressJob::Summary& summary)
{
    return wxString::Format(Text("无法读取%s：%s，没有写入压缩文件。"), FromBytes(summary.failedPath),
                            SourceReason(summary));
}
