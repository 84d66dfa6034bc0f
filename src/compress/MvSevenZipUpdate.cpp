/*
 * Creates the 7z writer through the engine. Before writing, it passes the writer the level, the
 * thread count and, only when there is a password and encryptNames is set, header encryption.
 */
#include "MvSevenZipUpdate.h"

#include <utility>

#include "engine/MvArchiveEngine.h"

MvSevenZipUpdate::MvSevenZipUpdate(std::string destination, Int32 itemCount, MvArchiveUpdateAction* action)
    : MvArchiveUpdate(std::move(destination), itemCount, action)
{
    m_handler = MvComRef<IOutArchive>::Adopt(MvArchiveEngine::Instance().CreateSevenZipOutArchive());
}

HRESULT MvSevenZipUpdate::ApplyProperties()
{
    Properties properties(3);
    properties[0].first = L"x";
    properties[0].second.SetUInt32(static_cast<UInt32>(m_options.level));
    properties[1].first = L"mt";
    properties[1].second.SetUInt32(ThreadCount());
    // Without a password there is nothing to encrypt the names with.
    properties[2].first = L"he";
    properties[2].second.SetBool(true);
    // "he" is the last entry, so pop_back removes exactly it.
    if (m_options.password.empty() || !m_options.encryptNames) {
        properties.pop_back();
    }
    return SetHandlerProperties(m_handler.Get(), properties);
}
