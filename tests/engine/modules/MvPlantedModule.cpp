// A module that must never be loaded: as soon as the dynamic loader maps it,
// its constructor creates the file that MV_PLANTED_MARKER names.
#include <cstdio>
#include <cstdlib>

namespace {

__attribute__((constructor)) void LeaveMarker()
{
    const char* marker = std::getenv("MV_PLANTED_MARKER");
    if (marker == nullptr) {
        return;
    }
    if (std::FILE* file = std::fopen(marker, "w")) {
        std::fputs("loaded\n", file);
        std::fclose(file);
    }
}

} // namespace
