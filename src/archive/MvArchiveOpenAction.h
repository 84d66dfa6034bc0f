// The open callback handed to the library: every question goes to the delegate.
// It also hands the library the sibling volumes of a multi-volume set, from the
// archive's own folder only, and records in Volumes() which volumes were asked
// for and missing and how long those handed out were. Handed any volume of a
// set, it opens the set from its first volume.
// One action serves one attempt; the caller of GetArchive takes the archive over.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/MvIUnknownImpl.h"
#include "engine/MvInterfaces.h"
#include "engine/MvReaderDamage.h"
#include "MvArchiveOpenActionDelegate.h"
#include "MvNameEncoding.h"
#include "MvVolumeDiagnosis.h"

class MvArchive;

class MvArchiveOpenAction : public IArchiveOpenCallback,
                            public IArchiveOpenVolumeCallback,
                            public IArchiveOpenSetSubArchiveName,
                            public ICryptoGetTextPassword,
                            public ICryptoGetTextPassword2,
                            public MvIUnknownImpl<MvArchiveOpenAction> {
public:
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

    // What the opening learnt of the set's volumes: which one is missing or
    // cut short.
    const MvVolumeDiagnosis& Volumes() const { return m_volumes; }
    // After Run failed: some format took the file for its own.
    bool Recognised() const { return m_recognised; }
    // What a reader told of the archive while opening it.
    void NoteOpenDamage(const MvOpenDamage& damage);
    // Starts the volume list of one attempt to open the set with a format.
    void BeginAttempt();
    // The file-system paths of the volumes handed to the library in this
    // attempt, the first volume first.
    const std::vector<std::string>& VolumePaths() const { return m_volumePaths; }
    // Every file this action handed out, over all attempts (a split set is
    // joined before any format is tried), each once, the first volume first:
    // the files the archive is made of.
    const std::vector<std::string>& FilesHandedOut() const { return m_filesHandedOut; }

    MV_IUNKNOWN_FORWARDERS(MvArchiveOpenAction)

    HRESULT SetTotal(const UInt64* files, const UInt64* bytes) override;
    HRESULT SetCompleted(const UInt64* files, const UInt64* bytes) override;
    HRESULT GetProperty(PROPID propID, PROPVARIANT* value) override;
    HRESULT GetStream(const wchar_t* name, IInStream** inStream) override;
    HRESULT SetSubArchiveName(const wchar_t* name) override;
    HRESULT CryptoGetTextPassword(BSTR* password) override;
    HRESULT CryptoGetTextPassword2(Int32* passwordIsDefined, BSTR* password) override;

private:
    void NoteHandedOut(const std::string& path);
    // Sets m_folder and m_openName from m_path.
    void SplitPath();
    bool SiblingExists(const std::string& name) const;
    // The library asked for name, which is not there.
    void NoteMissingVolume(const std::string& name);

    std::string m_path;
    MvArchive* m_archive = nullptr;
    MvArchiveOpenActionDelegate* m_delegate;
    // The archive's folder and the file name of the volume being opened, in
    // file-system form; set by Run.
    std::string m_folder;
    std::string m_openName;
    std::vector<std::string> m_volumePaths;
    std::vector<std::string> m_filesHandedOut;
    MvVolumeDiagnosis m_volumes;
    MvNameEncoding m_nameEncoding;
    bool m_recognised = false;
};
