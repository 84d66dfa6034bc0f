// Process entry: the command line's files are taken out with their bytes,
// then the toolkit's entry runs the one application object on the rest.
#include <wx/init.h>

#include "MvApplication.h"
#include "MvCommandLine.h"

wxIMPLEMENT_APP_NO_MAIN(MvApplication);

int main(int argc, char** argv)
{
    MvCommandLine line(argc, argv, MvCommandLine::CurrentFolder());
    wxApp::SetInstance(new MvApplication(line.Files()));
    return wxEntry(line.ToolkitArgc(), line.ToolkitArgv());
}
