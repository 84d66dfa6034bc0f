// Receives a symbolic link item's data, which every format the library reads
// (tar, cpio, ZIP, 7z, RAR through libarchive) hands over as the link's
// target text. Kept in memory: the link is made only at the end of the run.
#pragma once

#include <string>

#include "engine/MvIUnknownImpl.h"
#include "engine/MvInterfaces.h"

class MvLinkTextStream : public ISequentialOutStream, public MvIUnknownImpl<MvLinkTextStream> {
public:
    MV_IUNKNOWN_FORWARDERS(MvLinkTextStream)

    // A target longer than any path the system takes fails the write
    // (ENAMETOOLONG) instead of growing without bound.
    HRESULT Write(const void* data, UInt32 size, UInt32* processedSize) override;

    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
};
