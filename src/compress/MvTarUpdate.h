// Writes tar.gz or tar.xz: the library's tar writer on the calling thread
// (where the action and its progress live) streams through a bounded pipe
// into the compressor on a second thread, so that reading the files and
// compressing them overlap and no .tar is ever written to disk. gzip is
// zlib's deflate (MvGzipOutStream), xz the library's own writer. Links are
// stored as links, modes and times as listed. Neither password nor volumes
// apply.
#pragma once

#include <functional>

#include "MvArchiveUpdate.h"

class MvGzipOutStream;
class MvStreamPipe;

class MvTarUpdate : public MvArchiveUpdate {
public:
    enum class Compressor { Gzip, Xz };

    MvTarUpdate(std::string destination, Int32 itemCount, MvArchiveUpdateAction* action, Compressor compressor);

protected:
    HRESULT ApplyProperties() override;
    bool SplitsIntoVolumes() const override { return false; }
    HRESULT WriteArchive(ISequentialOutStream* out) override;

private:
    // Everything the pipe brings into gzip, then its end.
    static HRESULT Deflate(MvStreamPipe* pipe, MvGzipOutStream* gzip);
    // compress runs on the second thread and reads the pipe to its end.
    HRESULT WriteThroughPipe(const std::function<HRESULT(MvStreamPipe*)>& compress);

    const Compressor m_kind;
    // The xz writer; empty for gzip.
    MvComRef<IOutArchive> m_compressor;
};
