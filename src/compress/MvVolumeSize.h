// The size of one volume of a split archive as people write it: "700 MB",
// "1.5 GB", "4g", "650m". Units are binary (k = 1024), with or without "B" or
// "iB", in any case; a plain number counts in the unit the caller names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class MvVolumeSize {
public:
    // Bytes, at least 1; empty for text that is no size (a negative number,
    // an unknown unit, more than 2^64 - 1 bytes, or zero).
    static std::optional<std::uint64_t> Parse(const std::string& text, std::uint64_t plainUnit);
};
