/*
 * Write-only stream for the library on MvFileBase. The path constructors create or truncate the
 * file with O_NOFOLLOW, the third constructor adds only the caller's flags, and Adopting wraps a
 * descriptor opened elsewhere. Write and Seek wrap the base calls in MvBoundaryGuard and map a
 * failure's errno to a result code.
 */
#include "MvFileOutStream.h"

#include <fcntl.h>

#include "MvBoundaryGuard.h"
#include "MvResultCode.h"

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
    // Without trunc, an existing file keeps its contents unless extraFlags add O_TRUNC; out still
    // brings O_CREAT.
    MvFileBase::Open(path, std::ios_base::out | std::ios_base::binary, extraFlags, permissions);
}

MvFileOutStream* MvFileOutStream::Adopting(int descriptor, const std::string& path)
{
    // The private default constructor opens nothing; Adopt then installs the descriptor, which the
    // stream closes when destroyed.
    auto* stream = new MvFileOutStream();
    stream->Adopt(descriptor, path);
    return stream;
}

HRESULT MvFileOutStream::QueryInterface(const GUID& iid, void** out)
{
    return MvAnswerQuery(iid, out, {{IID_IOutStream, static_cast<IOutStream*>(this)}});
}

HRESULT MvFileOutStream::Write(const void* data, UInt32 size, UInt32* processedSize)
{
    return MvBoundaryGuard([&]() -> HRESULT {
        return MvFileBase::Write(data, size, processedSize) ? S_OK : MvResultCode::FromErrno(LastError());
    });
}

HRESULT MvFileOutStream::Seek(Int64 offset, UInt32 seekOrigin, UInt64* newPosition)
{
    return MvBoundaryGuard([&]() -> HRESULT {
        return MvFileBase::Seek(offset, seekOrigin, newPosition) ? S_OK : MvResultCode::FromErrno(LastError());
    });
}

HRESULT MvFileOutStream::SetSize(UInt64 /*newSize*/)
{
    // Reports success so that the library carries on; the file's length is whatever the writes
    // left.
    return S_OK;
}
