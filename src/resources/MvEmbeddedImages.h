// The SVG text of every image compiled into the binary; the table is generated
// at configure time from the .svg files in this folder.
#pragma once

#include <cstddef>

struct MvEmbeddedImage {
    const char* name;
    const char* svg;
};

extern const MvEmbeddedImage kMvEmbeddedImages[];
extern const std::size_t kMvEmbeddedImageCount;
