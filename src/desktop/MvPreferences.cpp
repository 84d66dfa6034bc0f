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
const char kDefaultFormatKey[] = "DefaultFormat";
// The default folder for new archives; the key keeps the name it has always had.
const char kDefaultArchiveFolderKey[] = "ExtractRoot";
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
    return low == 1 ? MvCompressFormat::SevenZip : MvCompressFormat::Zip;
}

// An empty value names no folder, so it gets the default like a missing one.
std::string ReadDefaultArchiveFolder(const wxFileConfig& store)
{
    wxString stored;
    if (store.Read(kDefaultArchiveFolderKey, &stored) && !stored.empty()) {
        return mvutf8::FromWide(stored.ToStdWstring());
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
    m_defaultFormat = ReadFormat(*store);
    m_defaultArchiveFolder = ReadDefaultArchiveFolder(*store);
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

void MvPreferences::SetDefaultFormat(MvCompressFormat format)
{
    m_defaultFormat = format;
}

void MvPreferences::SetDefaultArchiveFolder(const std::string& utf8Path)
{
    m_defaultArchiveFolder = utf8Path;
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
    store->Write(kDefaultFormatKey, static_cast<long>(static_cast<int>(m_defaultFormat)));
    store->Write(kDefaultArchiveFolderKey, wxString(mvutf8::ToWide(m_defaultArchiveFolder)));
    store->Write(kNameEncodingKey, wxString::FromUTF8(m_nameEncoding));
    store->Flush();
}
