// Receives the progress of a library update as a percentage, and the item
// being read. Called on the
// thread that runs the update; answering E_ABORT stops it. The default takes
// the progress and lets the update go on.
#pragma once

#include <string>

#include "engine/MvComTypes.h"

class MvArchiveUpdateActionDelegate {
public:
    virtual ~MvArchiveUpdateActionDelegate() = default;
    virtual HRESULT SetProgress(double /*percent*/) { return S_OK; }
    // The amounts behind the percentage, told just before it.
    virtual void BytesDone(UInt64 /*completed*/, UInt64 /*total*/) {}
    // The item the library reads next, by its name in the archive.
    virtual void ItemStarted(const std::string& /*archiveName*/) {}
};
