/*
 * Turns a count of seconds into the progress wording, with a step that grows with the time: 5
 * seconds up to 55, 10 seconds up to 3590, whole minutes beyond, each rounded up by RoundUpTo.
 */
#include "MvTimeLeftText.h"

#include <cmath>

namespace {

long long RoundUpTo(double seconds, long long step)
{
    const auto whole = static_cast<long long>(std::ceil(seconds));
    return ((whole + step - 1) / step) * step;
}

}  // namespace

std::string MvTimeLeftText::Wording(double seconds)
{
    // Zero, negative and NaN seconds (NaN fails every comparison) all read as one second, so they
    // show 剩余约 5 秒.
    if (!(seconds > 0.0)) {
        seconds = 1.0;
    }
    if (seconds <= 55.0) {
        return "剩余约 " + std::to_string(RoundUpTo(seconds, 5)) + " 秒";
    }
    if (seconds <= 3590.0) {
        // For example, 62.3 seconds: ceil gives 63, rounded up to 70, so 1 分 10 秒.
        const long long rounded = RoundUpTo(seconds, 10);
        const long long minutes = rounded / 60;
        const long long rest = rounded % 60;
        std::string text = "剩余约 " + std::to_string(minutes) + " 分";
        if (rest != 0) {
            text += " " + std::to_string(rest) + " 秒";
        }
        return text;
    }
    const long long rounded = RoundUpTo(seconds, 60);
    const long long hours = rounded / 3600;
    const long long minutes = (rounded % 3600) / 60;
    std::string text = "剩余约 " + std::to_string(hours) + " 小时";
    if (minutes != 0) {
        text += " " + std::to_string(minutes) + " 分";
    }
    return text;
}
