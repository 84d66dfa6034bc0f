/*
 * Splits argv in one left-to-right pass. Before "--", an argument starting with '-' is tried as
 * Morvel's own option, then as a toolkit option, and is otherwise kept as an unknown option. Every
 * other argument is a file made absolute against the working folder. The toolkit's argv holds
 * argv[0] and the options passed on, points into the caller's argv, and ends in a null pointer
 * that its count leaves out.
 */
#include "app/MvCommandLine.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace {

// The toolkit's own options (GTK's and GDK's) that may take their value as
// the next argument.
const char* const kOptionsWithValue[] = {"--class",        "--name",      "--gtk-module",   "--gtk-debug",
                                         "--gtk-no-debug", "--gdk-debug", "--gdk-no-debug", "--display"};

// The toolkit's options without a value: GTK's and wxWidgets' own.
const char* const kOptionsAlone[] = {"--g-fatal-warnings", "--sync", "--verbose"};

// Exact match only, so "--display=:0" is false here: its value is already inside the argument.
bool TakesValue(const char* option)
{
    for (const char* name : kOptionsWithValue) {
        if (std::strcmp(option, name) == 0) {
            return true;
        }
    }
    return false;
}

// Whether the toolkit knows the option, alone, followed by its value or as
// "--name=value".
bool IsToolkitOption(const char* option)
{
    // Only the part before '=' is compared: "--display=:0" gives a name length of 9 and matches
    // "--display", while "--sync=1" matches nothing, since options without a value must stand
    // alone.
    const char* equals = std::strchr(option, '=');
    const std::size_t nameLength = equals != nullptr ? static_cast<std::size_t>(equals - option) : std::strlen(option);
    for (const char* name : kOptionsWithValue) {
        if (std::strlen(name) == nameLength && std::strncmp(option, name, nameLength) == 0) {
            return true;
        }
    }
    for (const char* name : kOptionsAlone) {
        if (equals == nullptr && std::strcmp(option, name) == 0) {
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
            if (TakeOwnOption(argument)) {
                continue;
            }
            if (!IsToolkitOption(argument)) {
                // Later unknown options are still kept out of both lists, but only the first is
                // named.
                if (m_unknownOption.empty()) {
                    m_unknownOption = argument;
                }
                continue;
            }
            m_toolkitArgv.push_back(argv[i]);
            // A value-taking option that is the last argument is passed on alone.
            if (TakesValue(argument) && i + 1 < argc) {
                m_toolkitArgv.push_back(argv[++i]);
            }
        } else {
            m_files.push_back(Absolute(argument, workingFolder));
        }
    }
    // Counted before the terminating null pointer is added, so the count leaves it out.
    m_toolkitArgc = static_cast<int>(m_toolkitArgv.size());
    m_toolkitArgv.push_back(nullptr);
    // Help and the version are answered whatever else is there; a wrong
    // option is refused before any window opens.
    if (m_request != Request::Help && m_request != Request::Version && !m_unknownOption.empty()) {
        m_request = Request::Unknown;
    }
}

bool MvCommandLine::TakeOwnOption(const char* argument)
{
    if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
        m_request = Request::Help;
    } else if (std::strcmp(argument, "--version") == 0) {
        // Help wins whichever of the two comes first.
        if (m_request != Request::Help) {
            m_request = Request::Version;
        }
    } else if (std::strcmp(argument, "--compress") == 0) {
        // Only from Open, so --compress never overrides help or version; given twice it stays
        // Compress.
        if (m_request == Request::Open) {
            m_request = Request::Compress;
        }
    } else {
        return false;
    }
    return true;
}

std::string MvCommandLine::Usage()
{
    return "用法：morvel [压缩文件…]\n"
           "      morvel --compress 路径…\n"
           "\n"
           "把每个压缩文件解压到它旁边的新文件夹中；不带文件时打开“创建压缩文件”窗口。\n"
           "\n"
           "选项：\n"
           "  --compress   打开“创建压缩文件”窗口，并列出给出的文件和文件夹\n"
           "  -h, --help   显示本帮助并退出\n"
           "  --version    显示版本并退出\n"
           "\n"
           "也接受 GTK 的选项（如 --display）。\n";
}

std::string MvCommandLine::Absolute(const std::string& path, const std::string& workingFolder)
{
    // Example: "a.zip" against "/home/u" gives "/home/u/a.zip"; against "/" the existing slash is
    // reused, giving "/a.zip".
    if (path.empty() || path.front() == '/' || workingFolder.empty()) {
        return path;
    }
    return workingFolder.back() == '/' ? workingFolder + path : workingFolder + "/" + path;
}

std::string MvCommandLine::CurrentFolder()
{
    std::string folder(256, '\0');
    for (;;) {
        // getcwd fails with ERANGE when the buffer is too small, so the buffer doubles from 256
        // bytes until the name fits; any other error gives an empty string, which Absolute treats
        // as unknown.
        if (::getcwd(&folder[0], folder.size()) != nullptr) {
            // Drops the unused NUL bytes after the name.
            folder.resize(std::strlen(folder.c_str()));
            return folder;
        }
        if (errno != ERANGE) {
            return std::string();
        }
        folder.resize(folder.size() * 2);
    }
}
