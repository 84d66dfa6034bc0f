// The four user preferences, kept in a per-user configuration file in the XDG
// layout. Read once on first use; written back only by Save.
#pragma once

#include <memory>
#include <string>

class MvPreferences {
public:
    // Constructed on first use, from any thread, exactly once.
    static MvPreferences& Instance();

    bool GetExtractRevealFinder() const;
    bool GetCompressRevealFinder() const;
    int GetDefaultFormat() const;          // 0 ZIP, 1 7z
    std::string GetExtractRoot() const;    // UTF-8

    void SetExtractRevealFinder(bool reveal);
    void SetCompressRevealFinder(bool reveal);
    void SetDefaultFormat(int format);
    void SetExtractRoot(const std::string& utf8Path);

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
    int m_defaultFormat = 0;
    std::string m_extractRoot;
};
