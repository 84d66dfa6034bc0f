/*
 * Creates the library's 7z writer for the session; ApplyProperties later sets one property on it,
 * compression level 5, through MvApplyHandlerSettings.
 */
#include "MvCompressSessionSevenZip.h"

#include "engine/MvArchiveEngine.h"
#include "engine/MvHandlerSettings.h"
#include "engine/MvPropVariant.h"

MvCompressSessionSevenZip::MvCompressSessionSevenZip(const wchar_t* destination, Int32 itemCount,
                                                     MvUpdateCallback* updateCallback)
    : MvCompressSession(destination, itemCount, updateCallback)
{
    m_handler = MvComRef<IOutArchive>::Adopt(MvArchiveEngine::Instance().CreateSevenZipOutArchive());
}

void MvCompressSessionSevenZip::ApplyProperties()
{
    // Every other property keeps the library's default.
    MvPropVariant level;
    level.SetUInt32(5);
    MvApplyHandlerSettings(m_handler.Get(), {{L"x", level}});
}
