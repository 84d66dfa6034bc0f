// Times the create-archive window's Compress command: builds the window,
// lists the given files and folders, sets the destination and format, presses
// the button and reports the milliseconds from the press to the end event.
// With MORVEL_PROGRESS_STATS set, the window's progress statistics follow on
// stderr at the end, measured as the application measures them.
//
//   mv_compress_window_timing zip|7z ARCHIVE PATH...
//
// Output: "press_to_end_ms=N" and "result=XXXXXXXX". Runs on an X display.
#include <chrono>
#include <cstdio>
#include <string>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/init.h>
#include <wx/textctrl.h>

#include "ui/MvProgressStatistics.h"
#include "ui/create/MvCreateArchiveFrame.h"

namespace {

using Clock = std::chrono::steady_clock;

// Takes the progress figures around every handler, as Morvel's application does.
class MeasuringApp : public wxApp {
public:
    void CallEventHandler(wxEvtHandler* handler, wxEventFunctor& functor, wxEvent& event) const override
    {
        MvProgressStatistics::Instance().Measure(event, [&] { wxApp::CallEventHandler(handler, functor, event); });
    }
};

// Lets the progress dialog run; there is no one to answer other dialogs, so
// an archive left by an earlier run is removed first (the window would ask
// whether to replace it and wait for ever) and errors are printed.
int TimeCompress(int argc, char** argv)
{
    std::remove(argv[2]);
    auto* frame = new MvCreateArchiveFrame;
    frame->Show();
    frame->SelectFormat(std::string(argv[1]) == "7z" ? MvCompressFormat::SevenZip : MvCompressFormat::Zip);
    frame->PathText()->ChangeValue(wxString::FromUTF8(argv[2]));
    wxArrayString paths;
    for (int i = 3; i < argc; ++i) {
        paths.push_back(wxString::FromUTF8(argv[i]));
    }
    frame->AddPaths(paths);

    Clock::time_point ended{};
    HRESULT result = E_FAIL;
    frame->Bind(wxEVT_THREAD,
                [&](wxThreadEvent& event) {
                    ended = Clock::now();
                    // The session has returned by the time its end event comes.
                    if (frame->CompressSession() != nullptr) {
                        result = frame->CompressSession()->Result();
                    }
                    event.Skip();
                },
                MvCreateArchiveFrame::ID_COMPRESS_END);
    wxCommandEvent press(wxEVT_BUTTON, MvCreateArchiveFrame::ID_COMPRESS);
    press.SetEventObject(frame->CompressButton());
    const Clock::time_point pressed = Clock::now();
    frame->CompressButton()->GetEventHandler()->ProcessEvent(press);
    std::printf("press_to_end_ms=%lld\nresult=%08X\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(ended - pressed).count()),
                static_cast<unsigned>(result));
    frame->Destroy();
    return result == S_OK ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: mv_compress_window_timing zip|7z ARCHIVE PATH...\n");
        return 2;
    }
    wxApp::SetInstance(new MeasuringApp);
    if (!wxEntryStart(argc, argv)) {
        return 3;
    }
    const int status = TimeCompress(argc, argv);
    wxTheApp->ProcessPendingEvents();
    MvProgressStatistics::Instance().Print();
    wxEntryCleanup();
    return status;
}
