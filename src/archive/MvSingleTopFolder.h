// An archive whose items all lie below one folder named like the archive
// itself (proj.zip holding proj/...) would come out as proj/proj/... in the
// new folder beside it. That folder is the one the new folder stands for, so
// its name is left out of every item's path instead; any other archive keeps
// its top level as it is.
#pragma once

#include <string>

class MvArchive;

class MvSingleTopFolder {
public:
    // The name of the one top-level folder that holds every item of archive,
    // when it equals stem (as the file system's bytes); empty otherwise: an
    // item beside that folder, a file under its name, no items at all.
    static std::string Find(const MvArchive& archive, const std::string& stem);
};
