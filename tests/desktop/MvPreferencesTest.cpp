// The preferences store: defaults, the readings of stored values, what Save
// keeps and what a restart without Save loses, where the file lives.
#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <wx/init.h>
#include <wx/log.h>

#include "MvTestSupport.h"
#include "desktop/MvDesktop.h"
#include "desktop/MvPreferences.h"

namespace {

namespace fs = mvtest::fs;

// wxFileConfig and the log machinery want the toolkit's base library set up.
class WxBaseEnvironment : public ::testing::Environment {
public:
    // Global environments are set up before any test and torn down after all, so the toolkit base
    // stays initialised for the whole run; resetting the pointer uninitialises it.
    void SetUp() override { m_initializer = std::make_unique<wxInitializer>(); }
    void TearDown() override { m_initializer.reset(); }

private:
    std::unique_ptr<wxInitializer> m_initializer;
};

// Registering from a namespace-scope initialiser makes the call happen before main; gtest takes
// ownership of the environment.
const ::testing::Environment* const kWxBase = ::testing::AddGlobalTestEnvironment(new WxBaseEnvironment);

// Collects whatever would reach the user as a log message or dialog.
class RecordingLog : public wxLog {
public:
    std::vector<wxString> messages;

protected:
    // Every formatted message reaches this override whatever its level, so the vector sees all of
    // them.
    void DoLogTextAtLevel(wxLogLevel, const wxString& text) override { messages.push_back(text); }
};

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    // A null value means unset. The old value is copied into a std::string because the pointer
    // from getenv may not survive the following setenv.
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        const char* old = std::getenv(name);
        m_hadValue = old != nullptr;
        if (m_hadValue) {
            m_oldValue = old;
        }
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv()
    {
        // Restores the exact earlier state: an unset variable is unset again rather than set to
        // empty.
        if (m_hadValue) {
            ::setenv(m_name.c_str(), m_oldValue.c_str(), 1);
        } else {
            ::unsetenv(m_name.c_str());
        }
    }
    // Copying is deleted so each saved value is put back only once.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::string m_oldValue;
    bool m_hadValue = false;
};

class MvPreferencesTest : public ::testing::Test {
protected:
    // Members are initialised in declaration order: m_configHome needs m_temp and m_env needs
    // m_configHome, so reordering the fields would break this. The config folder itself is not
    // created.
    MvPreferencesTest() : m_configHome(m_temp / "config"), m_env("XDG_CONFIG_HOME", m_configHome.c_str()) {}

    // The store lives at <XDG_CONFIG_HOME>/morvel/morvel.conf.
    fs::path StoreFile() const { return m_configHome / "morvel" / "morvel.conf"; }

    void WriteStore(const std::string& content) const
    {
        fs::create_directories(StoreFile().parent_path());
        mvtest::WriteFile(StoreFile(), content);
    }

    // Each call builds a new instance from disk, separate from the one Instance() returns, which
    // stands for a restart of the program.
    static std::unique_ptr<MvPreferences> Reload() { return MvPreferences::LoadFreshForTesting(); }

    static std::string DocumentsDir() { return GetDocumentsDir(); }

    mvtest::TempDir m_temp;
    fs::path m_configHome;
    ScopedEnv m_env;
};

TEST_F(MvPreferencesTest, FreshStoreHasDefaultsAndIsNotCreatedByReading)
{
    const auto preferences = Reload();
    EXPECT_TRUE(preferences->GetExtractRevealFinder());
    EXPECT_TRUE(preferences->GetCompressRevealFinder());
    EXPECT_EQ(preferences->GetDefaultFormat(), MvCompressFormat::Zip);
    EXPECT_EQ(preferences->GetDefaultArchiveFolder(), DocumentsDir());
    // Reading alone must not create even the config folder.
    EXPECT_FALSE(fs::exists(m_configHome));
}

// Worked values: 4294967296 is 2^32, whose low 32 bits are 0, giving 0; 4294967297 gives 1;
// -4294967295 in two's complement has low bits 1; 4294967299 gives 3. Values outside 0 to 3, such
// as 4 or -1, and non-numbers fall back to 0.
TEST_F(MvPreferencesTest, DefaultFormatReadsOnlyTheFourFormatsFromTheLow32Bits)
{
    const struct {
        const char* stored;
        int expected;
    } cases[] = {
        {"0", 0},          {"1", 1},           {"2", 2},     {"3", 3},  {"4", 0}, {"-1", 0}, {"4294967296", 0},
        {"4294967297", 1}, {"-4294967295", 1}, {"4294967299", 3}, {"seven", 0}, {"", 0},
    };
    for (const auto& c : cases) {
        WriteStore(std::string("DefaultFormat=") + c.stored + "\n");
        EXPECT_EQ(static_cast<int>(Reload()->GetDefaultFormat()), c.expected) << "stored as \"" << c.stored << "\"";
    }
}

TEST_F(MvPreferencesTest, StoredFlagsAreReadAndBadOnesKeepTheDefault)
{
    const struct {
        const char* stored;
        bool expected;
    } cases[] = {{"0", false}, {"1", true}, {"nonsense", true}, {"", true}};
    for (const auto& c : cases) {
        WriteStore(std::string("ExtractRevealFinder=") + c.stored + "\nCompressRevealFinder=" + c.stored +
                   "\n");
        const auto preferences = Reload();
        EXPECT_EQ(preferences->GetExtractRevealFinder(), c.expected) << c.stored;
        EXPECT_EQ(preferences->GetCompressRevealFinder(), c.expected) << c.stored;
    }
}

TEST_F(MvPreferencesTest, ValuesSetWithoutSaveAreGoneAfterAReloadSavedOnesSurvive)
{
    auto preferences = Reload();
    // These setters change only this instance in memory; the following reload still sees defaults
    // and no file.
    preferences->SetExtractRevealFinder(false);
    preferences->SetCompressRevealFinder(false);
    preferences->SetDefaultFormat(MvCompressFormat::SevenZip);
    preferences->SetDefaultArchiveFolder("/srv/archives");

    auto restarted = Reload();
    EXPECT_TRUE(restarted->GetExtractRevealFinder());
    EXPECT_TRUE(restarted->GetCompressRevealFinder());
    EXPECT_EQ(restarted->GetDefaultFormat(), MvCompressFormat::Zip);
    EXPECT_EQ(restarted->GetDefaultArchiveFolder(), DocumentsDir());
    EXPECT_FALSE(fs::exists(StoreFile()));

    preferences->Save();
    restarted = Reload();
    EXPECT_FALSE(restarted->GetExtractRevealFinder());
    EXPECT_FALSE(restarted->GetCompressRevealFinder());
    EXPECT_EQ(restarted->GetDefaultFormat(), MvCompressFormat::SevenZip);
    EXPECT_EQ(restarted->GetDefaultArchiveFolder(), "/srv/archives");

    // Only one flag changed: the others keep what was saved before.
    restarted->SetCompressRevealFinder(true);
    // Save writes every value, so the other entries keep what the previous Save stored.
    restarted->Save();
    const auto third = Reload();
    EXPECT_FALSE(third->GetExtractRevealFinder());
    EXPECT_TRUE(third->GetCompressRevealFinder());
    EXPECT_EQ(third->GetDefaultFormat(), MvCompressFormat::SevenZip);
}

TEST_F(MvPreferencesTest, ExtractRootRoundTripsExactly)
{
    // Each root carries something a config file line could otherwise reinterpret: separators such
    // as '=', ';', '#' and brackets, quotes, backslashes, '$' and '%', leading or trailing spaces,
    // a tab or a newline, or non-ASCII text.
    const char* const roots[] = {
        "/home/用户/文档/压缩包",
        "/tmp/with space/trailing space ",
        "  leading spaces",
        "/home/$HOME/${USER}/%PATH%",
        "/back\\slash\\",
        "/quote\"d/'single'",
        "/semi;colon#hash/[group]",
        "/key=value",
        "/ü/é/日本語/😀",
        "/tab\there/line\nbreak",
    };
    // Each pass reloads and saves again, so every root overwrites the one before it.
    for (const char* root : roots) {
        auto preferences = Reload();
        preferences->SetDefaultArchiveFolder(root);
        preferences->Save();
        EXPECT_EQ(Reload()->GetDefaultArchiveFolder(), root);
    }
}

// A folder whose name is not UTF-8 comes back with its very bytes.
TEST_F(MvPreferencesTest, ExtractRootKeepsBytesThatAreNotUtf8)
{
    // Three byte strings that are not valid UTF-8; each must be read back byte for byte.
    for (const char* root : {"/tmp/dir_\xfe", "/\xff\xfe/\xe6\x96/ok", "/\xc3"}) {
        auto preferences = Reload();
        preferences->SetDefaultArchiveFolder(root);
        preferences->Save();
        EXPECT_EQ(Reload()->GetDefaultArchiveFolder(), root);
    }
}

TEST_F(MvPreferencesTest, CompressLevelIsOneOfTheSixOffered)
{
    EXPECT_EQ(Reload()->GetCompressLevel(), 5);
    const struct {
        const char* stored;
        int expected;
    } cases[] = {
        {"0", 0}, {"1", 1}, {"3", 3}, {"5", 5}, {"7", 7}, {"9", 9}, {"2", 5}, {"10", 5}, {"-1", 5},
        {"4294967305", 5}, {"nine", 5}, {"", 5},
    };
    for (const auto& c : cases) {
        WriteStore(std::string("CompressLevel=") + c.stored + "\n");
        EXPECT_EQ(Reload()->GetCompressLevel(), c.expected) << "stored as \"" << c.stored << "\"";
    }
    auto preferences = Reload();
    preferences->SetCompressLevel(9);
    // SetCompressLevel ignores values outside the accepted set, so 9 stays.
    preferences->SetCompressLevel(4);  // not offered: kept as it was
    preferences->Save();
    EXPECT_EQ(Reload()->GetCompressLevel(), 9);
    EXPECT_NE(mvtest::ReadFile(StoreFile()).find("CompressLevel=9"), std::string::npos);
}

// Empty is the guess per archive, with a question when it is unsure.
TEST_F(MvPreferencesTest, NameEncodingIsAutomaticUntilOneIsSaved)
{
    EXPECT_EQ(Reload()->GetNameEncoding(), "");
    auto preferences = Reload();
    preferences->SetNameEncoding("KOI8-R");
    // Unsaved, the new encoding is invisible to a fresh instance.
    EXPECT_EQ(Reload()->GetNameEncoding(), "");
    preferences->Save();
    EXPECT_EQ(Reload()->GetNameEncoding(), "KOI8-R");
    EXPECT_NE(mvtest::ReadFile(StoreFile()).find("NameEncoding=KOI8-R"), std::string::npos);
    // An empty encoding, once saved, brings back the default reading "".
    preferences->SetNameEncoding("");
    preferences->Save();
    EXPECT_EQ(Reload()->GetNameEncoding(), "");
}

TEST_F(MvPreferencesTest, SaveCreatesTheFileUnderXdgConfigHomeAsUtf8)
{
    auto preferences = Reload();
    preferences->SetDefaultArchiveFolder("/数据/归档");
    preferences->Save();
    ASSERT_TRUE(fs::is_regular_file(StoreFile()));
    const std::string content = mvtest::ReadFile(StoreFile());
    for (const char* key :
         {"ExtractRevealFinder=1", "CompressRevealFinder=1", "DefaultFormat=0", "ExtractRoot=/数据/归档"}) {
        EXPECT_NE(content.find(key), std::string::npos) << key << " in\n" << content;
    }
}

TEST_F(MvPreferencesTest, SaveKeepsEntriesItDoesNotOwn)
{
    // Group [Elsewhere] is not the preferences' own; it must survive Save alongside
    // DefaultFormat=1, which reads as SevenZip.
    WriteStore("DefaultFormat=1\n[Elsewhere]\nKept=yes\n");
    auto preferences = Reload();
    EXPECT_EQ(preferences->GetDefaultFormat(), MvCompressFormat::SevenZip);
    preferences->Save();
    const std::string content = mvtest::ReadFile(StoreFile());
    EXPECT_NE(content.find("[Elsewhere]"), std::string::npos) << content;
    EXPECT_NE(content.find("Kept=yes"), std::string::npos) << content;
}

TEST_F(MvPreferencesTest, EmptyOrGroupExtractRootGivesTheDocumentsFolder)
{
    // An empty value and a group that happens to be named ExtractRoot both fall back to the
    // documents folder.
    for (const char* content : {"ExtractRoot=\n", "[ExtractRoot]\nInner=/x\n"}) {
        WriteStore(content);
        EXPECT_EQ(Reload()->GetDefaultArchiveFolder(), DocumentsDir()) << content;
    }
}

TEST_F(MvPreferencesTest, WithoutXdgConfigHomeTheStoreIsUnderHomeDotConfig)
{
    const fs::path home = m_temp / "home";
    fs::create_directories(home);
    // HOME is redirected for the whole test; each configEnv restores the fixture's value at the
    // end of its iteration, and m_env restores the original later.
    ScopedEnv homeEnv("HOME", home.c_str());
    // Unset, empty and relative values must all fall back to $HOME/.config.
    for (const char* configHome : {static_cast<const char*>(nullptr), "", "relative/config"}) {
        ScopedEnv configEnv("XDG_CONFIG_HOME", configHome);
        auto preferences = Reload();
        preferences->SetDefaultFormat(MvCompressFormat::SevenZip);
        preferences->Save();
        const fs::path expected = home / ".config" / "morvel" / "morvel.conf";
        EXPECT_TRUE(fs::is_regular_file(expected)) << (configHome ? configHome : "(unset)");
        EXPECT_EQ(Reload()->GetDefaultFormat(), MvCompressFormat::SevenZip);
        // Removing .config between passes makes each case prove that its own Save created the
        // file.
        fs::remove_all(home / ".config");
    }
}

TEST_F(MvPreferencesTest, UnusableStoreFailsSilentlyWithDefaults)
{
    // SetActiveTarget hands back the previous target without deleting it, so this log is deleted
    // by hand after the previous one is reinstated.
    RecordingLog* log = new RecordingLog;
    wxLog* previous = wxLog::SetActiveTarget(log);

    // The store's folder is a regular file: nothing can be read or written.
    mvtest::WriteFile(m_configHome, "not a folder");
    auto preferences = Reload();
    EXPECT_TRUE(preferences->GetExtractRevealFinder());
    preferences->SetDefaultFormat(MvCompressFormat::SevenZip);
    preferences->Save();
    EXPECT_EQ(Reload()->GetDefaultFormat(), MvCompressFormat::Zip);
    fs::remove(m_configHome);

    // The store's file is a folder.
    fs::create_directories(StoreFile());
    preferences = Reload();
    EXPECT_EQ(preferences->GetDefaultFormat(), MvCompressFormat::Zip);
    preferences->Save();
    // Save must leave the folder in place rather than replace it with a file.
    EXPECT_TRUE(fs::is_directory(StoreFile()));

    wxLog::SetActiveTarget(previous);
    // gtest builds the streamed message only when the expectation fails, so front() is read only
    // from a non-empty vector.
    EXPECT_TRUE(log->messages.empty()) << log->messages.front();
    delete log;
}

TEST_F(MvPreferencesTest, InstanceIsBuiltOnceWhenManyThreadsAskAtOnce)
{
    WriteStore("DefaultFormat=1\nExtractRevealFinder=0\n");
    std::atomic<bool> go{false}; // releases every thread at the same moment
    // Sized up front so each thread writes only its own slot and the vector never reallocates;
    // join makes those writes visible to the checks below.
    std::vector<MvPreferences*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // go and seen are captured by reference and the slot index by value, so each thread keeps
        // its own i.
        threads.emplace_back([&go, &seen, i] {
            while (!go.load()) {
                std::this_thread::yield();
            }
            seen[i] = &MvPreferences::Instance();
        });
    }
    go.store(true);
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (MvPreferences* preferences : seen) {
        EXPECT_EQ(preferences, seen.front());
    }
    // The values come from the store written at the start: 1 reads as SevenZip and
    // ExtractRevealFinder=0 as false.
    EXPECT_EQ(MvPreferences::Instance().GetDefaultFormat(), MvCompressFormat::SevenZip);
    EXPECT_FALSE(MvPreferences::Instance().GetExtractRevealFinder());
}

} // namespace
