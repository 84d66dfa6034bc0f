/*
 * Runs one compression job on a detached worker thread and tells a window about it through queued
 * thread events: begin, progress at each new whole percent, and end. Each event also carries a
 * time stamp. The end event is posted from OnExit through the shared handshake, which keeps the
 * thread there until the window has handled it.
 */
#include "MvCompressThread.h"

#include <wx/event.h>

#include "MvCompressEndHandshake.h"
#include "compress/MvCompressJob.h"
#include "ui/MvProgressStatistics.h"

MvCompressThread::MvCompressThread(wxEvtHandler* window, std::shared_ptr<MvCompressEndHandshake> handshake)
    : wxThread(wxTHREAD_DETACHED), m_window(window), m_handshake(std::move(handshake))
{
}

void MvCompressThread::SetSession(MvCompressJob* job)
{
    m_job = job;
}

void MvCompressThread::Cancel()
{
    if (m_job != nullptr) {
        m_job->Cancel();
    }
}

HRESULT MvCompressThread::SetProgress(double percent)
{
    m_progress = percent;
    const int whole = static_cast<int>(percent);
    // Truncation makes 41.2 and 41.9 both 41. m_lastPostedPercent starts at -1, so the first call
    // always posts.
    if (whole == m_lastPostedPercent) {
        return S_OK;
    }
    m_lastPostedPercent = whole;
    ++m_postedProgress;
    Post(ID_COMPRESS_PROGRESS, percent);
    return S_OK;
}

void MvCompressThread::Post(int id, double percent)
{
    auto* event = new wxThreadEvent(wxEVT_THREAD, id);
    event->SetPayload(percent);
    event->SetExtraLong(static_cast<long>(MvProgressStatistics::Stamp()));
    wxQueueEvent(m_window, event);
}

wxThread::ExitCode MvCompressThread::Entry()
{
    Post(ID_COMPRESS_BEGIN);
    m_result = m_job != nullptr ? m_job->Compress() : E_FAIL;
    return nullptr;
}

void MvCompressThread::OnExit()
{
    // The window reads the result while this thread waits here; only after
    // it has marked the end handled may the thread end and delete itself.
    m_handshake->PostAndWait([this] { Post(ID_COMPRESS_END); });
}
