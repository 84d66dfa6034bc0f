// Extracts the window's archive off the user-interface thread. Detached: it
// deletes itself once it has ended and reported to the window.
#pragma once

#include <wx/thread.h>

#include "engine/MvComTypes.h"

class MvArchiveExtractAction;
class MvExtractFrame;

class MvExtractBackgroundThread : public wxThread {
public:
    // Takes a reference to action.
    MvExtractBackgroundThread(MvExtractFrame* window, MvArchiveExtractAction* action);
    ~MvExtractBackgroundThread() override;

private:
    ExitCode Entry() override;
    void OnExit() override;

    MvExtractFrame* m_window;
    MvArchiveExtractAction* m_action;
    HRESULT m_result = S_OK;
};
