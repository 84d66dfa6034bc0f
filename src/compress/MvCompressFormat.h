// The formats Morvel writes. The values are the ones the preferences store
// and the create window's format choice lists, in that order.
#pragma once

enum class MvCompressFormat : int {
    Zip = 0,
    SevenZip = 1,
};
