// Writes tar.gz or tar.xz: the library's tar writer on the calling thread
// (where the action and its progress live) streams into the gzip or xz writer
// on a second thread through a bounded pipe, so no .tar is ever written to
// disk. Links are stored as links, modes and times as listed. Neither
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
    const Compressor m_kind;
    MvComRef<IOutArchive> m_compressor;
};
