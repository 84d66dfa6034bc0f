// Writes tar.gz or tar.xz with the library's tar writer on the calling thread
// (where the action and its progress live), so no .tar is ever written to
// disk: for gzip it writes into zlib's deflate in place, for xz it streams
// into the library's xz writer on a second thread through a bounded pipe. Links are stored as links, modes and times as listed. Neither
// password nor volumes apply.
#pragma once

#include "MvArchiveUpdate.h"

class MvTarUpdate : public MvArchiveUpdate {
public:
    enum class Compressor { Gzip, Xz };

    MvTarUpdate(std::string destination, Int32 itemCount, MvArchiveUpdateAction* action, Compressor compressor);

protected:
    HRESULT ApplyProperties() override;
    bool SplitsIntoVolumes() const override { return false; }
    HRESULT WriteArchive(ISequentialOutStream* out) override;

private:
    HRESULT WriteGzip(ISequentialOutStream* out);
    HRESULT WriteThroughPipe(ISequentialOutStream* out);

    const Compressor m_kind;
    // The xz writer; empty for gzip.
    MvComRef<IOutArchive> m_compressor;
};
