// Write-only file stream handed to the library (extracted files, new archives).
// The file is created, or emptied, as soon as the stream is constructed. The last
// path component is never followed when it is a symbolic link.
#pragma once

#include <string>

#include "MvFileBase.h"
#include "MvIUnknownImpl.h"
#include "MvInterfaces.h"

class MvFileOutStream : public IOutStream, public MvIUnknownImpl<MvFileOutStream>, public MvFileBase {
public:
    explicit MvFileOutStream(const wchar_t* path);
    explicit MvFileOutStream(const char* path);

    MV_IUNKNOWN_FORWARDERS(MvFileOutStream)

    HRESULT Write(const void* data, UInt32 size, UInt32* processedSize) override;
    HRESULT Seek(Int64 offset, UInt32 seekOrigin, UInt64* newPosition) override;
    // The library only announces sizes here; the file is left as it is.
    HRESULT SetSize(UInt64 newSize) override;
};
