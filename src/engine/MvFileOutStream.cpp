#include "MvFileOutStream.h"

#include <fcntl.h>

namespace {
constexpr auto kOutputMode = std::ios_base::out | std::ios_base::trunc | std::ios_base::binary;
}

MvFileOutStream::MvFileOutStream(const wchar_t* path)
{
    MvFileBase::Open(std::wstring(path), kOutputMode, O_NOFOLLOW);
}

MvFileOutStream::MvFileOutStream(const char* path)
{
    MvFileBase::Open(std::string(path), kOutputMode, O_NOFOLLOW);
}

MvFileOutStream::MvFileOutStream(const std::string& path, int extraFlags, unsigned permissions)
{
    MvFileBase::Open(path, std::ios_base::out | std::ios_base::binary, extraFlags, permissions);
}

HRESULT MvFileOutStream::QueryInterface(const GUID& iid, void** out)
{
    return MvAnswerQuery(iid, out, {{IID_IOutStream, static_cast<IOutStream*>(this)}});
}

HRESULT MvFileOutStream::Write(const void* data, UInt32 size, UInt32* processedSize)
{
    if (MvFileBase::Write(data, size, processedSize)) {
        return S_OK;
    }
    // A stream whose file never opened has no write error of its own.
    return IsOpen() && LastError() != 0 ? MvResultFromErrno(LastError()) : E_FAIL;
}

HRESULT MvFileOutStream::Seek(Int64 offset, UInt32 seekOrigin, UInt64* newPosition)
{
    return MvFileBase::Seek(offset, seekOrigin, newPosition) ? S_OK : E_FAIL;
}

HRESULT MvFileOutStream::SetSize(UInt64 /*newSize*/)
{
    return S_OK;
}
