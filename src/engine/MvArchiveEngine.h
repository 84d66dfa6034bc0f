// The process-wide way to the archive library: loads it once, keeps its format
// registry, attaches the codec bridge and opens archives. Read-only after
// construction, so every thread may use it without a lock.
#pragma once

#include <memory>
#include <string>

#include "MvArchiveLibrary.h"
#include "MvComRef.h"
#include "MvInterfaces.h"

class MvArchiveFormat;
class MvExternalCodec;
struct MvOpenDamage;

class MvArchiveEngine {
public:
    static MvArchiveEngine& Instance();

    // Hands the caller a reference to the opened reader in out; damage, when
    // given, receives what the reader told of an archive it could not open
    // whole.
    HRESULT OpenWithFormat(IInStream* stream, const MvArchiveFormat* format, IArchiveOpenCallback* callback,
                           IInArchive** out, MvOpenDamage* damage = nullptr) const;
    IOutArchive* CreateSevenZipOutArchive() const;
    IOutArchive* CreateZipOutArchive() const;

    // The library and its format registry.
    const MvArchiveLibrary& Library() const { return *m_library; }
    // Whether a codec module beside the library adds methods (the RAR decoders).
    bool HasCodecModule() const;
    // Whether a loaded codec module offers every RAR decoder (RAR 1.5 to 5),
    // so that the library decodes RAR archives itself.
    bool HasRarDecoders() const;
    // The same question for any bridge (a test's, with its own modules).
    static bool OffersRarDecoders(const MvExternalCodec& codecs);

    // Where the codec module of library lies: Codecs/Rar.so in the folder the
    // library was loaded from, else in the one the build found it in. Always
    // absolute (empty when neither is known), so the working folder never
    // decides which code is run.
    static std::string CodecModulePath(const MvArchiveLibrary& library);

private:
    MvArchiveEngine();
    ~MvArchiveEngine() = delete;

    // Never unloaded: the engine is never destroyed.
    std::unique_ptr<MvArchiveLibrary> m_library;
    // The library keeps the bridge for the rest of the process without
    // counting it; the engine is never destroyed, so this reference is the
    // one that keeps it alive.
    MvComRef<MvExternalCodec> m_codecBridge;
};
