// Writes 7z at the chosen level on every core; with a password the data are
// encrypted, and the names too when asked.
#pragma once

#include "MvArchiveUpdate.h"

class MvSevenZipUpdate : public MvArchiveUpdate {
public:
    MvSevenZipUpdate(std::string destination, Int32 itemCount, MvArchiveUpdateAction* action);

protected:
    HRESULT ApplyProperties() override;
};
