// Process entry: the command line's files are taken out with their bytes and
// Morvel's own options answered (--help and --version without a display),
// then the toolkit's entry runs the one application object on the rest.
#include <cstdio>
#include <string>

#include <wx/init.h>

#include "MvApplication.h"
#include "MvCommandLine.h"

wxIMPLEMENT_APP_NO_MAIN(MvApplication);

namespace {

// The exit status of a wrong command line, as the shell's own tools use it.
constexpr int kUsageExit = 2;

} // namespace

int main(int argc, char** argv)
{
    MvCommandLine line(argc, argv, MvCommandLine::CurrentFolder());
    switch (line.GetRequest()) {
    case MvCommandLine::Request::Help:
        std::fputs(MvCommandLine::Usage().c_str(), stdout);
        return 0;
    case MvCommandLine::Request::Version:
        std::printf("morvel %s\n", MORVEL_VERSION);
        return 0;
    case MvCommandLine::Request::Unknown:
        std::fprintf(stderr, "morvel: 未知选项“%s”\n\n%s", line.UnknownOption().c_str(), MvCommandLine::Usage().c_str());
        return kUsageExit;
    case MvCommandLine::Request::Open:
    case MvCommandLine::Request::Compress:
        break;
    }
    wxApp::SetInstance(new MvApplication(line.Files(), line.GetRequest() == MvCommandLine::Request::Compress));
    return wxEntry(line.ToolkitArgc(), line.ToolkitArgv());
}
