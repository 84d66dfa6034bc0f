// Receives the compression's progress as a percentage. Called on the thread
// that runs the library's update; answering E_ABORT stops the update. The
// default takes the progress and lets the update go on.
#pragma once

#include "engine/MvComTypes.h"

class MvUpdateCallbackUI {
public:
    virtual ~MvUpdateCallbackUI() = default;
    virtual HRESULT SetProgress(double /*percent*/) { return S_OK; }
};
