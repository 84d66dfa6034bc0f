/*
 * Parses a volume size: the text is trimmed and lowercased, then read as whole digits, an optional
 * fraction after '.' or ',', and a unit that Factor turns into a multiplier. The whole part is
 * multiplied exactly in 64 bits with overflow checks, while the fraction's share is computed in
 * long double and rounded. A number without a unit counts in plainUnit.
 */
#include "MvVolumeSize.h"

#include <cctype>
#include <limits>

namespace {

constexpr std::uint64_t kKibi = 1024;

std::string Lower(std::string text)
{
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

std::string Trimmed(const std::string& text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && std::isspace(static_cast<unsigned char>(text[first]))) {
        ++first;
    }
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) {
        --last;
    }
    return text.substr(first, last - first);
}

// The unit's factor; 0 for an unknown unit.
std::uint64_t Factor(const std::string& unit, std::uint64_t plainUnit)
{
    if (unit.empty()) {
        return plainUnit;
    }
    if (unit == "b") {
        return 1;
    }
    // Each prefix multiplies by another 1024: k gives 1024, m 1024^2, g 1024^3, t 1024^4.
    static const char kPrefixes[] = "kmgt";
    std::uint64_t factor = 1;
    for (const char* prefix = kPrefixes; *prefix != '\0'; ++prefix) {
        factor *= kKibi;
        const std::string letter(1, *prefix);
        if (unit == letter || unit == letter + "b" || unit == letter + "ib") {
            return factor;
        }
    }
    return 0;
}

}  // namespace

std::optional<std::uint64_t> MvVolumeSize::Parse(const std::string& text, std::uint64_t plainUnit)
{
    const std::string trimmed = Lower(Trimmed(text));
    std::size_t at = 0;
    std::uint64_t whole = 0;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    while (at < trimmed.size() && std::isdigit(static_cast<unsigned char>(trimmed[at]))) {
        const std::uint64_t digit = static_cast<std::uint64_t>(trimmed[at] - '0');
        // Checked before multiplying: whole * 10 + digit passes 2^64 - 1 exactly when whole > (max
        // - digit) / 10.
        if (whole > (kMax - digit) / 10) {
            return std::nullopt;
        }
        whole = whole * 10 + digit;
        ++at;
    }
    const std::size_t wholeDigits = at;
    // The fraction as digits over a power of ten; more than twelve digits add
    // nothing to a byte count.
    std::uint64_t fraction = 0;
    std::uint64_t scale = 1;
    if (at < trimmed.size() && (trimmed[at] == '.' || trimmed[at] == ',')) {
        ++at;
        while (at < trimmed.size() && std::isdigit(static_cast<unsigned char>(trimmed[at]))) {
            if (scale < 1000000000000ULL) {
                fraction = fraction * 10 + static_cast<std::uint64_t>(trimmed[at] - '0');
                scale *= 10;
            }
            ++at;
        }
    }
    // Rejects text with no digits, such as "", "." or "-5"; ".5" and "5." still pass.
    if (wholeDigits == 0 && scale == 1) {
        return std::nullopt;
    }
    // Spaces before the unit are allowed, as in "700 mb"; any other leftover, such as a second
    // number, is an unknown unit.
    const std::uint64_t factor = Factor(Trimmed(trimmed.substr(at)), plainUnit);
    if (factor == 0 || (whole != 0 && whole > kMax / factor)) {
        return std::nullopt;
    }
    // fraction times factor can pass 2^64 (10^12 times 2^40), so the fraction's
    // bytes are reckoned in long double and rounded to the nearest byte.
    const long double part = static_cast<long double>(fraction) * static_cast<long double>(factor) /
                             static_cast<long double>(scale);
    // "1.5 gb" gives whole 1, fraction 5, scale 10 and factor 2^30, so extra is 536870912 and the
    // result 1610612736.
    const std::uint64_t extra = static_cast<std::uint64_t>(part + 0.5L);
    const std::uint64_t bytes = whole * factor;
    // Refuses a sum past 2^64 - 1 and a size of zero, such as "0" or "0.0001 b", which rounds to
    // nothing.
    if (extra > kMax - bytes || bytes + extra == 0) {
        return std::nullopt;
    }
    return bytes + extra;
}
