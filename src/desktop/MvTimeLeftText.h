// The time a run still needs, in the words the progress windows show
// ("剩余约 1 分 20 秒"), UTF-8. Rounded up and coarser the longer it is, so
// that the figure does not flicker at every update and never promises less
// than it will take.
#pragma once

#include <string>

class MvTimeLeftText {
public:
    static std::string Wording(double seconds);
};
