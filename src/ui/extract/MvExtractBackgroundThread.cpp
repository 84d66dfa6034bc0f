/*
 * Runs the action's Run on a detached wxThread, holding a reference to the action from
 * construction to destruction. From OnExit it reports the outcome to the window through
 * WorkerEnded.
 */
#include "MvExtractBackgroundThread.h"

#include "archive/MvArchiveExtractAction.h"
#include "MvExtractFrame.h"

MvExtractBackgroundThread::MvExtractBackgroundThread(MvExtractFrame* window, MvArchiveExtractAction* action)
    : wxThread(wxTHREAD_DETACHED), m_window(window), m_action(action)
{
    m_action->AddRef();
}

MvExtractBackgroundThread::~MvExtractBackgroundThread()
{
    m_action->Release();
}

wxThread::ExitCode MvExtractBackgroundThread::Entry()
{
    m_result = m_action->Run();
    return 0;
}

void MvExtractBackgroundThread::OnExit()
{
    // Any result other than S_OK is reported as failure.
    m_window->WorkerEnded(m_result == S_OK ? MvExtractFrame::ID_EXTRACT_SUCCEEDED
                                           : MvExtractFrame::ID_EXTRACT_FAILED);
}
