// The open callback handed to the library: every question goes to the delegate.
// It also hands the library the sibling volumes of a multi-volume set, from the
// archive's own folder only, and remembers which volumes were asked for and
// missing. Handed any volume of a set, it opens the set from its first volume.
// One action serves one attempt; the caller of GetArchive takes the archive over.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

#include "engine/MvIUnknownImpl.h"
#include "engine/MvInterfaces.h"
#include "engine/MvReaderDamage.h"
#include "MvArchiveOpenActionDelegate.h"
#include "MvNameEncoding.h"

class MvArchive;

class MvArchiveOpenAction : public IArchiveOpenCallback,
                            public IArchiveOpenVolumeCallback,
                            public IArchiveOpenSetSubArchiveName,
                            public ICryptoGetTextPassword,
                            public ICryptoGetTextPassword2,
                            public MvIUnknownImpl<MvArchiveOpenAction> {
public:
    MvArchiveOpenAction(const std::wstring& path, MvArchiveOpenActionDelegate* delegate);
    // The path as the file system's bytes, whatever they are.
    MvArchiveOpenAction(std::string path, MvArchiveOpenActionDelegate* delegate);

    // How names that are not UTF-8 are decided; the guess unless set before Run.
    void SetNameEncoding(const MvNameEncoding& nameEncoding) { m_nameEncoding = nameEncoding; }
    const MvNameEncoding& NameEncoding() const { return m_nameEncoding; }
    HRESULT Run();
    MvArchive* GetArchive() const { return m_archive; }
    // Instead of Run: opens another reader of first (whose ReopenPath is
    // set) with its format, for another thread; the caller takes it over.
    HRESULT OpenAnotherReader(const MvArchive& first, std::unique_ptr<MvArchive>& out);

    // The file of a volume set that the opening needed and did not find (a
    // file name, no folder): one missing before a volume that exists; else the
    // last one asked for, but only when the set is known to be incomplete
    // (setCutShort: its items ended early; or a reader found the archive's end
    // missing, or named that volume as missing), for the library also asks for
    // the volume after the last one just to learn that the set has ended. Not
    // that one either when the last volume present is shorter than the first
    // of a set whose volumes share one size: the set ends there. Empty when
    // none is missing.
    std::string MissingVolume(bool setCutShort = false) const;
    // A volume of the set shorter than the others before the last one (a file
    // name, no folder): cut short by a download or a copy that stopped. Only
    // for sets whose volumes share one size ("x.7z.001", "x.part1.rar"), at
    // least three of them present, and none missing before one that exists.
    // Asked only once the set failed: it explains the failure, never makes one.
    std::string CutVolume() const;
    // What a reader told of the archive while opening it.
    void NoteOpenDamage(const MvOpenDamage& damage);
    // Starts the volume list of one attempt to open the set with a format.
    void BeginAttempt();
    // The file-system paths of the volumes handed to the library in this
    // attempt, the first volume first.
    const std::vector<std::string>& VolumePaths() const { return m_volumePaths; }

    MV_IUNKNOWN_FORWARDERS(MvArchiveOpenAction)

    HRESULT SetTotal(const UInt64* files, const UInt64* bytes) override;
    HRESULT SetCompleted(const UInt64* files, const UInt64* bytes) override;
    HRESULT GetProperty(PROPID propID, PROPVARIANT* value) override;
    HRESULT GetStream(const wchar_t* name, IInStream** inStream) override;
    HRESULT SetSubArchiveName(const wchar_t* name) override;
    HRESULT CryptoGetTextPassword(BSTR* password) override;
    HRESULT CryptoGetTextPassword2(Int32* passwordIsDefined, BSTR* password) override;

private:
    struct PresentVolume {
        std::string name;
        off_t size;
    };
    // The volumes present from the first on, in order, for sets whose volumes
    // share one size but the last ("x.7z.001", "x.part1.rar"); empty for
    // other files.
    std::vector<PresentVolume> PresentVolumes() const;
    // Sets m_folder and m_openName from m_path.
    void SplitPath();
    bool SiblingExists(const std::string& name) const;

    std::string m_path;
    MvArchive* m_archive = nullptr;
    MvArchiveOpenActionDelegate* m_delegate;
    // The archive's folder and the file name of the volume being opened, in
    // file-system form; set by Run.
    std::string m_folder;
    std::string m_openName;
    std::vector<std::string> m_volumePaths;
    std::vector<std::string> m_missingVolumes;
    bool m_cutShort = false;
    // The set's volumes as Run left them (PresentVolumes).
    std::vector<PresentVolume> m_presentVolumes;
    // The readers' error texts of this opening.
    std::string m_readerErrors;
    MvNameEncoding m_nameEncoding;
};
