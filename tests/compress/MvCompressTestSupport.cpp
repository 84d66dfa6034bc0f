/*
 * Helpers for the compression tests. They write source files with fixed times, record the
 * collection's duplicate questions and the progress percentages, and run the ZIP or 7z update over
 * a collection. To check the result, they read archives back through the `7z` command and Python's
 * zipfile. A global test environment sets the process time zone to UTC before any test runs, so
 * times printed by those readers can be compared with fixed strings.
 */
#include "MvCompressTestSupport.h"

#include <cstdlib>
#include <sstream>
#include <sys/stat.h>
#include <sys/time.h>

#include <gtest/gtest.h>

#include "compress/MvSevenZipUpdate.h"
#include "compress/MvZipUpdate.h"
#include "compress/MvArchiveUpdateAction.h"
#include "engine/MvUtf8.h"

namespace mvcompresstest {

namespace {

// The readers print local times; with UTC everywhere the expected values are fixed.
class UtcEnvironment : public ::testing::Environment {
public:
    // googletest calls this once before the first test. `tzset` makes the local-time functions
    // re-read `TZ`, and the overwrite flag of 1 replaces any zone the shell had set.
    void SetUp() override
    {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
};
// Registering happens during static initialisation through this initializer, so the environment
// exists before `RUN_ALL_TESTS`; googletest takes ownership of the pointer.
const auto* const kUtc = ::testing::AddGlobalTestEnvironment(new UtcEnvironment);

}  // namespace

void SetTimes(const fs::path& path, std::time_t seconds)
{
    struct timeval times[2] = {{seconds, 0}, {seconds, 0}};
    // `lutimes` sets the times of a link itself rather than its target. The first entry is the
    // access time, the second the modification time. A failed assertion returns only from this
    // function, not from the calling test.
    ASSERT_EQ(0, ::lutimes(path.c_str(), times)) << path;
}

void WriteSource(const fs::path& path, const std::string& content, std::time_t seconds)
{
    mvtest::WriteFile(path, content);
    // The times are set after the write, since writing the content would otherwise move the
    // modification time to now.
    SetTimes(path, seconds);
}

MvDuplicateAnswer RecordingDuplicates::AskDuplicate(const std::string& newPath, const MvFileItem& existingItem,
                                                    const std::string& archiveName)
{
    // The existing item's source path and stored name are captured along with the new path and
    // name, so tests can check both sides of the collision.
    questions.push_back({newPath, existingItem.Path(), existingItem.ArchiveName(), archiveName});
    return m_answer;
}

HRESULT RecordingProgress::SetProgress(double percent)
{
    percents.push_back(percent);
    // A refuseAt of 0 never refuses. With refuseAt 3, calls one and two answer S_OK and the third
    // and every later call answer E_ABORT; each percentage is recorded first either way.
    if (m_refuseAt > 0 && static_cast<int>(percents.size()) >= m_refuseAt) {
        return E_ABORT;
    }
    return S_OK;
}

HRESULT CompressWith(const std::string& format, const MvFileItemCollection& collection,
                     const fs::path& destination, MvArchiveUpdateActionDelegate* ui)
{
    auto* callback = new MvArchiveUpdateAction(&collection, ui);
    // The action is held by one reference for the whole run and released afterwards, so the run
    // may add and drop references of its own without freeing it early.
    callback->AddRef();
    const HRESULT result = CompressThrough(format, collection, destination, callback);
    callback->Release();
    return result;
}

HRESULT CompressThrough(const std::string& format, const MvFileItemCollection& collection,
                        const fs::path& destination, MvArchiveUpdateAction* callback)
{
    // Only the exact string "zip" selects the ZIP writer; any other format string goes to the 7z
    // writer.
    if (format == "zip") {
        MvZipUpdate update(destination.string(), collection.GetCount(), callback);
        return update.Run();
    }
    MvSevenZipUpdate update(destination.string(), collection.GetCount(), callback);
    return update.Run();
}

std::map<std::string, std::map<std::string, std::string>> SevenZipList(const fs::path& archive)
{
    const mvtest::CommandResult listed = mvtest::Run({"7z", "l", "-slt", "-ba", archive.string()});
    EXPECT_EQ(0, listed.exitCode) << listed.output;
    std::map<std::string, std::map<std::string, std::string>> items;
    std::istringstream lines(listed.output);
    std::string line;
    std::string current;
    // In the technical listing each item starts with a "Path = " line. Properties after it belong
    // to that path, and lines before the first path are dropped because `current` is still empty.
    while (std::getline(lines, line)) {
        const std::size_t equals = line.find(" = ");
        if (equals == std::string::npos) {
            continue;
        }
        const std::string key = line.substr(0, equals);
        const std::string value = line.substr(equals + 3);
        if (key == "Path") {
            current = value;
            // This creates the entry even if no property line follows.
            items[current];
        } else if (!current.empty()) {
            items[current][key] = value;
        }
    }
    // The plain listing's attribute column says "D" for a folder in every
    // format; the technical listing has no folder line for 7z archives.
    const mvtest::CommandResult plain = mvtest::Run({"7z", "l", "-ba", archive.string()});
    std::istringstream rows(plain.output);
    constexpr std::size_t kAttrColumn = 20;
    constexpr std::size_t kNameColumn = 53;
    while (std::getline(rows, line)) {
        // Only rows long enough to reach the name column, and whose name is already a listed path,
        // get an "Attr" value: the five characters starting at the attribute column.
        if (line.size() > kNameColumn && items.count(line.substr(kNameColumn)) != 0) {
            items[line.substr(kNameColumn)]["Attr"] = line.substr(kAttrColumn, 5);
        }
    }
    return items;
}

bool SevenZipTestPasses(const fs::path& archive)
{
    const mvtest::CommandResult tested = mvtest::Run({"7z", "t", archive.string()});
    // Both a zero exit code and the success text are required.
    return tested.exitCode == 0 && tested.output.find("Everything is Ok") != std::string::npos;
}

std::map<std::string, std::string> PythonZipEntries(const fs::path& archive)
{
    // "surrogateescape" writes name bytes that are not UTF-8 back out unchanged instead of
    // failing. Flag bit 0x800 is the ZIP general-purpose bit that marks a UTF-8 name.
    static const char* const kProgram = R"PY(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    for i in z.infolist():
        t = "%04d-%02d-%02d %02d:%02d:%02d" % i.date_time
        sys.stdout.buffer.write(("%s|%d|%d|%d|%s\n" % (i.filename, 1 if i.flag_bits & 0x800 else 0,
            1 if i.is_dir() else 0, i.file_size, t)).encode("utf-8", "surrogateescape"))
)PY";
    const mvtest::CommandResult read = mvtest::RunPython(kProgram, {archive.string()});
    EXPECT_EQ(0, read.exitCode) << read.output;
    std::map<std::string, std::string> entries;
    std::istringstream lines(read.output);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t bar = line.find('|');
        if (bar != std::string::npos) {
            // The key is the text before the first bar. A later entry with the same name replaces
            // an earlier one.
            entries[line.substr(0, bar)] = line.substr(bar + 1);
        }
    }
    return entries;
}

std::vector<std::string> FolderNames(const fs::path& folder)
{
    std::vector<std::string> names;
    for (fs::directory_iterator it(folder), end; it != end; ++it) {
        names.push_back(it->path().filename().string());
    }
    // Directory iteration order is unspecified, so the names are sorted to make comparisons
    // repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace mvcompresstest
