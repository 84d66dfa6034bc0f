// The user preferences, kept in a per-user configuration file in the XDG
// layout. Read once on first use; written back only by Save.
#pragma once

#include <memory>
#include <string>

#include "compress/MvCompressFormat.h"

class MvPreferences {
public:
    // Constructed on first use, from any thread, exactly once.
    static MvPreferences& Instance();

    bool GetExtractRevealFinder() const;
    bool GetCompressRevealFinder() const;
    // Whether a successful extraction moves the archive (every volume of a
    // set) to the desktop's trash. Off unless the user turns it on.
    bool GetTrashAfterExtract() const;
    MvCompressFormat GetDefaultFormat() const;
    // Where new archives are proposed (the file system's bytes), stored
    // under the key "ExtractRoot" that earlier versions wrote.
    std::string GetDefaultArchiveFolder() const;
    // The compression level of new archives: 0, 1, 3, 5, 7 or 9.
    int GetCompressLevel() const;
    // The character set that archive names not in UTF-8 are read in, as
    // iconv names it; empty (the default) for a guess per archive, with the
    // question when it is unsure.
    std::string GetNameEncoding() const;

    void SetExtractRevealFinder(bool reveal);
    void SetCompressRevealFinder(bool reveal);
    void SetTrashAfterExtract(bool trash);
    void SetDefaultFormat(MvCompressFormat format);
    void SetDefaultArchiveFolder(const std::string& path);
    // A level that is not one of the six keeps the one before.
    void SetCompressLevel(int level);
    // Whether level is one the compress window offers.
    static bool IsOfferedLevel(int level);
    void SetNameEncoding(const std::string& charset);

    // Writes every key and flushes the store to disk at once.
    void Save();

    // A new object read from the store as it is now, apart from the process's
    // one: what the next start of the application would see. For tests.
    static std::unique_ptr<MvPreferences> LoadFreshForTesting();

    MvPreferences(const MvPreferences&) = delete;
    MvPreferences& operator=(const MvPreferences&) = delete;

private:
    MvPreferences();
    void Load();

    bool m_extractReveal = false;
    bool m_compressReveal = false;
    bool m_trashAfterExtract = false;
    MvCompressFormat m_defaultFormat = MvCompressFormat::Zip;
    std::string m_defaultArchiveFolder;
    int m_compressLevel = 5;
    std::string m_nameEncoding;
};
