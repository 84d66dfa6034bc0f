/*
 * Read-only stream for the library built on MvFileBase. Each constructor opens the path for binary
 * input. Read and Seek wrap the base calls in MvBoundaryGuard and turn a false result into a
 * result code made from the recorded errno.
 */
#include "MvFileInStream.h"

#include "MvBoundaryGuard.h"
#include "MvResultCode.h"

namespace {
constexpr auto kInputMode = std::ios_base::in | std::ios_base::binary;
}

MvFileInStream::MvFileInStream(const wchar_t* path)
{
    // The open's outcome is not checked here; a failure stays in LastError and comes back from the
    // first Read or Seek.
    MvFileBase::Open(std::wstring(path), kInputMode);
}

MvFileInStream::MvFileInStream(const char* path)
{
    MvFileBase::Open(std::string(path), kInputMode);
}

MvFileInStream::MvFileInStream(const char* path, int extraFlags)
{
    MvFileBase::Open(std::string(path), kInputMode, extraFlags);
}

HRESULT MvFileInStream::QueryInterface(const GUID& iid, void** out)
{
    return MvAnswerQuery(iid, out, {{IID_IInStream, static_cast<IInStream*>(this)}});
}

HRESULT MvFileInStream::Read(void* data, UInt32 size, UInt32* processedSize)
{
    return MvBoundaryGuard([&]() -> HRESULT {
        return MvFileBase::Read(data, size, processedSize) ? S_OK : MvResultCode::FromErrno(LastError());
    });
}

HRESULT MvFileInStream::Seek(Int64 offset, UInt32 seekOrigin, UInt64* newPosition)
{
    return MvBoundaryGuard([&]() -> HRESULT {
        return MvFileBase::Seek(offset, seekOrigin, newPosition) ? S_OK : MvResultCode::FromErrno(LastError());
    });
}
