// The program's command line split before the toolkit sees it. The toolkit
// turns every argument into text and drops one that is not valid in the
// locale's encoding, yet a path is bytes and may hold any of them; so the file
// arguments are taken out here, with their bytes, and only the options (and
// the values of the toolkit's own options that take one) are left for the
// toolkit. Morvel's own options (--compress, --help, --version) are answered
// here too, and an option that neither Morvel nor the toolkit knows is refused
// here, so that --help, --version and a wrong option work without a display.
#pragma once

#include <string>
#include <vector>

class MvCommandLine {
public:
    // What the command line asks for.
    enum class Request {
        // Extract each file (none: the create-archive window).
        Open,
        // The create-archive window with the files listed.
        Compress,
        // Print the usage on standard output.
        Help,
        Version,
        // An option nobody knows: print the usage on standard error.
        Unknown,
    };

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

    Request GetRequest() const { return m_request; }
    // The first option nobody knows, for the error line.
    const std::string& UnknownOption() const { return m_unknownOption; }
    // The usage text, in the language of the interface.
    static std::string Usage();

    // The files, in order, as absolute paths of the file system's bytes.
    const std::vector<std::string>& Files() const { return m_files; }
    // The program name and the options, for the toolkit; ToolkitArgv() ends
    // with a null pointer and points into the argv given to the constructor.
    int& ToolkitArgc() { return m_toolkitArgc; }
    char** ToolkitArgv() { return m_toolkitArgv.data(); }

private:
    // Whether argument is one of Morvel's own options; answers the request.
    bool TakeOwnOption(const char* argument);

    Request m_request = Request::Open;
    std::string m_unknownOption;
    std::vector<std::string> m_files;
    std::vector<char*> m_toolkitArgv;
    int m_toolkitArgc = 0;
};
