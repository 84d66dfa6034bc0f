// Opens the window's archive off the user-interface thread. Detached: it
// deletes itself once it has ended and reported to the window.
#pragma once

#include <wx/thread.h>

#include "engine/MvComTypes.h"

class MvArchiveOpenAction;
class MvExtractFrame;

class MvOpenBackgroundThread : public wxThread {
public:
    // Takes a reference to action.
    MvOpenBackgroundThread(MvExtractFrame* window, MvArchiveOpenAction* action);
    ~MvOpenBackgroundThread() override;

private:
    ExitCode Entry() override;
    void OnExit() override;

    MvExtractFrame* m_window;
    MvArchiveOpenAction* m_action;
    HRESULT m_result = S_OK;
};
