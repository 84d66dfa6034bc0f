#include "MvSevenZipUpdate.h"

#include <utility>

#include "engine/MvArchiveEngine.h"
#include "engine/MvHandlerSettings.h"
#include "engine/MvPropVariant.h"

MvSevenZipUpdate::MvSevenZipUpdate(std::string destination, Int32 itemCount, MvArchiveUpdateAction* action)
    : MvArchiveUpdate(std::move(destination), itemCount, action)
{
    m_handler = MvComRef<IOutArchive>::Adopt(MvArchiveEngine::Instance().CreateSevenZipOutArchive());
}

void MvSevenZipUpdate::ApplyProperties()
{
    MvPropVariant level;
    level.SetUInt32(5);
    MvApplyHandlerSettings(m_handler.Get(), {{L"x", level}});
}
