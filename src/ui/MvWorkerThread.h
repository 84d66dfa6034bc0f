// Runs one job off the user-interface thread, for a window whose work would
// block it. Joinable: the owner waits for the job to return before it lets go
// of anything the job uses, and the destructor waits too, so that no job can
// outlive its window. The job reaches its window only through queued events.
#pragma once

#include <functional>

#include <wx/thread.h>

class MvWorkerThread : public wxThread {
public:
    explicit MvWorkerThread(std::function<void()> job);
    ~MvWorkerThread() override;
    MvWorkerThread(const MvWorkerThread&) = delete;
    MvWorkerThread& operator=(const MvWorkerThread&) = delete;

    // False when the system could not start a thread; the job has not run then.
    bool Start();
    // Returns once the job has returned; at once when it never started.
    void Join();

private:
    ExitCode Entry() override;

    std::function<void()> m_job;
    // User-interface thread only: the thread runs and has not been joined yet.
    bool m_running = false;
};
