#include "MvZipUpdate.h"

#include <utility>

#include "engine/MvArchiveEngine.h"
#include "engine/MvHandlerSettings.h"
#include "engine/MvPropVariant.h"

MvZipUpdate::MvZipUpdate(std::string destination, Int32 itemCount, MvArchiveUpdateAction* action)
    : MvArchiveUpdate(std::move(destination), itemCount, action)
{
    m_handler = MvComRef<IOutArchive>::Adopt(MvArchiveEngine::Instance().CreateZipOutArchive());
}

void MvZipUpdate::ApplyProperties()
{
    MvPropVariant level;
    level.SetUInt32(5);
    MvPropVariant utf8Names;
    utf8Names.SetBool(true);
    // Two calls, level first: the handler takes each switch on its own.
    MvApplyHandlerSettings(m_handler.Get(), {{L"x", level}, {L"cu", utf8Names}});
}
