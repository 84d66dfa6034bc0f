// Write-only file stream handed to the library (extracted files, new archives).
// The file is created, or emptied, as soon as the stream is constructed. The last
// path component is never followed when it is a symbolic link. A failed write
// answers with the errno as a result code, so that a full disk keeps its cause.
#pragma once

#include <string>

#include "MvFileBase.h"
#include "MvIUnknownImpl.h"
#include "MvInterfaces.h"

class MvFileOutStream : public IOutStream, public MvIUnknownImpl<MvFileOutStream>, public MvFileBase {
public:
    explicit MvFileOutStream(const wchar_t* path);
    explicit MvFileOutStream(const char* path);
    // Opens path write-only with exactly the given open flags added and the given
    // permissions for a file it creates (O_EXCL, say, to create only a new file).
    MvFileOutStream(const std::string& path, int extraFlags, unsigned permissions);
    // A stream on a descriptor that the caller opened; the stream closes it.
    static MvFileOutStream* Adopting(int descriptor, const std::string& path);

    MV_IUNKNOWN_FORWARDERS(MvFileOutStream)

    HRESULT Write(const void* data, UInt32 size, UInt32* processedSize) override;
    HRESULT Seek(Int64 offset, UInt32 seekOrigin, UInt64* newPosition) override;
    // The library only announces sizes here; the file is left as it is.
    HRESULT SetSize(UInt64 newSize) override;

private:
    MvFileOutStream() = default;
};
