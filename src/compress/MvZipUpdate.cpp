#include "MvZipUpdate.h"

#include <utility>

#include "engine/MvArchiveEngine.h"

namespace {
// The handler's time precision that writes the Unix extended time field.
constexpr UInt32 kUnixTimePrecision = 1;
}  // namespace

MvZipUpdate::MvZipUpdate(std::string destination, Int32 itemCount, MvArchiveUpdateAction* action)
    : MvArchiveUpdate(std::move(destination), itemCount, action)
{
    m_handler = MvComRef<IOutArchive>::Adopt(MvArchiveEngine::Instance().CreateZipOutArchive());
}

HRESULT MvZipUpdate::ApplyProperties()
{
    Properties properties(5);
    properties[0].first = L"x";
    properties[0].second.SetUInt32(static_cast<UInt32>(m_options.level));
    properties[1].first = L"cu";
    properties[1].second.SetBool(true);
    properties[2].first = L"tp";
    properties[2].second.SetUInt32(kUnixTimePrecision);
    properties[3].first = L"mt";
    properties[3].second.SetUInt32(ThreadCount());
    properties[4].first = L"em";
    properties[4].second.SetString(m_options.zipCipher == MvZipCipher::ZipCrypto ? L"ZipCrypto" : L"AES256");
    if (m_options.password.empty()) {
        properties.pop_back();
    }
    return SetHandlerProperties(m_handler.Get(), properties);
}
