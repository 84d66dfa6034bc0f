// A stream that starts further into another one: an archive behind an
// executable stub or other data, read as if it were a file of its own.
#pragma once

#include "MvComRef.h"
#include "MvIUnknownImpl.h"
#include "MvInterfaces.h"

class MvSubInStream : public IInStream, public MvIUnknownImpl<MvSubInStream> {
public:
    MvSubInStream(IInStream* base, UInt64 start);

    MV_IUNKNOWN_FORWARDERS(MvSubInStream)

    HRESULT Read(void* data, UInt32 size, UInt32* processedSize) override;
    HRESULT Seek(Int64 offset, UInt32 seekOrigin, UInt64* newPosition) override;

private:
    MvComRef<IInStream> m_base;
    UInt64 m_start;
    UInt64 m_position = 0;
};
