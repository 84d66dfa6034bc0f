// Shared helpers for the test suites: temporary folders, running the independent
// tools (7z, python3, tar) that make and check archives, and tree comparison.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "engine/MvInterfaces.h"

namespace mvtest {

namespace fs = boost::filesystem;

// A fresh folder below the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& Path() const { return m_path; }
    fs::path operator/(const std::string& name) const { return m_path / name; }

private:
    fs::path m_path;
};

// A small RAM file system mounted on a fresh folder for the scope, to make the
// system's own errors (a full disk, a read-only file system) where running as
// root would get past permission bits. options as for mount -o.
class TmpfsMount {
public:
    explicit TmpfsMount(const std::string& options);
    ~TmpfsMount();
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool IsMounted() const { return m_mounted; }
    const fs::path& Path() const { return m_folder.Path(); }
    fs::path operator/(const std::string& name) const { return Path() / name; }
    // Fills the remaining space with one file of that name.
    void Fill(const std::string& name) const;

private:
    TempDir m_folder;
    bool m_mounted = false;
};

struct CommandResult {
    int exitCode;
    std::string output;  // stdout and stderr together
};

// Runs argv[0] with the arguments, no shell involved; cwd may be empty.
CommandResult Run(const std::vector<std::string>& argv, const std::string& cwd = std::string());
// The same for a step that must succeed (making a fixture): fails the test
// with the command's output unless it exits 0.
void MustRun(const std::vector<std::string>& argv, const std::string& cwd = std::string());
// The 7z command with arguments, in cwd, as MustRun: how every suite builds
// its archives with 7z (`a …`).
void RunSevenZip(const std::vector<std::string>& args, const fs::path& cwd);

// Runs a Python program given as text with python3 -c, arguments after it.
CommandResult RunPython(const std::string& program, const std::vector<std::string>& args = {},
                        const std::string& cwd = std::string());

void WriteFile(const fs::path& path, const std::string& content);
std::string ReadFile(const fs::path& path);
// Everything stream gives until a read gives nothing, in reads of chunk bytes;
// every read must succeed.
std::string ReadAll(ISequentialInStream* stream, UInt32 chunk);

// Relative path -> content ("/" for folders) of every entry below root; symbolic
// links are listed as "->target" and never followed.
std::map<std::string, std::string> Snapshot(const fs::path& root);

// Extracts archive with the independent 7z command into destination.
CommandResult SevenZipExtract(const fs::path& archive, const fs::path& destination,
                              const std::string& password = std::string());

// The folder of the tests' own helper binaries (codec modules, fake libraries).
std::string TestBinaryDir();

}  // namespace mvtest
