// Writes ZIP: the chosen level, names as UTF-8, modification times to the
// second in the Unix time field (the DOS time alone keeps two seconds), and
// with a password AES-256 or ZipCrypto as chosen.
#pragma once

#include "MvArchiveUpdate.h"

class MvZipUpdate : public MvArchiveUpdate {
public:
    MvZipUpdate(std::string destination, Int32 itemCount, MvArchiveUpdateAction* action);

protected:
    HRESULT ApplyProperties() override;
};
