/*
 * Splits one seekable output stream into numbered volume files of m_volumeSize bytes each. Write
 * maps the stream position to a volume index and an offset inside that volume, creates volumes in
 * order through EnsureVolume as the position reaches them, and writes with pwrite, so no volume's
 * descriptor is ever seeked. Seek only moves the shared position, while m_size keeps the furthest
 * byte written, and Commit uses that size to decide how many volumes form the set. Commit comes
 * after the last write: it moves the volumes into place in index order, then RemoveStaleVolumes
 * deletes higher-numbered files of an earlier set.
 */
#include "MvVolumeOutStream.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "engine/MvBoundaryGuard.h"
#include "engine/MvResultCode.h"
#include "MvTemporaryArchiveFile.h"

// One volume: its temporary file and a descriptor of its own to write at
// any offset.
struct MvVolumeOutStream::Volume {
    // Members are initialised in declaration order, so file exists before its descriptor is
    // duplicated; EnsureVolume checks the file first, then the descriptor.
    explicit Volume(const std::string& name) : file(name), descriptor(file.DuplicateDescriptor()) {}
    ~Volume()
    {
        if (descriptor != -1) {
            ::close(descriptor);
        }
    }
    Volume(const Volume&) = delete;
    Volume& operator=(const Volume&) = delete;

    MvTemporaryArchiveFile file;
    int descriptor;
};

// A size of 0 becomes 1, so the divisions in Write and Commit never divide by zero.
MvVolumeOutStream::MvVolumeOutStream(std::string destination, UInt64 volumeSize)
    : m_destination(std::move(destination)), m_volumeSize(volumeSize == 0 ? 1 : volumeSize)
{
}

MvVolumeOutStream::~MvVolumeOutStream() = default;

HRESULT MvVolumeOutStream::QueryInterface(const GUID& iid, void** out)
{
    return MvAnswerQuery(iid, out,
                         {
                             {IID_ISequentialOutStream, static_cast<ISequentialOutStream*>(this)},
                             {IID_IOutStream, static_cast<IOutStream*>(this)},
                         });
}

std::string MvVolumeOutStream::VolumeName(const std::string& destination, std::size_t index)
{
    char number[32];
    // Index 0 gives ".001"; %03zu pads to three digits and widens past them, so index 999 gives
    // ".1000".
    std::snprintf(number, sizeof(number), ".%03zu", index + 1);
    return destination + number;
}

HRESULT MvVolumeOutStream::EnsureVolume(std::size_t index)
{
    // Creates every missing volume up to index in turn, so a seek past several volumes leaves no
    // gap in m_volumes; on a failure the new volume is dropped and the earlier ones stay.
    while (m_volumes.size() <= index) {
        auto volume = std::make_unique<Volume>(VolumeName(m_destination, m_volumes.size()));
        if (!volume->file.IsCreated()) {
            return volume->file.CreationError();
        }
        if (volume->descriptor == -1) {
            return MvResultCode::FromLastError();
        }
        m_volumes.push_back(std::move(volume));
    }
    return S_OK;
}

HRESULT MvVolumeOutStream::Write(const void* data, UInt32 size, UInt32* processedSize)
{
    return MvBoundaryGuard([&]() -> HRESULT {
        if (processedSize != nullptr) {
            *processedSize = 0;
        }
        const auto* bytes = static_cast<const unsigned char*>(data);
        UInt32 done = 0;
        while (done < size) {
            // With volumes of 100 bytes and position 250, index is 2 (NAME.003) and offset 50, so
            // at most 50 bytes go before the loop moves on to the next volume.
            const std::size_t index = static_cast<std::size_t>(m_position / m_volumeSize);
            const UInt64 offset = m_position % m_volumeSize;
            const HRESULT ensured = EnsureVolume(index);
            if (ensured != S_OK) {
                return ensured;
            }
            const UInt64 room = m_volumeSize - offset;
            const std::size_t chunk = static_cast<std::size_t>(std::min<UInt64>(room, size - done));
            const ssize_t written =
                ::pwrite(m_volumes[index]->descriptor, bytes + done, chunk, static_cast<off_t>(offset));
            if (written < 0) {
                // A write interrupted by a signal is retried with the same chunk.
                if (errno == EINTR) {
                    continue;
                }
                return MvResultCode::FromLastError();
            }
            // A short write is no error: the next pass works out index and offset again from the
            // advanced position.
            done += static_cast<UInt32>(written);
            m_position += static_cast<UInt64>(written);
            // Seeking back to rewrite a header must not shrink the size that Commit counts volumes
            // from.
            m_size = std::max(m_size, m_position);
            if (processedSize != nullptr) {
                *processedSize = done;
            }
        }
        return S_OK;
    });
}

HRESULT MvVolumeOutStream::Seek(Int64 offset, UInt32 seekOrigin, UInt64* newPosition)
{
    return MvBoundaryGuard([&]() -> HRESULT {
        Int64 base = 0;
        switch (seekOrigin) {
        case kMvSeekSet:
            break;
        case kMvSeekCurrent:
            base = static_cast<Int64>(m_position);
            break;
        case kMvSeekEnd:
            base = static_cast<Int64>(m_size);
            break;
        default:
            return E_INVALIDARG;
        }
        // Only a position before the start is refused; one past m_size is allowed, and the next
        // Write creates the volumes up to it.
        if (base + offset < 0) {
            return MvResultFromErrno(EINVAL);
        }
        m_position = static_cast<UInt64>(base + offset);
        if (newPosition != nullptr) {
            *newPosition = m_position;
        }
        return S_OK;
    });
}

HRESULT MvVolumeOutStream::SetSize(UInt64 /*newSize*/)
{
    return S_OK;
}

HRESULT MvVolumeOutStream::Commit()
{
    // An empty archive is still one volume.
    const auto written = static_cast<std::size_t>((m_size + m_volumeSize - 1) / m_volumeSize);
    // The division rounds up: m_size 250 with volumes of 100 gives 3, and 300 gives exactly 3;
    // m_size 0 gives 0, which max raises to 1.
    const std::size_t count = std::max<std::size_t>(1, written);
    // Creates the volumes that no write reached, such as the single volume of an empty archive.
    const HRESULT ensured = EnsureVolume(count - 1);
    if (ensured != S_OK) {
        return ensured;
    }
    // Volumes created by a seek past the end but never reached stay unnamed.
    for (std::size_t i = 0; i < count; ++i) {
        // Each volume takes its own name NAME.00n, in index order.
        const HRESULT committed = m_volumes[i]->file.Commit();
        if (committed != S_OK) {
            // Half a set is no archive: the volumes already moved go again.
            for (std::size_t moved = 0; moved < i; ++moved) {
                ::unlink(VolumeName(m_destination, moved).c_str());
            }
            // The failed volume and those after it were never moved; their temporary files go when
            // m_volumes is destroyed.
            return committed;
        }
    }
    // Runs only once the whole new set is in place, starting at the first index past it.
    RemoveStaleVolumes(count);
    return S_OK;
}

void MvVolumeOutStream::RemoveStaleVolumes(std::size_t from) const
{
    // Walks upward and stops at the first name that is missing, is not a regular file (lstat does
    // not follow a link) or cannot be removed, so a gap in an old set ends the removal.
    for (std::size_t i = from;; ++i) {
        const std::string name = VolumeName(m_destination, i);
        struct stat status;
        if (::lstat(name.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || ::unlink(name.c_str()) != 0) {
            return;
        }
    }
}
