// The volumes of a split file (x.7z.001, x.7z.002, ...) read as the one file
// they were cut from. Each volume's size is taken once, when it is added.
#pragma once

#include <vector>

#include "MvComRef.h"
#include "MvIUnknownImpl.h"
#include "MvInterfaces.h"

class MvMultiVolumeInStream : public IInStream, public MvIUnknownImpl<MvMultiVolumeInStream> {
public:
    MvMultiVolumeInStream() = default;

    // Appends the next volume; fails when its size cannot be found.
    HRESULT AddVolume(IInStream* volume);

    MV_IUNKNOWN_FORWARDERS(MvMultiVolumeInStream)

    HRESULT Read(void* data, UInt32 size, UInt32* processedSize) override;
    HRESULT Seek(Int64 offset, UInt32 seekOrigin, UInt64* newPosition) override;

private:
    struct Volume {
        MvComRef<IInStream> stream;
        UInt64 start;
        UInt64 size;
    };

    std::vector<Volume> m_volumes;
    UInt64 m_size = 0;
    UInt64 m_position = 0;
};
