// Writes 7z at level 5; everything else is the library's default.
#pragma once

#include "MvArchiveUpdate.h"

class MvSevenZipUpdate : public MvArchiveUpdate {
public:
    MvSevenZipUpdate(std::string destination, Int32 itemCount, MvArchiveUpdateAction* action);

protected:
    void ApplyProperties() override;
};
