#include "app/MvCommandLine.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace {

// The toolkit's own options (GTK's and GDK's) that may take their value as
// the next argument.
const char* const kOptionsWithValue[] = {"--class",        "--name",      "--gtk-module",   "--gtk-debug",
                                         "--gtk-no-debug", "--gdk-debug", "--gdk-no-debug", "--display"};

bool TakesValue(const char* option)
{
    for (const char* name : kOptionsWithValue) {
        if (std::strcmp(option, name) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

MvCommandLine::MvCommandLine(int argc, char** argv, const std::string& workingFolder)
{
    if (argc > 0) {
        m_toolkitArgv.push_back(argv[0]);
    }
    bool onlyFiles = false;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (!onlyFiles && std::strcmp(argument, "--") == 0) {
            onlyFiles = true;
        } else if (!onlyFiles && argument[0] == '-' && argument[1] != '\0') {
            m_toolkitArgv.push_back(argv[i]);
            if (TakesValue(argument) && i + 1 < argc) {
                m_toolkitArgv.push_back(argv[++i]);
            }
        } else {
            m_files.push_back(Absolute(argument, workingFolder));
        }
    }
    m_toolkitArgc = static_cast<int>(m_toolkitArgv.size());
    m_toolkitArgv.push_back(nullptr);
}

std::string MvCommandLine::Absolute(const std::string& path, const std::string& workingFolder)
{
    if (path.empty() || path.front() == '/' || workingFolder.empty()) {
        return path;
    }
    return workingFolder.back() == '/' ? workingFolder + path : workingFolder + "/" + path;
}

std::string MvCommandLine::CurrentFolder()
{
    std::string folder(256, '\0');
    for (;;) {
        if (::getcwd(&folder[0], folder.size()) != nullptr) {
            folder.resize(std::strlen(folder.c_str()));
            return folder;
        }
        if (errno != ERANGE) {
            return std::string();
        }
        folder.resize(folder.size() * 2);
    }
}
