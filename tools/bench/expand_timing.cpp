// Times the expansion of one folder into a compression item collection:
//   mv_expand_timing FOLDER
// prints "<items> <seconds>" for one AddDirectory over FOLDER.
#include <chrono>
#include <cstdio>

#include "compress/MvFileItemCollection.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mv_expand_timing FOLDER\n");
        return 2;
    }
    MvFileItemCollection collection(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const HRESULT result = collection.AddDirectory(argv[1]);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (result != S_OK) {
        std::fprintf(stderr, "%s: %s\n", collection.FailedPath().c_str(), collection.FailureReason().c_str());
        return 1;
    }
    std::printf("%d %.3f\n", collection.GetCount(), elapsed.count());
    return 0;
}
