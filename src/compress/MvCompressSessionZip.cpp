/*
 * Creates the library's ZIP writer for the session; ApplyProperties later gives it two settings,
 * level 5 under "x" and the utf8Names switch under "cu", both in a single MvApplyHandlerSettings
 * call.
 */
#include "MvCompressSessionZip.h"

#include "engine/MvArchiveEngine.h"
#include "engine/MvHandlerSettings.h"
#include "engine/MvPropVariant.h"

MvCompressSessionZip::MvCompressSessionZip(const wchar_t* destination, Int32 itemCount,
                                           MvUpdateCallback* updateCallback)
    : MvCompressSession(destination, itemCount, updateCallback)
{
    m_handler = MvComRef<IOutArchive>::Adopt(MvArchiveEngine::Instance().CreateZipOutArchive());
}

void MvCompressSessionZip::ApplyProperties()
{
    MvPropVariant level;
    level.SetUInt32(5);
    // No other property is set, so everything else stays at the library's default.
    MvPropVariant utf8Names;
    utf8Names.SetBool(true);
    // Two calls, level first: the handler takes each switch on its own.
    MvApplyHandlerSettings(m_handler.Get(), {{L"x", level}, {L"cu", utf8Names}});
}
