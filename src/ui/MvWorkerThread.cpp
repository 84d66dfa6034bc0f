/*
 * Runs a std::function on a joinable wxThread. m_running tracks whether a started thread still
 * needs Wait, so calling Join again does nothing.
 */
#include "MvWorkerThread.h"

MvWorkerThread::MvWorkerThread(std::function<void()> job) : wxThread(wxTHREAD_JOINABLE), m_job(std::move(job)) {}

MvWorkerThread::~MvWorkerThread()
{
    Join();
}

bool MvWorkerThread::Start()
{
    m_running = Run() == wxTHREAD_NO_ERROR;
    return m_running;
}

void MvWorkerThread::Join()
{
    if (m_running) {
        Wait();
        m_running = false;
    }
}

wxThread::ExitCode MvWorkerThread::Entry()
{
    m_job();
    return nullptr;
}
