/*
 * Implements the test helpers on top of POSIX calls. Run forks a child whose stdout and stderr
 * share one pipe, reads that pipe to its end, then reaps the child. MustRun, RunSevenZip,
 * RunPython, SevenZipExtract and TmpfsMount all run their commands through Run. TempDir ties a
 * folder to a scope, and TmpfsMount mounts on its own TempDir, so the mount is undone before the
 * folder is removed. Snapshot and ReadAll turn a folder tree or a stream into strings that tests
 * can compare.
 */
#include "MvTestSupport.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace mvtest {

TempDir::TempDir()
{
    // mkdtemp replaces the XXXXXX in place, so afterwards pattern holds the created folder's name.
    std::string pattern = (fs::temp_directory_path() / "morvel-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    m_path = pattern;
}

TempDir::~TempDir()
{
    // The error_code overload keeps the destructor from throwing; removal errors are ignored.
    boost::system::error_code error;
    fs::remove_all(m_path, error);
}

void MustRun(const std::vector<std::string>& argv, const std::string& cwd)
{
    const CommandResult result = Run(argv, cwd);
    // ASSERT_EQ returns only from MustRun, not from the calling test, so the caller goes on after
    // a failure unless it checks for a fatal failure.
    ASSERT_EQ(result.exitCode, 0) << argv[0] << ": " << result.output;
}

void RunSevenZip(const std::vector<std::string>& args, const fs::path& cwd)
{
    std::vector<std::string> argv{"7z"};
    argv.insert(argv.end(), args.begin(), args.end());
    MustRun(argv, cwd.string());
}

CommandResult Run(const std::vector<std::string>& argv, const std::string& cwd)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeEnds[1], 1);
        ::dup2(pipeEnds[1], 2);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        // Exit codes 126 for a failed chdir and 127 for a failed exec follow the shell's
        // convention.
        if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) {
            ::_exit(126);
        }
        std::vector<char*> args;
        for (const std::string& arg : argv) {
            args.push_back(const_cast<char*>(arg.c_str()));
        }
        // execvp needs a null-terminated array and searches PATH for argv[0]. The pointers point
        // into argv, which stays alive until the exec.
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    // The parent closes its write end before reading; while any process holds that end open, read
    // never sees end of file.
    CommandResult result{-1, std::string()};
    std::array<char, 4096> buffer;
    ssize_t count;
    // All output is read before waitpid, so a child that fills the pipe is never left blocked
    // while the parent waits on it.
    while ((count = ::read(pipeEnds[0], buffer.data(), buffer.size())) > 0) {
        result.output.append(buffer.data(), static_cast<std::size_t>(count));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal gives -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

CommandResult RunPython(const std::string& program, const std::vector<std::string>& args, const std::string& cwd)
{
    std::vector<std::string> argv{"python3", "-c", program};
    argv.insert(argv.end(), args.begin(), args.end());
    return Run(argv, cwd);
}

void WriteFile(const fs::path& path, const std::string& content)
{
    // Missing parent folders are created, and an existing file is truncated.
    fs::create_directories(path.parent_path());
    std::ofstream out(path.string(), std::ios::binary | std::ios::trunc);
    out << content;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path.string(), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::map<std::string, std::string> Snapshot(const fs::path& root)
{
    std::map<std::string, std::string> entries;
    // A missing root gives an empty map, the same as an empty folder.
    if (!fs::is_directory(root)) {
        return entries;
    }
    for (fs::recursive_directory_iterator it(root), end; it != end; ++it) {
        const fs::path& path = it->path();
        // Lexically: fs::relative resolves links, which would file a link
        // under its target's name.
        const std::string relative = path.lexically_relative(root).generic_string();
        // symlink_status looks at the link itself, so a link to a folder is recorded as a link.
        const fs::file_status status = fs::symlink_status(path);
        if (fs::is_symlink(status)) {
            // For example, a link to ../x is recorded as "->../x".
            entries[relative] = "->" + fs::read_symlink(path).string();
        } else if (fs::is_directory(status)) {
            entries[relative] = "/";
        } else {
            entries[relative] = ReadFile(path);
        }
    }
    return entries;
}

CommandResult SevenZipExtract(const fs::path& archive, const fs::path& destination, const std::string& password)
{
    std::vector<std::string> argv{"7z", "x", "-y", "-o" + destination.string()};
    argv.push_back("-p" + password);
    argv.push_back(archive.string());
    // Runs in the current folder; -y answers yes to 7z's prompts.
    return Run(argv);
}

std::string TestBinaryDir()
{
    return MORVEL_TEST_BINARY_DIR;
}

TmpfsMount::TmpfsMount(const std::string& options)
{
    const CommandResult mounted =
        Run({"mount", "-t", "tmpfs", "-o", options, "tmpfs", m_folder.Path().string()});
    // A failed mount, for example without privileges, only leaves IsMounted false, and the folder
    // stays an ordinary temporary folder.
    m_mounted = mounted.exitCode == 0;
}

TmpfsMount::~TmpfsMount()
{
    if (m_mounted) {
        // This runs before m_folder's destructor, because members are destroyed after the
        // destructor body, so the folder is unmounted before it is removed.
        Run({"umount", m_folder.Path().string()});
    }
}

void TmpfsMount::Fill(const std::string& name) const
{
    // dd stops at the first short write, which on a full file system is ENOSPC.
    Run({"dd", "if=/dev/zero", "of=" + (Path() / name).string(), "bs=4096"});
}

std::string ReadAll(ISequentialInStream* stream, UInt32 chunk)
{
    std::string all;
    std::string buffer(chunk, '\0');
    for (;;) {
        UInt32 processed = 0;
        // EXPECT_EQ lets the loop go on after a failed read. processed stays 0 unless Read sets
        // it, which ends the loop.
        EXPECT_EQ(stream->Read(&buffer[0], chunk, &processed), S_OK);
        if (processed == 0) {
            return all;
        }
        // Only the processed bytes are appended; the same buffer is reused for every read.
        all.append(buffer, 0, processed);
    }
}

}  // namespace mvtest
