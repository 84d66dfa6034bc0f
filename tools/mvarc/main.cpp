// mvarc: drives the archive core without any window, for benchmarks and
// end-to-end checks. Prints nothing on success; otherwise one line with the
// result code (8 hex digits) and its reason, after a line on stderr saying
// what went wrong when the code alone cannot (E_FAIL says nothing).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/filesystem.hpp>

#include "MvCommandLineCompressDelegate.h"
#include "MvCommandLineExtractDelegate.h"
#include "archive/MvExtractSession.h"
#include "archive/MvNameEncoding.h"
#include "compress/MvCompressSession.h"
#include "compress/MvVolumeSize.h"
#include "engine/MvCharacterType.h"
#include "engine/MvResultCode.h"
#include "engine/MvUtf8.h"

namespace {

constexpr int kUsageExit = 2;

void PrintUsage(std::FILE* out)
{
    std::fprintf(out,
                 "usage: mvarc extract [--password PW] [--name-encoding auto|none|CHARSET] [--threads N] ARCHIVE DEST\n"
                 "       mvarc compress [--on-duplicate replace|skip|abort] [--level N] [--password PW]\n"
                 "                      [--encrypt-names] [--zip-cipher aes256|zipcrypto] [--volume-size SIZE]\n"
                 "                      zip|7z|tar.gz|tar.xz ARCHIVE PATH...\n"
                 "       mvarc --help | --version\n");
}

int Usage()
{
    PrintUsage(stderr);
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
        std::fprintf(stderr, "mvarc: damaged archive, or an unsupported variant of its format\n");
        break;
    case MvExtractSession::Verdict::FileNotFound:
        std::fprintf(stderr, "mvarc: no such file: %s\n", archivePath.c_str());
        break;
    case MvExtractSession::Verdict::NotAnArchive:
        std::fprintf(stderr, "mvarc: not an archive, or a format that is not supported\n");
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
    // The run goes on without them, so they are told whatever its verdict.
    for (const MvDeferredLinks::LeftOut& link : session.LeftOutLinks()) {
        std::fprintf(stderr, "mvarc: symbolic link not created, it leads outside the destination: %s -> %s\n",
                     link.path.c_str(), link.target.c_str());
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

// What the compress command was asked for besides the format and the paths.
struct CompressRequest {
    MvDuplicateAnswer duplicateAnswer = MvDuplicateAnswer::Skip;
    MvCompressOptions options;
};

HRESULT Compress(MvCompressFormat format, const std::string& archivePath, const std::vector<std::string>& paths,
                 const CompressRequest& request)
{
    MvCommandLineCompressDelegate delegate(request.duplicateAnswer);
    MvCompressSession session(ChosenPath(archivePath), format, &delegate);
    session.SetOptions(request.options);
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
    } else if (!session.FailureReason().empty()) {
        std::fprintf(stderr, "mvarc: %s\n", session.FailureReason().c_str());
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

bool ParseFormat(const std::string& text, MvCompressFormat& format)
{
    static const std::pair<const char*, MvCompressFormat> kFormats[] = {
        {"zip", MvCompressFormat::Zip},
        {"7z", MvCompressFormat::SevenZip},
        {"tar.gz", MvCompressFormat::TarGz},
        {"tar.xz", MvCompressFormat::TarXz},
    };
    for (const auto& [name, value] : kFormats) {
        if (text == name) {
            format = value;
            return true;
        }
    }
    return false;
}

// The levels the library's writers know.
bool ParseLevel(const std::string& text, int& level)
{
    if (text.size() != 1 || text.find_first_of("013579") != 0) {
        return false;
    }
    level = text[0] - '0';
    return true;
}

bool ParseZipCipher(const std::string& text, MvZipCipher& cipher)
{
    if (text == "aes256") {
        cipher = MvZipCipher::Aes256;
    } else if (text == "zipcrypto") {
        cipher = MvZipCipher::ZipCrypto;
    } else {
        return false;
    }
    return true;
}

// A positive byte count; a plain number counts bytes, and k, m and g (with or
// without "B") are binary units, as the window reads them.
bool ParseVolumeSize(const std::string& text, std::uint64_t& size)
{
    const std::optional<std::uint64_t> parsed = MvVolumeSize::Parse(text, 1);
    if (!parsed) {
        return false;
    }
    size = *parsed;
    return true;
}

// One option at args[next] (and its value after it); false for anything else.
bool ParseCompressOption(const std::vector<std::string>& args, std::size_t& next, CompressRequest& request)
{
    const std::string& name = args[next];
    if (name == "--encrypt-names") {
        request.options.encryptNames = true;
        ++next;
        return true;
    }
    if (next + 1 >= args.size()) {
        return false;
    }
    const std::string& value = args[next + 1];
    bool parsed = false;
    if (name == "--on-duplicate") {
        parsed = ParseDuplicateAnswer(value, request.duplicateAnswer);
    } else if (name == "--level") {
        parsed = ParseLevel(value, request.options.level);
    } else if (name == "--password") {
        request.options.password = value;
        parsed = !value.empty();
    } else if (name == "--zip-cipher") {
        parsed = ParseZipCipher(value, request.options.zipCipher);
    } else if (name == "--volume-size") {
        parsed = ParseVolumeSize(value, request.options.volumeSize);
    }
    next += 2;
    return parsed;
}

int RunCompress(const std::vector<std::string>& args)
{
    CompressRequest request;
    std::size_t next = 0;
    while (next < args.size() && args[next].compare(0, 2, "--") == 0) {
        if (!ParseCompressOption(args, next, request)) {
            return Usage();
        }
    }
    MvCompressFormat format = MvCompressFormat::Zip;
    if (args.size() < next + 3 || !ParseFormat(args[next], format)) {
        return Usage();
    }
    const std::vector<std::string> paths(args.begin() + static_cast<std::ptrdiff_t>(next + 2), args.end());
    return Finish(Compress(format, args[next + 1], paths, request));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        return Usage();
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        PrintUsage(stdout);
        return 0;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("mvarc %s\n", MORVEL_VERSION);
        return 0;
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
