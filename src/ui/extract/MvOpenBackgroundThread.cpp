/*
 * A detached thread that holds a reference on the open action while it exists. Entry runs the
 * action on the worker and passes its archive to the window. OnExit reports to the window whether
 * the result was S_OK.
 */
#include "MvOpenBackgroundThread.h"

#include "archive/MvArchiveOpenAction.h"
#include "MvExtractFrame.h"

MvOpenBackgroundThread::MvOpenBackgroundThread(MvExtractFrame* window, MvArchiveOpenAction* action)
    : wxThread(wxTHREAD_DETACHED), m_window(window), m_action(action)
{
    // This reference is released in the destructor, which runs when the detached thread deletes
    // itself.
    m_action->AddRef();
}

MvOpenBackgroundThread::~MvOpenBackgroundThread()
{
    m_action->Release();
}

wxThread::ExitCode MvOpenBackgroundThread::Entry()
{
    m_result = m_action->Run();
    m_window->AdoptArchive(m_action->GetArchive());
    return 0;
}

void MvOpenBackgroundThread::OnExit()
{
    // Any result other than S_OK, failure codes included, is reported as a failed open.
    m_window->WorkerEnded(m_result == S_OK ? MvExtractFrame::ID_OPEN_SUCCEEDED : MvExtractFrame::ID_OPEN_FAILED);
}
