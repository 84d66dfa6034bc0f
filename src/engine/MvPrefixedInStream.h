// A stream that can only be read once, whose first bytes were already taken
// out of it to look at: reads those bytes again, then the rest of the stream.
#pragma once

#include <string>

#include "MvComRef.h"
#include "MvIUnknownImpl.h"
#include "MvInterfaces.h"

class MvPrefixedInStream : public ISequentialInStream, public MvIUnknownImpl<MvPrefixedInStream> {
public:
    // Takes a reference to rest.
    MvPrefixedInStream(std::string prefix, ISequentialInStream* rest);

    // Reads up to limit bytes from stream (fewer only at its end) and keeps
    // the result's code in result.
    static std::string ReadPrefix(ISequentialInStream* stream, std::size_t limit, HRESULT& result);

    MV_IUNKNOWN_FORWARDERS(MvPrefixedInStream)

    HRESULT Read(void* data, UInt32 size, UInt32* processedSize) override;

private:
    const std::string m_prefix;
    std::size_t m_position = 0;
    MvComRef<ISequentialInStream> m_rest;
};
