// The process-wide way to the archive library: loads it once, keeps its format
// registry, attaches the codec bridge and opens archives. Read-only after
// construction, so every thread may use it without a lock.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "MvArchiveLibrary.h"
#include "MvComRef.h"
#include "MvInterfaces.h"

class MvArchiveFormat;
class MvExternalCodec;
struct MvOpenDamage;

class MvArchiveEngine {
public:
    static MvArchiveEngine& Instance();

    const MvArchiveFormat* FindFormatForFile(const wchar_t* path) const;
    const MvArchiveFormat* FindFormatForFile(const std::string& path) const;
    // Both hand the caller a reference to the opened reader; OpenArchive also
    // names the format it chose from the file name.
    HRESULT OpenArchive(const wchar_t* path, IArchiveOpenCallback* callback,
                        const MvArchiveFormat** format, IInArchive** reader) const;
    // The path as the file system's bytes, whatever they are; archiveSize, when
    // given, receives the file's size (kMvUnknownSize when it cannot be read).
    HRESULT OpenArchive(const std::string& path, IArchiveOpenCallback* callback, const MvArchiveFormat** format,
                        IInArchive** reader, UInt64* archiveSize = nullptr) const;
    // damage, when given, receives what the reader told of an archive it
    // could not open whole.
    HRESULT OpenWithFormat(IInStream* stream, const MvArchiveFormat* format, IArchiveOpenCallback* callback,
                           IInArchive** out, MvOpenDamage* damage = nullptr) const;
    IOutArchive* CreateSevenZipOutArchive() const;
    IOutArchive* CreateZipOutArchive() const;

    const MvArchiveLibrary& FirstLibrary() const { return *m_firstLibrary; }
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

    MvArchiveLibrary* m_firstLibrary = nullptr;
    // The library keeps the bridge for the rest of the process without
    // counting it; the engine is never destroyed, so this reference is the
    // one that keeps it alive.
    MvComRef<MvExternalCodec> m_codecBridge;
    std::vector<std::unique_ptr<MvArchiveLibrary>> m_libraries;
};
