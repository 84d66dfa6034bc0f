// Writes 7z at level 5; everything else is the library's default.
#pragma once

#include "MvCompressSession.h"

class MvCompressSessionSevenZip : public MvCompressSession {
public:
    MvCompressSessionSevenZip(const wchar_t* destination, Int32 itemCount, MvUpdateCallback* updateCallback);

protected:
    void ApplyProperties() override;
};
