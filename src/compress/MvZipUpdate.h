// Writes ZIP at level 5 with names stored as UTF-8.
#pragma once

#include "MvArchiveUpdate.h"

class MvZipUpdate : public MvArchiveUpdate {
public:
    MvZipUpdate(std::string destination, Int32 itemCount, MvArchiveUpdateAction* action);

protected:
    void ApplyProperties() override;
};
