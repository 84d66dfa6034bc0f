#include "MvZipUpdate.h"

#include <utility>

#include "engine/MvArchiveEngine.h"

namespace {
// The handler's time precision that writes the Unix extended time field.
constexpr UInt32 kUnixTimePrecision = 1;
// At level 1 the Deflate encoder's match finder stops at its first candidate,
// as zip -1 does: the library's default of more cycles costs about half as
// much time again on text for a few percent of size, which is not what the
// fastest level is chosen for.
constexpr int kFastestLevel = 1;
constexpr UInt32 kFastestMatchCycles = 1;
// Below this mean size of a file, threads cost more than they save at the
// fastest levels (measured: a tree of 5,000 files of 0.1-2.5 KiB takes about
// a third more time on two threads than on one).
constexpr UInt64 kThreadedMeanFileSize = 64u << 10;
}  // namespace

MvZipUpdate::MvZipUpdate(std::string destination, Int32 itemCount, MvArchiveUpdateAction* action)
    : MvArchiveUpdate(std::move(destination), itemCount, action)
{
    m_handler = MvComRef<IOutArchive>::Adopt(MvArchiveEngine::Instance().CreateZipOutArchive());
}

UInt32 MvZipUpdate::ThreadsFor(UInt64 files, UInt64 bytes, int level, UInt32 cores)
{
    if (level <= kFastestLevel && (files == 0 || bytes / files < kThreadedMeanFileSize)) {
        return 1;
    }
    return cores == 0 ? 1 : cores;
}

HRESULT MvZipUpdate::ApplyProperties()
{
    Properties properties(4);
    properties[0].first = L"x";
    properties[0].second.SetUInt32(static_cast<UInt32>(m_options.level));
    properties[1].first = L"cu";
    properties[1].second.SetBool(true);
    properties[2].first = L"tp";
    properties[2].second.SetUInt32(kUnixTimePrecision);
    properties[3].first = L"mt";
    properties[3].second.SetUInt32(ThreadsFor(m_files, m_bytes, m_options.level, ThreadCount()));
    if (m_options.level == kFastestLevel) {
        properties.emplace_back(L"mc", MvPropVariant());
        properties.back().second.SetUInt32(kFastestMatchCycles);
    }
    if (!m_options.password.empty()) {
        properties.emplace_back(L"em", MvPropVariant());
        properties.back().second.SetString(m_options.zipCipher == MvZipCipher::ZipCrypto ? L"ZipCrypto" : L"AES256");
    }
    return SetHandlerProperties(m_handler.Get(), properties);
}
