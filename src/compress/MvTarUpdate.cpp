#include "MvTarUpdate.h"

#include <ctime>
#include <thread>
#include <utility>

#include "engine/MvArchiveEngine.h"
#include "MvFileItemCollection.h"
#include "MvPipeItemAction.h"
#include "MvStreamPipe.h"

namespace {
// Enough for the tar writer to run ahead of the compressor by a few blocks.
constexpr std::size_t kPipeCapacity = 4u << 20;
}  // namespace

MvTarUpdate::MvTarUpdate(std::string destination, Int32 itemCount, MvArchiveUpdateAction* action,
                         Compressor compressor)
    : MvArchiveUpdate(std::move(destination), itemCount, action), m_kind(compressor)
{
    const MvArchiveLibrary& library = MvArchiveEngine::Instance().Library();
    m_compressor = MvComRef<IOutArchive>::Adopt(
        library.CreateOutArchive(compressor == Compressor::Gzip ? CLSID_CFormatGZip : CLSID_CFormatXz));
    // Run fails without writing when either half is missing.
    if (m_compressor) {
        m_handler = MvComRef<IOutArchive>::Adopt(library.CreateOutArchive(CLSID_CFormatTar));
    }
}

HRESULT MvTarUpdate::ApplyProperties()
{
    Properties properties(2);
    properties[0].first = L"x";
    properties[0].second.SetUInt32(static_cast<UInt32>(m_options.level));
    properties[1].first = L"mt";
    properties[1].second.SetUInt32(ThreadCount());
    // The gzip writer is single-threaded and takes no thread count.
    if (m_kind == Compressor::Gzip) {
        properties.pop_back();
    }
    return SetHandlerProperties(m_compressor.Get(), properties);
}

HRESULT MvTarUpdate::WriteArchive(ISequentialOutStream* out)
{
    const MvComRef<MvStreamPipe> pipe(new MvStreamPipe(kPipeCapacity));
    const MvComRef<MvPipeItemAction> source(
        new MvPipeItemAction(pipe.Get(), MvFileItemCollection::ToFileTime(std::time(nullptr))));
    HRESULT compressed = E_FAIL;
    std::thread compressor([&] {
        compressed = m_compressor->UpdateItems(out, 1, source.Get());
        pipe->CloseReading(compressed);
    });
    const HRESULT archived = m_handler->UpdateItems(static_cast<ISequentialOutStream*>(pipe.Get()),
                                                    static_cast<UInt32>(m_itemCount), m_action.Get());
    pipe->CloseWriting(archived);
    compressor.join();
    // A failure of the compressor reaches the tar writer through the pipe, so
    // the tar writer's result names the first cause.
    return archived != S_OK ? archived : compressed;
}
