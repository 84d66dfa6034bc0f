// The output of an archive split into volumes of a fixed size, named as 7z
// names them: NAME.001, NAME.002, ... beside the destination NAME. The
// writer sees one seekable stream (7z goes back to its start header at the
// end); each volume is a temporary file beside its name until Commit moves
// them all into place, so a failed or cancelled run leaves no volume and an
// earlier set at those names as it was.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/MvIUnknownImpl.h"
#include "engine/MvInterfaces.h"

class MvTemporaryArchiveFile;

class MvVolumeOutStream : public IOutStream, public MvIUnknownImpl<MvVolumeOutStream> {
public:
    // volumeSize > 0.
    MvVolumeOutStream(std::string destination, UInt64 volumeSize);
    ~MvVolumeOutStream() override;

    MV_IUNKNOWN_FORWARDERS(MvVolumeOutStream)

    HRESULT Write(const void* data, UInt32 size, UInt32* processedSize) override;
    HRESULT Seek(Int64 offset, UInt32 seekOrigin, UInt64* newPosition) override;
    // Only announced by the writer; the volumes keep what was written.
    HRESULT SetSize(UInt64 newSize) override;

    // Moves every volume written into place, in order, flushed, then removes
    // the volumes of an earlier, longer set at these names (they would
    // otherwise be read as a continuation). A failure before the first move
    // leaves everything as it was; one after it removes the volumes moved.
    HRESULT Commit();

    // NAME.001 for index 0; three digits at least.
    static std::string VolumeName(const std::string& destination, std::size_t index);

private:
    struct Volume;

    HRESULT EnsureVolume(std::size_t index);
    void RemoveStaleVolumes(std::size_t from) const;

    const std::string m_destination;
    const UInt64 m_volumeSize;
    // Only the thread running the update touches these.
    std::vector<std::unique_ptr<Volume>> m_volumes;
    UInt64 m_position = 0;
    UInt64 m_size = 0;
};
