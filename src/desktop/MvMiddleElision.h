// Shortens a name to a number of columns by cutting its middle ("…"), keeping
// its start and its extension, which tell files apart better than their
// middles do. Columns as a terminal counts them: a Chinese, Japanese or
// Korean character takes two, as it takes about twice the room on screen.
// UTF-8 in and out.
#pragma once

#include <cstddef>
#include <string>

class MvMiddleElision {
public:
    static std::string Elide(const std::string& text, std::size_t columns);
    // The columns text takes.
    static std::size_t Width(const std::string& text);

    // Longest extension kept whole, in columns; a longer one is no extension.
    static constexpr std::size_t kLongestExtension = 10;
};
