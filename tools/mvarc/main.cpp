// mvarc: drives the archive core without any window, for benchmarks and
// end-to-end checks. Prints nothing on success; otherwise the result code.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "MvCommandLineDelegate.h"
#include "archive/MvArchive.h"
#include "archive/MvArchiveExtractAction.h"
#include "archive/MvArchiveOpenAction.h"
#include "engine/MvUtf8.h"

namespace {

constexpr int kUsageExit = 2;

int Usage()
{
    std::fprintf(stderr,
                 "usage: mvarc extract [--password PW] ARCHIVE DEST\n");
    return kUsageExit;
}

int Finish(HRESULT result)
{
    if (result == S_OK) {
        return 0;
    }
    std::printf("%08X\n", static_cast<unsigned>(result));
    return 1;
}

// Holds the first reference to a callback object for the length of one run.
template <class Object>
struct Reference {
    explicit Reference(Object* created) : object(created) { object->AddRef(); }
    ~Reference() { object->Release(); }
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;
    Object* object;
};

HRESULT Extract(const std::string& archivePath, const std::string& destination, bool hasPassword,
                const std::string& password)
{
    MvCommandLineDelegate delegate(hasPassword, mvutf8::ToWide(password));
    std::unique_ptr<MvArchive> archive;
    {
        Reference<MvArchiveOpenAction> open(new MvArchiveOpenAction(mvutf8::ToWide(archivePath), &delegate));
        const HRESULT opened = open.object->Run();
        archive.reset(open.object->GetArchive());
        if (opened != S_OK) {
            return opened;
        }
    }
    boost::system::error_code error;
    boost::filesystem::create_directories(destination, error);
    if (!boost::filesystem::is_directory(destination, error)) {
        return E_FAIL;
    }
    Reference<MvArchiveExtractAction> extract(
        new MvArchiveExtractAction(archive.get(), mvutf8::ToWide(destination), &delegate));
    return extract.object->Run();
}

int RunExtract(const std::vector<std::string>& args)
{
    bool hasPassword = false;
    std::string password;
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--password" && i + 1 < args.size()) {
            hasPassword = true;
            password = args[++i];
        } else {
            positional.push_back(args[i]);
        }
    }
    if (positional.size() != 2) {
        return Usage();
    }
    return Finish(Extract(positional[0], positional[1], hasPassword, password));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        return Usage();
    }
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (std::strcmp(argv[1], "extract") == 0) {
        return RunExtract(args);
    }
    return Usage();
}
