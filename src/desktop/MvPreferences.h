// The four user preferences, kept in a per-user configuration file in the XDG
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
    // Where new archives are proposed (UTF-8), stored under the key
    // "ExtractRoot" that earlier versions wrote.
    std::string GetDefaultArchiveFolder() const;

    void SetExtractRevealFinder(bool reveal);
    void SetCompressRevealFinder(bool reveal);
    void SetTrashAfterExtract(bool trash);
    void SetDefaultFormat(MvCompressFormat format);
    void SetDefaultArchiveFolder(const std::string& utf8Path);

    // Writes all four keys and flushes the store to disk at once.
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
};
