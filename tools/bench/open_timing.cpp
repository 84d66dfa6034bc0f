// Times opening one archive through the archive core, format detection included:
//   mv_open_timing ARCHIVE [COUNT]
// opens ARCHIVE COUNT times (default 200) and prints "<microseconds per open> <format>".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "archive/MvArchive.h"
#include "archive/MvArchiveOpenAction.h"
#include "engine/MvArchiveEngine.h"
#include "engine/MvArchiveFormat.h"
#include "engine/MvComRef.h"
#include "engine/MvUtf8.h"

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: mv_open_timing ARCHIVE [COUNT]\n");
        return 2;
    }
    const int count = argc == 3 ? std::atoi(argv[2]) : 200;
    const std::string path = argv[1];
    MvArchiveEngine::Instance();  // the library's loading is not what is timed
    std::wstring format;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        MvComRef<MvArchiveOpenAction> action(new MvArchiveOpenAction(path, nullptr));
        const HRESULT result = action->Run();
        std::unique_ptr<MvArchive> archive(action->GetArchive());
        if (result != S_OK) {
            std::fprintf(stderr, "%s: cannot open (%08X)\n", argv[1], static_cast<unsigned>(result));
            return 1;
        }
        format = archive->Format()->Name();
    }
    const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("%.0f %s\n", elapsed.count() / count, mvutf8::FromWide(format).c_str());
    return 0;
}
