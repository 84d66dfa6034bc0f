// Writes ZIP at level 5 with names stored as UTF-8.
#pragma once

#include "MvCompressSession.h"

class MvCompressSessionZip : public MvCompressSession {
public:
    MvCompressSessionZip(const wchar_t* destination, Int32 itemCount, MvUpdateCallback* updateCallback);

protected:
    void ApplyProperties() override;
};
