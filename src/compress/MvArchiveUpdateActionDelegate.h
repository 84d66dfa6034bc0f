// Receives the progress of a library update as a percentage. Called on the
// thread that runs the update; answering E_ABORT stops it. The default takes
// the progress and lets the update go on.
#pragma once

#include "engine/MvComTypes.h"

class MvArchiveUpdateActionDelegate {
public:
    virtual ~MvArchiveUpdateActionDelegate() = default;
    virtual HRESULT SetProgress(double /*percent*/) { return S_OK; }
};
