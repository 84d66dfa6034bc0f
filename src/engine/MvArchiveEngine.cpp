#include "MvArchiveEngine.h"

#include "MvArchiveFormat.h"
#include "MvComRef.h"
#include "MvExternalCodec.h"
#include "MvReaderDamage.h"
#include "mv_com_config.h"

namespace {
// By its absolute path, the one the build found: the loader's search (a run
// path on every binary, as Debian's checks refuse) is never asked, and
// nothing is taken from the working folder.
const char* const kLibraryPath = MV_SEVEN_ZIP_DIR "/7z.so";
const char* const kCodecModuleName = "Codecs/Rar.so";
// The library's ids of the RAR methods: RAR 1.5, 2, 2.9 (3 and 4) and 5.
const UInt64 kRarMethodIds[] = {0x40301, 0x40302, 0x40303, 0x40305};
}  // namespace

MvArchiveEngine& MvArchiveEngine::Instance()
{
    // Never destroyed: detached workers may still be inside the library while the
    // process's static objects go away, and the library is never unloaded anyway.
    // The initialisation of a local static is thread-safe, so a second caller
    // waits for the first construction.
    static MvArchiveEngine* const engine = new MvArchiveEngine();
    return *engine;
}

MvArchiveEngine::MvArchiveEngine()
{
    m_library = std::make_unique<MvArchiveLibrary>();
    m_library->Load(kLibraryPath);

    m_codecBridge = MvComRef<MvExternalCodec>(new MvExternalCodec());
    m_codecBridge->LoadModule(CodecModulePath(*m_library));
    m_library->SetCodecs(m_codecBridge.Get());
}

std::string MvArchiveEngine::CodecModulePath(const MvArchiveLibrary& library)
{
    std::string folder = library.Folder();
    if (folder.empty()) {
        folder = MV_SEVEN_ZIP_DIR;
    }
    if (folder.empty() || folder[0] != '/') {
        return std::string();
    }
    if (folder.back() != '/') {
        folder += '/';
    }
    return folder + kCodecModuleName;
}

HRESULT MvArchiveEngine::OpenWithFormat(IInStream* stream, const MvArchiveFormat* format,
                                        IArchiveOpenCallback* callback, IInArchive** out, MvOpenDamage* damage) const
{
    IInArchive* created = nullptr;
    const HRESULT creation = format->CreateInArchive(&created);
    auto reader = MvComRef<IInArchive>::Adopt(created);
    if (creation != S_OK || !reader) {
        return creation != S_OK ? creation : E_FAIL;
    }
    // Start position 0: data in front of the archive (self-extractors) is not searched.
    const UInt64 maxStart = 0;
    const HRESULT opened = reader->Open(stream, &maxStart, callback);
    const UInt64 size = MvStreamSize(stream);
    if (opened != S_OK) {
        // A reader that refuses an archive cut short may still say so.
        if (damage != nullptr) {
            *damage = MvReaderOpenDamage(reader.Get(), size);
        }
        return opened;
    }
    // The library opens some damaged archives and only flags the damage: a ZIP
    // cut short is read from its local headers, and the items cut off would
    // vanish from an extraction that reports success.
    if (MvReaderReportsDamage(reader.Get(), size)) {
        if (damage != nullptr) {
            *damage = MvReaderOpenDamage(reader.Get(), size);
        }
        reader->Close();
        return E_FAIL;
    }
    *out = reader.Detach();
    return S_OK;
}

bool MvArchiveEngine::HasCodecModule() const
{
    UInt32 methods = 0;
    return m_codecBridge->GetNumMethods(&methods) == S_OK && methods != 0;
}

bool MvArchiveEngine::HasRarDecoders() const
{
    return OffersRarDecoders(*m_codecBridge.Get());
}

bool MvArchiveEngine::OffersRarDecoders(const MvExternalCodec& codecs)
{
    for (const UInt64 id : kRarMethodIds) {
        if (!codecs.OffersDecoder(id)) {
            return false;
        }
    }
    return true;
}

IOutArchive* MvArchiveEngine::CreateSevenZipOutArchive() const
{
    return m_library->CreateOutArchive(CLSID_CFormat7z);
}

IOutArchive* MvArchiveEngine::CreateZipOutArchive() const
{
    return m_library->CreateOutArchive(CLSID_CFormatZip);
}
