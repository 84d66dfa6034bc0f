#include "MvNestedOpener.h"

#include <string>
#include <vector>

#include "engine/MvArchiveEngine.h"
#include "engine/MvArchiveFormat.h"
#include "engine/MvMemoryInStream.h"
#include "engine/MvPrefixedInStream.h"
#include "engine/MvPropVariant.h"
#include "engine/MvReaderDamage.h"
#include "MvGzipInStream.h"
#include "MvItemPipe.h"
#include "MvNestedInArchive.h"
#include "MvReadAheadInStream.h"

namespace {

// The decoded bytes shown to the content tests: a tar's signature stands at
// 257, and the formats' tests read at most a few headers.
constexpr std::size_t kProbedBytes = 64u << 10;
// Wrappers inside wrappers followed at most; more is no real archive.
constexpr std::size_t kMostLayers = 4;

template <class Interface>
MvComRef<Interface> Query(IUnknown* object, const GUID& iid)
{
    void* answer = nullptr;
    if (object->QueryInterface(iid, &answer) != S_OK) {
        return MvComRef<Interface>();
    }
    return MvComRef<Interface>::Adopt(static_cast<Interface*>(answer));
}

}  // namespace

HRESULT MvNestedOpener::Open(const MvArchiveFormat* format, IInArchive* reader, IInStream* file, UInt64 fileSize,
                             IArchiveOpenCallback* callback, Found& found)
{
    std::vector<MvNestedInArchive::Layer> layers;
    layers.push_back({MvComRef<IInArchive>(reader), fileSize});
    const MvArchiveFormat* current = format;
    // What the current wrapper was opened on.
    MvComRef<IInStream> packed(file);
    UInt32 index = 0;
    while (layers.size() <= kMostLayers && WrappedItem(*current, layers.back().reader.Get(), index)) {
        IInArchive* wrapper = layers.back().reader.Get();
        if (current->IsStreamWrapper()) {
            // A decoded stream: the archive inside is read front to back.
            Decoded decoded;
            const HRESULT opened = OpenDecoded(*current, wrapper, index, packed.Get(), callback, decoded);
            if (opened == E_ABORT) {
                return opened;
            }
            if (opened != S_OK) {
                break;
            }
            found.format = decoded.format;
            found.reader = MvComRef<IInArchive>(new MvNestedInArchive(
                std::move(layers), decoded.reader.Get(), decoded.source.Get(), decoded.decoder.Get(), file, fileSize));
            return S_OK;
        }
        // A part of the file (an RPM's payload): any archive opens on it.
        const MvComRef<ISequentialInStream> stream = HandedOutStream(wrapper, index);
        const auto seekable = stream ? Query<IInStream>(stream.Get(), IID_IInStream) : MvComRef<IInStream>();
        if (!seekable) {
            break;
        }
        Found next;
        const HRESULT opened = OpenSeekable(seekable.Get(), callback, next);
        if (opened == E_ABORT) {
            return opened;
        }
        if (opened != S_OK) {
            break;
        }
        layers.push_back({std::move(next.reader), MvStreamSize(seekable.Get())});
        current = next.format;
        packed = MvComRef<IInStream>(seekable.Get());
    }
    if (layers.size() == 1) {
        return S_FALSE;
    }
    // The last wrapper found holds no archive: its item is what comes out.
    MvComRef<IInArchive> last = std::move(layers.back().reader);
    layers.pop_back();
    found.format = current;
    found.reader =
        MvComRef<IInArchive>(new MvNestedInArchive(std::move(layers), last.Get(), nullptr, nullptr, file, fileSize));
    return S_OK;
}

bool MvNestedOpener::WrappedItem(const MvArchiveFormat& format, IInArchive* reader, UInt32& index)
{
    UInt32 count = 0;
    if (reader->GetNumberOfItems(&count) != S_OK) {
        return false;
    }
    MvPropVariant main;
    if (reader->GetArchiveProperty(kpidMainSubfile, &main) == S_OK && main.vt == VT_UI4 && main.ulVal < count) {
        index = main.ulVal;
        return true;
    }
    index = 0;
    return count == 1 && format.IsStreamWrapper();
}

MvComRef<ISequentialInStream> MvNestedOpener::HandedOutStream(IInArchive* reader, UInt32 index)
{
    const auto getStream = Query<IInArchiveGetStream>(reader, IID_IInArchiveGetStream);
    ISequentialInStream* stream = nullptr;
    if (!getStream || getStream->GetStream(index, &stream) != S_OK) {
        return MvComRef<ISequentialInStream>();
    }
    return MvComRef<ISequentialInStream>::Adopt(stream);
}

HRESULT MvNestedOpener::OpenSeekable(IInStream* stream, IArchiveOpenCallback* callback, Found& found)
{
    for (const auto& format : MvArchiveEngine::Instance().Library().Formats()) {
        // Only a compressed payload, as RPMs have: a disk image's main item
        // (a VHD's disk, say) is what its user asks for, not the file system
        // on it.
        if (!format->IsStreamWrapper() || !format->MatchSignature(stream)) {
            continue;
        }
        IInArchive* created = nullptr;
        const HRESULT opened = MvArchiveEngine::Instance().OpenWithFormat(stream, format.get(), callback, &created);
        if (opened == E_ABORT) {
            return opened;
        }
        if (opened == S_OK) {
            found.format = format.get();
            found.reader = MvComRef<IInArchive>::Adopt(created);
            return S_OK;
        }
    }
    return S_FALSE;
}

HRESULT MvNestedOpener::OpenDecodedSeekable(ISequentialInStream* stream, const MvArchiveFormat* format,
                                            IArchiveOpenCallback* callback, Decoded& decoded)
{
    const auto seekable = Query<IInStream>(stream, IID_IInStream);
    if (!seekable || seekable->Seek(0, kMvSeekSet, nullptr) != S_OK) {
        return S_FALSE;
    }
    IInArchive* created = nullptr;
    const HRESULT opened = MvArchiveEngine::Instance().OpenWithFormat(seekable.Get(), format, callback, &created);
    if (opened != S_OK) {
        return opened == E_ABORT ? opened : S_FALSE;
    }
    decoded.format = format;
    decoded.reader = MvComRef<IInArchive>::Adopt(created);
    decoded.source = MvComRef<ISequentialInStream>(stream);
    return S_OK;
}

MvComRef<MvDecodedStream> MvNestedOpener::Decode(const MvArchiveFormat& format, IInArchive* wrapper, UInt32 index,
                                                 IInStream* packed)
{
    if (format.Name() == L"gzip") {
        if (auto gzip = MvGzipInStream::Open(packed)) {
            // Inflating on a thread of its own while the items are written
            // out; on this one when no thread can be had.
            auto ahead = MvReadAheadInStream::Start(gzip.Get());
            return ahead ? MvComRef<MvDecodedStream>(ahead.Get()) : MvComRef<MvDecodedStream>(gzip.Get());
        }
    }
    // The reader's extraction feeds the stream. Most compressed formats'
    // readers hand out no stream of their own, and xz's keeps a whole block
    // of decoded data for seeking in it, which for the usual one-block file
    // is the whole tarball; its extraction also decodes blocks on every core.
    return MvComRef<MvDecodedStream>(MvItemPipe::Start(wrapper, index).Get());
}

HRESULT MvNestedOpener::OpenDecoded(const MvArchiveFormat& format, IInArchive* wrapper, UInt32 index,
                                    IInStream* packed, IArchiveOpenCallback* callback, Decoded& decoded)
{
    decoded.decoder = Decode(format, wrapper, index, packed);
    if (!decoded.decoder) {
        return S_FALSE;
    }
    const MvComRef<ISequentialInStream> stream(decoded.decoder.Get());
    HRESULT read = S_OK;
    const std::string prefix = MvPrefixedInStream::ReadPrefix(stream.Get(), kProbedBytes, read);
    if (read != S_OK) {
        // Damage right at the start: the wrapper's own extraction tells it.
        return S_FALSE;
    }
    const MvComRef<MvMemoryInStream> probe(new MvMemoryInStream(prefix));
    for (const auto& format : MvArchiveEngine::Instance().Library().Formats()) {
        // A compressed file inside a compressed file is left as it is: it
        // is what the user gets from the outer one.
        if (format->IsStreamWrapper() || !format->MatchSignature(probe.Get())) {
            continue;
        }
        IInArchive* created = nullptr;
        if (format->CreateInArchive(&created) != S_OK || created == nullptr) {
            continue;
        }
        const auto reader = MvComRef<IInArchive>::Adopt(created);
        const auto sequential = Query<IArchiveOpenSeq>(reader.Get(), IID_IArchiveOpenSeq);
        if (!sequential) {
            // A reader that seeks (cpio) gets the decoded data as a file:
            // seeking back decodes again, which such archives seldom need.
            return OpenDecodedSeekable(stream.Get(), format.get(), callback, decoded);
        }
        // The stream can be read only once: the first reader that takes it
        // decides.
        const MvComRef<ISequentialInStream> replay(new MvPrefixedInStream(prefix, stream.Get()));
        if (sequential->OpenSeq(replay.Get()) != S_OK) {
            return S_FALSE;
        }
        decoded.format = format.get();
        decoded.reader = MvComRef<IInArchive>(reader.Get());
        decoded.source = MvComRef<ISequentialInStream>(replay.Get());
        return S_OK;
    }
    return S_FALSE;
}
