/*
 * Two GUIDs are equal when all 16 of their bytes match.
 */
#include "MvComTypes.h"

#include <cstring>

bool MvIsEqualGuid(const GUID& a, const GUID& b)
{
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}
