#include "desktop/MvPreferences.h"

#include <cstdint>
#include <cstdlib>

#include <wx/fileconf.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/strconv.h>
#include <wx/utils.h>

#include "desktop/MvDesktop.h"
#include "engine/MvUtf8.h"

namespace {

const char kExtractRevealKey[] = "ExtractRevealFinder";
const char kCompressRevealKey[] = "CompressRevealFinder";
const char kTrashAfterExtractKey[] = "TrashAfterExtract";
const char kDefaultFormatKey[] = "DefaultFormat";
// The default folder for new archives; the key keeps the name it has always had.
const char kDefaultArchiveFolderKey[] = "ExtractRoot";
const char kCompressLevelKey[] = "CompressLevel";
constexpr int kDefaultLevel = 5;
const char kNameEncodingKey[] = "NameEncoding";

// $XDG_CONFIG_HOME/morvel; the XDG rules ignore a relative XDG_CONFIG_HOME.
wxString StoreFolder()
{
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (configHome != nullptr && configHome[0] == '/') {
        return wxString(mvutf8::ToWide(configHome)) + "/morvel";
    }
    return wxGetHomeDir() + "/.config/morvel";
}

wxString StoreFile()
{
    return StoreFolder() + "/morvel.conf";
}

std::unique_ptr<wxFileConfig> OpenStore()
{
    auto store = std::make_unique<wxFileConfig>(wxEmptyString, wxEmptyString, StoreFile(), wxEmptyString,
                                                wxCONFIG_USE_LOCAL_FILE, wxConvUTF8);
    // A folder name may well contain "$": values are kept exactly as written.
    store->SetExpandEnvVars(false);
    return store;
}

bool ReadFlag(const wxFileConfig& store, const char* key)
{
    bool value = true;
    store.Read(key, &value, true);
    return value;
}

MvCompressFormat ReadFormat(const wxFileConfig& store)
{
    long stored = 0;
    if (!store.Read(kDefaultFormatKey, &stored)) {
        return MvCompressFormat::Zip;
    }
    const auto low = static_cast<std::uint32_t>(static_cast<unsigned long>(stored));
    switch (static_cast<MvCompressFormat>(low)) {
    case MvCompressFormat::SevenZip:
        return MvCompressFormat::SevenZip;
    case MvCompressFormat::TarGz:
        return MvCompressFormat::TarGz;
    case MvCompressFormat::TarXz:
        return MvCompressFormat::TarXz;
    case MvCompressFormat::Zip:
        break;
    }
    return MvCompressFormat::Zip;
}

int ReadLevel(const wxFileConfig& store)
{
    long stored = kDefaultLevel;
    if (!store.Read(kCompressLevelKey, &stored) || !MvPreferences::IsOfferedLevel(static_cast<int>(stored)) ||
        stored != static_cast<int>(stored)) {
        return kDefaultLevel;
    }
    return static_cast<int>(stored);
}

// An empty value names no folder, so it gets the default like a missing one.
// A folder whose name is not UTF-8 is stored with the archive library's byte
// escape (U+EF80..U+EFFF), which gives its bytes back; valid names are plain
// UTF-8 as earlier versions wrote them.
std::string ReadDefaultArchiveFolder(const wxFileConfig& store)
{
    wxString stored;
    if (store.Read(kDefaultArchiveFolderKey, &stored) && !stored.empty()) {
        return mvutf8::FromWideKeepingBytes(stored.ToStdWstring());
    }
    return GetDocumentsDir();
}

} // namespace

MvPreferences& MvPreferences::Instance()
{
    // The language guarantees that exactly one thread constructs a local
    // static while any others wait for it.
    static MvPreferences preferences;
    return preferences;
}

std::unique_ptr<MvPreferences> MvPreferences::LoadFreshForTesting()
{
    return std::unique_ptr<MvPreferences>(new MvPreferences());
}

MvPreferences::MvPreferences()
{
    Load();
}

void MvPreferences::Load()
{
    // A damaged or unreadable file reads as defaults, without a log window.
    wxLogNull quiet;
    const std::unique_ptr<wxFileConfig> store = OpenStore();
    m_extractReveal = ReadFlag(*store, kExtractRevealKey);
    m_compressReveal = ReadFlag(*store, kCompressRevealKey);
    // Absent means off: moving the user's file away is never a default.
    m_trashAfterExtract = store->ReadBool(kTrashAfterExtractKey, false);
    m_defaultFormat = ReadFormat(*store);
    m_defaultArchiveFolder = ReadDefaultArchiveFolder(*store);
    m_compressLevel = ReadLevel(*store);
    wxString nameEncoding;
    if (store->Read(kNameEncodingKey, &nameEncoding)) {
        m_nameEncoding = nameEncoding.utf8_string();
    }
}

bool MvPreferences::GetExtractRevealFinder() const
{
    return m_extractReveal;
}

bool MvPreferences::GetCompressRevealFinder() const
{
    return m_compressReveal;
}

bool MvPreferences::GetTrashAfterExtract() const
{
    return m_trashAfterExtract;
}

MvCompressFormat MvPreferences::GetDefaultFormat() const
{
    return m_defaultFormat;
}

std::string MvPreferences::GetDefaultArchiveFolder() const
{
    return m_defaultArchiveFolder;
}

std::string MvPreferences::GetNameEncoding() const
{
    return m_nameEncoding;
}

void MvPreferences::SetNameEncoding(const std::string& charset)
{
    m_nameEncoding = charset;
}

void MvPreferences::SetExtractRevealFinder(bool reveal)
{
    m_extractReveal = reveal;
}

void MvPreferences::SetCompressRevealFinder(bool reveal)
{
    m_compressReveal = reveal;
}

void MvPreferences::SetTrashAfterExtract(bool trash)
{
    m_trashAfterExtract = trash;
}

void MvPreferences::SetDefaultFormat(MvCompressFormat format)
{
    m_defaultFormat = format;
}

void MvPreferences::SetDefaultArchiveFolder(const std::string& path)
{
    m_defaultArchiveFolder = path;
}

int MvPreferences::GetCompressLevel() const
{
    return m_compressLevel;
}

void MvPreferences::SetCompressLevel(int level)
{
    if (IsOfferedLevel(level)) {
        m_compressLevel = level;
    }
}

bool MvPreferences::IsOfferedLevel(int level)
{
    return level == 0 || level == 1 || level == 3 || level == 5 || level == 7 || level == 9;
}

void MvPreferences::Save()
{
    // A store that cannot be written is not reported, and never in a log window.
    wxLogNull quiet;
    const int ownerOnly = wxPOSIX_USER_READ | wxPOSIX_USER_WRITE | wxPOSIX_USER_EXECUTE;
    wxFileName::Mkdir(StoreFolder(), ownerOnly, wxPATH_MKDIR_FULL);
    const std::unique_ptr<wxFileConfig> store = OpenStore();
    store->Write(kExtractRevealKey, m_extractReveal);
    store->Write(kCompressRevealKey, m_compressReveal);
    store->Write(kTrashAfterExtractKey, m_trashAfterExtract);
    store->Write(kDefaultFormatKey, static_cast<long>(static_cast<int>(m_defaultFormat)));
    store->Write(kDefaultArchiveFolderKey, wxString(mvutf8::ToWideKeepingBytes(m_defaultArchiveFolder)));
    store->Write(kCompressLevelKey, static_cast<long>(m_compressLevel));
    store->Write(kNameEncodingKey, wxString::FromUTF8(m_nameEncoding));
    store->Flush();
}
