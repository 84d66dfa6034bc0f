// Read-only file stream handed to the library (archives, files to compress).
#pragma once

#include <string>

#include "MvFileBase.h"
#include "MvIUnknownImpl.h"
#include "MvInterfaces.h"

class MvFileInStream : public IInStream, public MvIUnknownImpl<MvFileInStream>, public MvFileBase {
public:
    // A file that cannot be opened still gives a stream; its reads and seeks fail.
    explicit MvFileInStream(const wchar_t* path);
    explicit MvFileInStream(const char* path);
    // extraFlags are added to the read-only open (O_NONBLOCK, say).
    MvFileInStream(const char* path, int extraFlags);

    MV_IUNKNOWN_FORWARDERS(MvFileInStream)

    HRESULT Read(void* data, UInt32 size, UInt32* processedSize) override;
    HRESULT Seek(Int64 offset, UInt32 seekOrigin, UInt64* newPosition) override;
};
