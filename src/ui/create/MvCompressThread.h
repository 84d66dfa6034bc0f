// The worker that writes one archive while the create-archive window waits
// behind its progress dialog. It runs the compression job, passes each
// percentage on as a queued event, and at its end waits until the window has
// taken its result before it ends and deletes itself (a detached thread).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include <wx/thread.h>

#include "compress/MvUpdateCallbackUI.h"

class MvCompressEndHandshake;
class MvCompressJob;
class wxEvtHandler;

class MvCompressThread : public wxThread, public MvUpdateCallbackUI {
public:
    // Thread events (wxEVT_THREAD) queued to the window, handled in posting order.
    enum {
        ID_COMPRESS_BEGIN = 6008,
        ID_COMPRESS_END = 6009,
        // Carries the percentage it was posted with as its payload (double).
        ID_COMPRESS_PROGRESS = 6010,
    };

    // Events go to window; at its end the thread waits on handshake, which it
    // shares with the window, until the window has read the result.
    MvCompressThread(wxEvtHandler* window, std::shared_ptr<MvCompressEndHandshake> handshake);

    // Once, before Run; not owned.
    void SetSession(MvCompressJob* job);

    // Meaningful from ID_COMPRESS_END on, until the window marks the end handled.
    HRESULT GetResult() const { return m_result; }
    double GetProgress() const { return m_progress; }
    // Any thread: the job refuses the library's next progress call.
    void Cancel();
    // Progress events posted so far (the benchmark and the tests compare it
    // with the events handled).
    std::uint64_t PostedProgressEvents() const { return m_postedProgress; }

    // Worker thread: stores percent and queues ID_COMPRESS_PROGRESS when the
    // whole percentage changed. The library reports hundreds of times per
    // percent (30,000 calls on 512 MiB); the dialog shows whole percents, so
    // the others would only keep the window busy while it draws.
    HRESULT SetProgress(double percent) override;

protected:
    ExitCode Entry() override;
    void OnExit() override;

private:
    void Post(int id, double percent = 0.0);

    wxEvtHandler* const m_window;
    const std::shared_ptr<MvCompressEndHandshake> m_handshake;
    MvCompressJob* m_job = nullptr;
    // Written by the worker before it posts ID_COMPRESS_END; read by the
    // window while the worker waits in OnExit, so the queue orders the two.
    HRESULT m_result = 0;
    // Written by the worker, read on the UI thread.
    std::atomic<double> m_progress{0.0};
    // Written by the worker, read on the UI thread.
    std::atomic<std::uint64_t> m_postedProgress{0};
    // Worker thread only: the whole percentage of the last progress event.
    int m_lastPostedPercent = -1;
};
