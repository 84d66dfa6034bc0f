// Writes ZIP: the chosen level, names as UTF-8, modification times to the
// second in the Unix time field (the DOS time alone keeps two seconds), and
// with a password AES-256 or ZipCrypto as chosen.
#pragma once

#include "MvArchiveUpdate.h"

class MvZipUpdate : public MvArchiveUpdate {
public:
    MvZipUpdate(std::string destination, Int32 itemCount, MvArchiveUpdateAction* action);

    // Before Run: how many regular files go in and their bytes together,
    // which decide how many threads are worth their hand-over.
    void SetFileSizes(UInt64 files, UInt64 bytes)
    {
        m_files = files;
        m_bytes = bytes;
    }

    // The threads for files regular files of bytes together at level, on
    // cores: the library's ZIP writer gives each thread whole files and
    // takes their output back through memory blocks, which for files of a
    // few KiB at the fastest levels costs more than compressing them, so
    // those are written on one thread.
    static UInt32 ThreadsFor(UInt64 files, UInt64 bytes, int level, UInt32 cores);

protected:
    HRESULT ApplyProperties() override;

private:
    UInt64 m_files = 0;
    UInt64 m_bytes = 0;
};
