// mvarc: drives the archive core without any window, for benchmarks and
// end-to-end checks. Prints nothing on success; otherwise one line with the
// result code (8 hex digits) and its reason, after a line on stderr saying
// what went wrong when the code alone cannot (E_FAIL says nothing).
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/filesystem.hpp>

#include "MvCommandLineCompressDelegate.h"
#include "MvCommandLineExtractDelegate.h"
#include "archive/MvExtractSession.h"
#include "archive/MvNameEncoding.h"
#include "compress/MvCompressSession.h"
#include "engine/MvCharacterType.h"
#include "engine/MvResultCode.h"
#include "engine/MvUtf8.h"

namespace {

constexpr int kUsageExit = 2;

int Usage()
{
    std::fprintf(stderr,
                 "usage: mvarc extract [--password PW] [--name-encoding auto|none|CHARSET] [--threads N] ARCHIVE DEST\n"
                 "       mvarc compress [--on-duplicate replace|skip|abort] zip|7z ARCHIVE PATH...\n");
    return kUsageExit;
}

int Finish(HRESULT result)
{
    if (result == S_OK) {
        return 0;
    }
    std::printf("%s %s\n", MvResultCode::Hex(result).c_str(), MvResultCode::EnglishReason(result).c_str());
    return 1;
}

// A password from the command line is handed out until the library rejects
// it; then, with nobody to ask, the session's question is refused. Names of
// an unsure character set are read in the guessed one, named on stderr.
HRESULT Extract(const std::string& archivePath, const std::string& destination, bool hasPassword,
                const std::string& password, const MvNameEncoding& nameEncoding, unsigned readers)
{
    MvCommandLineExtractDelegate delegate;
    MvExtractSession session(archivePath, &delegate);
    session.SetDestination(destination);
    session.SetNameEncoding(nameEncoding);
    session.SetReaderCount(readers);
    if (hasPassword) {
        session.GivePassword(password);
    }
    // Why a run failed, when the result code alone cannot say it.
    switch (session.Run()) {
    case MvExtractSession::Verdict::NotOpened:
        std::fprintf(stderr, session.PasswordWasGiven()
                                 ? "mvarc: not an archive of a known format, its headers are damaged, or the password "
                                   "is wrong\n"
                                 : "mvarc: not an archive of a known format, or its headers are damaged\n");
        break;
    case MvExtractSession::Verdict::DamagedItems:
        std::fprintf(stderr, session.PasswordWasGiven()
                                 ? "mvarc: items came out damaged; the password may be wrong\n"
                                 : "mvarc: items came out damaged (data or CRC errors)\n");
        break;
    case MvExtractSession::Verdict::WrongPassword:
        std::fprintf(stderr, "mvarc: wrong password\n");
        break;
    case MvExtractSession::Verdict::VolumeMissing:
        std::fprintf(stderr, "mvarc: missing volume: %s\n", session.MissingVolume().c_str());
        break;
    case MvExtractSession::Verdict::VolumeCutShort:
        std::fprintf(stderr, "mvarc: volume cut short: %s\n", session.CutVolume().c_str());
        break;
    case MvExtractSession::Verdict::NeedsRarCodecModule:
        std::fprintf(stderr, "mvarc: this RAR archive is encrypted; extracting it needs the RAR codec module\n");
        break;
    default:
        break;
    }
    return session.Result();
}

// A thread count: a positive decimal number.
bool ParseThreads(const std::string& text, unsigned& readers)
{
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    readers = static_cast<unsigned>(std::stoul(text));
    return readers != 0;
}

int RunExtract(const std::vector<std::string>& args)
{
    bool hasPassword = false;
    std::string password;
    MvNameEncoding nameEncoding;
    // 0: as many as the machine and the archive allow.
    unsigned readers = 0;
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--password" && i + 1 < args.size()) {
            hasPassword = true;
            password = args[++i];
        } else if (args[i] == "--name-encoding" && i + 1 < args.size()) {
            if (!MvNameEncoding::Parse(args[++i], nameEncoding)) {
                std::fprintf(stderr, "mvarc: unknown name encoding: %s\n", args[i].c_str());
                return Usage();
            }
        } else if (args[i] == "--threads" && i + 1 < args.size()) {
            if (!ParseThreads(args[++i], readers)) {
                std::fprintf(stderr, "mvarc: not a thread count: %s\n", args[i].c_str());
                return Usage();
            }
        } else {
            positional.push_back(args[i]);
        }
    }
    if (positional.size() != 2) {
        return Usage();
    }
    return Finish(Extract(positional[0], positional[1], hasPassword, password, nameEncoding, readers));
}

// A chosen path as the compression session takes it: absolute, with no
// trailing separator or "." component, so that a folder's own name is its last.
std::string ChosenPath(const std::string& argument)
{
    boost::filesystem::path path = boost::filesystem::absolute(argument).lexically_normal();
    while (path.has_parent_path() && (path.filename() == "." || path.filename().empty())) {
        path = path.parent_path();
    }
    return path.string();
}

HRESULT Compress(const std::string& format, const std::string& archivePath, const std::vector<std::string>& paths,
                 MvDuplicateAnswer duplicateAnswer)
{
    MvCommandLineCompressDelegate delegate(duplicateAnswer);
    MvCompressSession session(ChosenPath(archivePath),
                              format == "zip" ? MvCompressFormat::Zip : MvCompressFormat::SevenZip, &delegate);
    std::vector<MvCompressSession::Source> sources;
    for (const std::string& argument : paths) {
        const std::string path = ChosenPath(argument);
        boost::system::error_code error;
        sources.push_back({path, boost::filesystem::is_directory(path, error)});
    }
    session.SetSources(std::move(sources));
    session.Run();
    if (!session.FailedPath().empty()) {
        std::fprintf(stderr, "mvarc: %s: %s\n", session.FailedPath().c_str(), session.FailureReason().c_str());
    }
    return session.Result();
}

bool ParseDuplicateAnswer(const std::string& text, MvDuplicateAnswer& answer)
{
    if (text == "replace") {
        answer = MvDuplicateAnswer::Replace;
    } else if (text == "skip") {
        answer = MvDuplicateAnswer::Skip;
    } else if (text == "abort") {
        answer = MvDuplicateAnswer::Abort;
    } else {
        return false;
    }
    return true;
}

int RunCompress(const std::vector<std::string>& args)
{
    MvDuplicateAnswer duplicateAnswer = MvDuplicateAnswer::Skip;
    std::size_t next = 0;
    if (next + 1 < args.size() && args[next] == "--on-duplicate") {
        if (!ParseDuplicateAnswer(args[next + 1], duplicateAnswer)) {
            return Usage();
        }
        next += 2;
    }
    if (args.size() < next + 3 || (args[next] != "zip" && args[next] != "7z")) {
        return Usage();
    }
    const std::vector<std::string> paths(args.begin() + static_cast<std::ptrdiff_t>(next + 2), args.end());
    return Finish(Compress(args[next], args[next + 1], paths, duplicateAnswer));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        return Usage();
    }
    // The library converts names with the C library's multibyte functions.
    mvlocale::UseUtf8CharacterType({""});
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (std::strcmp(argv[1], "extract") == 0) {
        return RunExtract(args);
    }
    if (std::strcmp(argv[1], "compress") == 0) {
        return RunCompress(args);
    }
    return Usage();
}
