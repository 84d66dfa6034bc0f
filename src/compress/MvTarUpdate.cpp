#include "MvTarUpdate.h"

#include <ctime>
#include <thread>
#include <utility>
#include <vector>

#include "engine/MvArchiveEngine.h"
#include "MvFileItemCollection.h"
#include "MvGzipOutStream.h"
#include "MvPipeItemAction.h"
#include "MvStreamPipe.h"

namespace {
// Enough for the tar writer to run ahead of the compressor by a few blocks.
constexpr std::size_t kPipeCapacity = 4u << 20;
// What the compressor waits for in the pipe and zlib is handed at a time: a
// tar of small files comes as many writes of a few hundred bytes, and waking
// the compressor for each costs more than compressing them.
constexpr std::size_t kCopyChunk = 256u << 10;
}  // namespace

MvTarUpdate::MvTarUpdate(std::string destination, Int32 itemCount, MvArchiveUpdateAction* action,
                         Compressor compressor)
    : MvArchiveUpdate(std::move(destination), itemCount, action), m_kind(compressor)
{
    const MvArchiveLibrary& library = MvArchiveEngine::Instance().Library();
    if (compressor == Compressor::Xz) {
        m_compressor = MvComRef<IOutArchive>::Adopt(library.CreateOutArchive(CLSID_CFormatXz));
        // Run fails without writing when either half is missing.
        if (!m_compressor) {
            return;
        }
    }
    m_handler = MvComRef<IOutArchive>::Adopt(library.CreateOutArchive(CLSID_CFormatTar));
}

HRESULT MvTarUpdate::ApplyProperties()
{
    // zlib takes the level when the gzip stream is made.
    if (m_kind == Compressor::Gzip) {
        return S_OK;
    }
    Properties properties(2);
    properties[0].first = L"x";
    properties[0].second.SetUInt32(static_cast<UInt32>(m_options.level));
    properties[1].first = L"mt";
    properties[1].second.SetUInt32(ThreadCount());
    return SetHandlerProperties(m_compressor.Get(), properties);
}

HRESULT MvTarUpdate::WriteArchive(ISequentialOutStream* out)
{
    if (m_kind == Compressor::Gzip) {
        const MvComRef<MvGzipOutStream> gzip(new MvGzipOutStream(out, m_options.level));
        return WriteThroughPipe([&gzip](MvStreamPipe* pipe) { return Deflate(pipe, gzip.Get()); });
    }
    return WriteThroughPipe([this, out](MvStreamPipe* pipe) {
        const MvComRef<MvPipeItemAction> source(
            new MvPipeItemAction(pipe, MvFileItemCollection::ToFileTime(std::time(nullptr))));
        return m_compressor->UpdateItems(out, 1, source.Get());
    });
}

HRESULT MvTarUpdate::Deflate(MvStreamPipe* pipe, MvGzipOutStream* gzip)
{
    std::vector<unsigned char> buffer(kCopyChunk);
    for (;;) {
        UInt32 got = 0;
        const HRESULT read = pipe->Read(buffer.data(), static_cast<UInt32>(buffer.size()), &got);
        if (read != S_OK) {
            return read;
        }
        if (got == 0) {
            return gzip->Finish();
        }
        UInt32 written = 0;
        const HRESULT result = gzip->Write(buffer.data(), got, &written);
        if (result != S_OK) {
            return result;
        }
    }
}

HRESULT MvTarUpdate::WriteThroughPipe(const std::function<HRESULT(MvStreamPipe*)>& compress)
{
    const MvComRef<MvStreamPipe> pipe(new MvStreamPipe(kPipeCapacity, kCopyChunk));
    HRESULT compressed = E_FAIL;
    std::thread compressor([&] {
        compressed = compress(pipe.Get());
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
