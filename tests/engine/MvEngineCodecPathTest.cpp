// The engine loads its codec module from "Codecs/Rar.so" relative to the
// current folder at its construction, and hands the bridge to the library,
// which reads the methods through it. This needs a process of its own: the
// engine is constructed once per process.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include "MvTestCodecIdentity.h"
#include "MvTestSupport.h"
#include "engine/MvArchiveEngine.h"

namespace {

namespace fs = mvtest::fs;

// Changes the current folder for the scope.
class CurrentFolder {
public:
    explicit CurrentFolder(const fs::path& folder) : m_previous(fs::current_path())
    {
        fs::current_path(folder);
    }
    ~CurrentFolder() { fs::current_path(m_previous); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    fs::path m_previous;
};

TEST(EngineCodecPathTest, EngineLoadsCodecsRarSoFromTheCurrentFolder)
{
    mvtest::TempDir dir;
    fs::create_directories(dir / "Codecs");
    const fs::path module = dir / "Codecs" / "Rar.so";
    fs::copy_file(MV_CODEC_THREE_PATH, module);
    ASSERT_EQ(::dlopen(module.string().c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr)
        << "the engine was constructed before this test";
    {
        CurrentFolder inside(dir.Path());
        MvArchiveEngine::Instance();
    }
    void* handle = ::dlopen(module.string().c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr) << "the engine did not load Codecs/Rar.so";
    const auto calls = reinterpret_cast<mvtestcodec::CallsFunc>(::dlsym(handle, "MvTestCodecCalls"));
    ASSERT_NE(calls, nullptr);
    EXPECT_EQ(calls(mvtestcodec::kNumberOfMethodsCalls), 1u);
    // The library asked the bridge about the module's methods during SetCodecs.
    EXPECT_GE(calls(mvtestcodec::kMethodPropertyCalls), 1u);
    EXPECT_EQ(calls(mvtestcodec::kCoderCalls), 0u);
    EXPECT_EQ(MvArchiveEngine::Instance().FirstLibrary().Formats().size(), 60u);
    ::dlclose(handle);
}

} // namespace
