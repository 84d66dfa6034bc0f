// Times a drop of many files on the create-archive window: the paths go
// through the window's drop target as a file manager's drop does, and the time
// runs until the toolkit has handled every event the drop caused.
//
//   mv_drop_timing FOLDER COUNT...
//
// Makes FOLDER/f0 … FOLDER/f{max COUNT - 1} (empty files) when missing, then
// for each COUNT drops that many of them on a fresh window and prints
// "count=N add_ms=… settle_ms=… cpu_ms=… rows=R". Needs an X display. Preferences come
// from $XDG_CONFIG_HOME as for morvel.
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <wx/app.h>
#include <wx/dnd.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include "ui/create/MvCreateArchiveFrame.h"

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// CPU time of the process, which a busy machine inflates less than wall time.
double CpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

void MakeFiles(const std::string& folder, int count)
{
    ::mkdir(folder.c_str(), 0700);
    for (int i = 0; i < count; ++i) {
        const std::string path = folder + "/f" + std::to_string(i);
        std::ofstream(path, std::ios::app);
    }
}

void Settle()
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    while (loop->Pending()) {
        loop->Dispatch();
    }
    wxTheApp->ProcessIdle();
}

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

int RunDrop(const std::string& folder, int count)
{
    wxArrayString paths;
    paths.reserve(count);
    for (int i = 0; i < count; ++i) {
        paths.push_back(wxString::FromUTF8(folder + "/f" + std::to_string(i)));
    }
    auto* frame = new MvCreateArchiveFrame;
    frame->Show();
    Settle();
    auto* target = static_cast<wxFileDropTarget*>(frame->GetDropTarget());
    const auto start = Clock::now();
    const double cpuStart = CpuMilliseconds();
    target->OnDropFiles(0, 0, paths);
    const double addMs = MillisecondsSince(start);
    Settle();
    const double settleMs = MillisecondsSince(start);
    const double cpuMs = CpuMilliseconds() - cpuStart;
    std::printf("count=%d add_ms=%.1f settle_ms=%.1f cpu_ms=%.1f rows=%zu\n", count, addMs, settleMs, cpuMs,
                frame->Model()->GetRowCount());
    std::fflush(stdout);
    frame->Close(true);
    Settle();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: mv_drop_timing FOLDER COUNT...\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::vector<int> counts;
    int largest = 0;
    for (int i = 2; i < argc; ++i) {
        counts.push_back(std::atoi(argv[i]));
        largest = std::max(largest, counts.back());
    }
    MakeFiles(folder, largest);

    int toolkitArgc = 1;
    wxApp::SetInstance(new BenchApp);
    if (!wxEntryStart(toolkitArgc, argv) || !wxTheApp->CallOnInit()) {
        return 1;
    }
    wxTheApp->SetExitOnFrameDelete(false);
    wxGUIEventLoop loop;
    wxEventLoopActivator activate(&loop);
    for (int count : counts) {
        RunDrop(folder, count);
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
