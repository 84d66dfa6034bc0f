// The gzip layer of tar.gz: the tar stream is deflated with zlib (what GNU
// tar's gzip uses, several times faster than the library's own encoder at
// comparable sizes) straight into the archive's file. The header carries no
// name and a time of 0, as `tar czf` writes it, so the same tree gives the
// same bytes. One thread at a time uses it.
#pragma once

#include <memory>
#include <vector>

#include "engine/MvComRef.h"
#include "engine/MvIUnknownImpl.h"
#include "engine/MvInterfaces.h"

class MvGzipOutStream : public ISequentialOutStream, public MvIUnknownImpl<MvGzipOutStream> {
public:
    // Takes a reference on sink; level is Morvel's (0 stores, 9 compresses most).
    MvGzipOutStream(ISequentialOutStream* sink, int level);
    ~MvGzipOutStream() override;
    MvGzipOutStream(const MvGzipOutStream&) = delete;
    MvGzipOutStream& operator=(const MvGzipOutStream&) = delete;

    MV_IUNKNOWN_FORWARDERS(MvGzipOutStream)

    // Takes every byte or fails with the sink's failure (then and afterwards).
    HRESULT Write(const void* data, UInt32 size, UInt32* processedSize) override;

    // Writes what deflate still holds and the gzip trailer; without it the
    // sink holds a truncated stream. No Write after it.
    HRESULT Finish();

    // zlib's level for Morvel's: 0 stores, 1 and 3 as they are, the higher
    // ones one up so that 5 is gzip's default 6 and 9 stays the maximum.
    static int ZlibLevel(int level);

private:
    struct Deflater;

    HRESULT Deflate(int flush);
    HRESULT Drain();

    MvComRef<ISequentialOutStream> m_sink;
    std::unique_ptr<Deflater> m_deflater;
    std::vector<unsigned char> m_buffer;
    // The first failure; every later call returns it.
    HRESULT m_result = S_OK;
    bool m_finished = false;
};
