// The formats Morvel writes. The values are the ones the preferences store
// and the create window's format choice lists, in that order: new formats go
// at the end so that a stored value keeps its meaning.
#pragma once

enum class MvCompressFormat : int {
    Zip = 0,
    SevenZip = 1,
    // The library's tar writer streamed into its gzip or xz writer.
    TarGz = 2,
    TarXz = 3,
};
