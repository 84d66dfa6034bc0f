// The decoded data of a gzip file, inflated with zlib on the reading thread.
// The library's gzip reader hands out no stream of its own, and feeding its
// extraction through a thread (MvItemPipe) costs most of the time of a
// tarball's extraction: its inflate is markedly slower than zlib's, and every
// byte crosses between the threads once more. Here the tar reader's reads
// inflate straight into its buffer from a large block of the file.
//
// Every member of a file of several (`cat a.gz b.gz`, pigz) is decoded in
// turn; bytes after the last member that start no new one (a tape's zero
// padding) end the data, as gzip treats them. zlib checks each member's
// header, data, CRC-32 and size; a failed check or a file that ends inside a
// member ends the data there and marks it damaged, never a clean end.
//
// Seeking (for a cpio inside) goes forward by decoding on and back by decoding
// again from the start. One thread at a time uses the stream.
#pragma once

#include <memory>
#include <optional>

#include "engine/MvComRef.h"
#include "engine/MvIUnknownImpl.h"
#include "MvDecodedStream.h"

class MvGzipInStream : public MvDecodedStream, public MvIUnknownImpl<MvGzipInStream> {
public:
    // The decoded data of the gzip file that starts at file's start (a
    // reference is taken); null when it starts with no gzip signature or
    // zlib cannot be had.
    static MvComRef<MvGzipInStream> Open(IInStream* file);
    ~MvGzipInStream() override;
    MvGzipInStream(const MvGzipInStream&) = delete;
    MvGzipInStream& operator=(const MvGzipInStream&) = delete;

    MV_IUNKNOWN_FORWARDERS(MvGzipInStream)

    // 0 bytes at the data's end, after damage included; an error only when
    // the file itself cannot be read.
    HRESULT Read(void* data, UInt32 size, UInt32* processedSize) override;
    HRESULT Seek(Int64 offset, UInt32 seekOrigin, UInt64* newPosition) override;

    void Stop() override {}
    bool Damaged() const override { return m_damaged; }
    bool CutShort() const override { return m_cutShort; }
    UInt64 PackedCompleted() const override;

private:
    struct Inflater;

    explicit MvGzipInStream(IInStream* file);
    // Back to the first member's start.
    HRESULT Rewind();
    // Decodes up to size bytes into data, counting them in m_decoded; fewer
    // only at the data's end.
    HRESULT Decode(unsigned char* data, std::size_t size, std::size_t& produced);
    // Moves the input not yet inflated to the buffer's front and reads the
    // file on after it; more is false at the file's end.
    HRESULT Refill(bool& more);
    // The file ended where more input was needed.
    void EndOfFile();
    // Decodes on to target, or to the end of the data.
    HRESULT SkipTo(UInt64 target);

    MvComRef<IInStream> m_file;
    std::unique_ptr<Inflater> m_inflater;
    // Left uninitialised: a small file touches only the pages it fills.
    std::unique_ptr<unsigned char[]> m_input;
    // Where the next block of the file is read.
    UInt64 m_fileOffset = 0;
    // Decoded bytes handed out so far, and where the next Read starts.
    UInt64 m_decoded = 0;
    UInt64 m_position = 0;
    std::optional<UInt64> m_size;
    // Between members: the last one ended and the next has not yet begun.
    bool m_betweenMembers = false;
    bool m_ended = false;
    bool m_damaged = false;
    bool m_cutShort = false;
};
