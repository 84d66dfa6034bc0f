// A few bytes held in memory read as a file: the start of a stream that can
// only be read once, shown to the formats' content tests before the stream
// itself is handed to a reader.
#pragma once

#include <string>

#include "MvIUnknownImpl.h"
#include "MvInterfaces.h"

class MvMemoryInStream : public IInStream, public MvIUnknownImpl<MvMemoryInStream> {
public:
    explicit MvMemoryInStream(std::string bytes);

    MV_IUNKNOWN_FORWARDERS(MvMemoryInStream)

    HRESULT Read(void* data, UInt32 size, UInt32* processedSize) override;
    HRESULT Seek(Int64 offset, UInt32 seekOrigin, UInt64* newPosition) override;

private:
    const std::string m_bytes;
    UInt64 m_position = 0;
};
