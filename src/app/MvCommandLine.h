// The program's command line split before the toolkit sees it. The toolkit
// turns every argument into text and drops one that is not valid in the
// locale's encoding, yet a path is bytes and may hold any of them; so the file
// arguments are taken out here, with their bytes, and only the options (and
// the values of the toolkit's own options that take one) are left for the
// toolkit, which parses them and refuses unknown ones as before.
#pragma once

#include <string>
#include <vector>

class MvCommandLine {
public:
    // workingFolder makes relative file paths absolute, so that the new folder
    // lands beside the archive whatever the program does with its own folder.
    MvCommandLine(int argc, char** argv, const std::string& workingFolder);
    MvCommandLine(const MvCommandLine&) = delete;
    MvCommandLine& operator=(const MvCommandLine&) = delete;

    // The process's working folder as bytes; empty when it cannot be named.
    static std::string CurrentFolder();
    // path made absolute against workingFolder (unchanged when either is
    // absolute already or unknown).
    static std::string Absolute(const std::string& path, const std::string& workingFolder);

    // The files, in order, as absolute paths of the file system's bytes.
    const std::vector<std::string>& Files() const { return m_files; }
    // The program name and the options, for the toolkit; ToolkitArgv() ends
    // with a null pointer and points into the argv given to the constructor.
    int& ToolkitArgc() { return m_toolkitArgc; }
    char** ToolkitArgv() { return m_toolkitArgv.data(); }

private:
    std::vector<std::string> m_files;
    std::vector<char*> m_toolkitArgv;
    int m_toolkitArgc = 0;
};
