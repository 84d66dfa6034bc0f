// Helpers of the compression suites: source trees with fixed times, a collection
// owner that records the duplicate questions, a progress receiver that records
// or refuses, and the independent readers that check what was written.
#pragma once

#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "MvTestSupport.h"
#include "compress/MvFileItemCollection.h"
#include "compress/MvArchiveUpdateActionDelegate.h"

class MvArchiveUpdateAction;

namespace mvcompresstest {

namespace fs = boost::filesystem;

// 2021-03-04 05:06:08 UTC: even, so that the two-second DOS time of ZIP keeps it.
constexpr std::time_t kSourceTime = 1614834368;

// Writes content and sets both access and modification time to seconds.
void WriteSource(const fs::path& path, const std::string& content, std::time_t seconds = kSourceTime);
void SetTimes(const fs::path& path, std::time_t seconds);

// Answers every duplicate question with a fixed answer and remembers the questions.
class RecordingDuplicates : public MvFileItemCollection::DuplicateQuestion {
public:
    explicit RecordingDuplicates(MvDuplicateAnswer answer) : m_answer(answer) {}
    MvDuplicateAnswer AskDuplicate(const std::string& newPath, const MvFileItem& existingItem,
                                   const std::string& archiveName) override;

    struct Question {
        std::string newPath;
        std::string existingPath;
        std::string existingName;
        std::string archiveName;
    };
    std::vector<Question> questions;

private:
    MvDuplicateAnswer m_answer;
};

// Records every percentage; from the call numbered refuseAt (1-based) on it answers E_ABORT.
class RecordingProgress : public MvArchiveUpdateActionDelegate {
public:
    explicit RecordingProgress(int refuseAt = 0) : m_refuseAt(refuseAt) {}
    HRESULT SetProgress(double percent) override;
    std::vector<double> percents;

private:
    int m_refuseAt;
};

// Runs the library update of format ("zip" or "7z") over the collection into destination.
HRESULT CompressWith(const std::string& format, const MvFileItemCollection& collection,
                     const fs::path& destination, MvArchiveUpdateActionDelegate* ui);
// The same through an update action of the caller's, to look at it afterwards.
HRESULT CompressThrough(const std::string& format, const MvFileItemCollection& collection,
                        const fs::path& destination, MvArchiveUpdateAction* callback);

// Item path -> properties ("Size", "Modified", ...) as `7z l -slt` lists them, plus
// "Attr", the attribute column of `7z l` ("D...." for a folder).
std::map<std::string, std::map<std::string, std::string>> SevenZipList(const fs::path& archive);

// `7z t` on archive; true when it reports no error.
bool SevenZipTestPasses(const fs::path& archive);

// One line per ZIP entry read with Python's zipfile:
// name|utf8 flag (0/1)|is folder (0/1)|file size|date_time as Y-M-D h:m:s
std::map<std::string, std::string> PythonZipEntries(const fs::path& archive);

// Names of the files in folder (not recursive).
std::vector<std::string> FolderNames(const fs::path& folder);

}  // namespace mvcompresstest
