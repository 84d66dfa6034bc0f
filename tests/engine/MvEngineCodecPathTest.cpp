// The codec module comes from the archive library's own folder, by absolute
// path, never from the working folder. Its own process: the engine is
// constructed once per process, and here for the first time in a working
// folder that holds a planted Codecs/Rar.so.
#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>

#include "MvTestSupport.h"
#include "engine/MvArchiveEngine.h"
#include "engine/MvArchiveLibrary.h"
#include "engine/MvComRef.h"
#include "engine/MvExternalCodec.h"
#include "mv_com_config.h"

namespace {

namespace fs = mvtest::fs;

// Changes the working folder for the scope.
class WorkingFolder {
public:
    // The previous folder is saved before the change so the destructor can restore it; copying is
    // deleted so that restore runs exactly once.
    explicit WorkingFolder(const fs::path& folder) : m_previous(fs::current_path())
    {
        fs::current_path(folder);
    }
    ~WorkingFolder() { fs::current_path(m_previous); }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    fs::path m_previous;
};

bool IsLoaded(const fs::path& module)
{
    // With RTLD_NOLOAD, dlopen returns a handle only when the module is already in the process and
    // never loads it; the reference a successful check adds is dropped at once with dlclose.
    void* handle = ::dlopen(module.string().c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) {
        ::dlclose(handle);
    }
    return handle != nullptr;
}

TEST(EngineCodecPathTest, PlantedModuleInTheWorkingFolderIsNotLoaded)
{
    mvtest::TempDir dir;
    fs::create_directories(dir / "Codecs");
    const fs::path planted = dir / "Codecs" / "Rar.so";
    // The planted copy is a module that creates the file named by MV_PLANTED_MARKER when it is
    // loaded, as the deliberate load at the end of the test confirms.
    fs::copy_file(MV_PLANTED_MODULE_PATH, planted);
    const fs::path marker = dir / "marker";
    ASSERT_EQ(::setenv("MV_PLANTED_MARKER", marker.string().c_str(), 1), 0);
    ASSERT_FALSE(IsLoaded(planted));
    {
        WorkingFolder inside(dir.Path());
        // The engine is first constructed here, inside a folder where a relative lookup of
        // Codecs/Rar.so would find the planted module.
        MvArchiveEngine::Instance();
    }
    // A missing marker means the planted module's load code never ran, even briefly.
    EXPECT_FALSE(fs::exists(marker)) << "the planted module ran";
    EXPECT_FALSE(IsLoaded(planted));
    const MvArchiveLibrary& library = MvArchiveEngine::Instance().Library();
    EXPECT_EQ(library.Folder(), MV_SEVEN_ZIP_DIR);
    EXPECT_EQ(MvArchiveEngine::CodecModulePath(library), std::string(MV_SEVEN_ZIP_DIR) + "/Codecs/Rar.so");
    EXPECT_FALSE(library.Formats().empty());

    // The trigger works: the same file, loaded on purpose, leaves its marker.
    void* handle = ::dlopen(planted.string().c_str(), RTLD_NOW);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    EXPECT_TRUE(fs::exists(marker));
    ::dlclose(handle);
    ::unsetenv("MV_PLANTED_MARKER");
}

TEST(EngineCodecPathTest, RelativeModulePathIsRefusedEvenWhenTheFileIsThere)
{
    mvtest::TempDir dir;
    fs::create_directories(dir / "Codecs");
    fs::copy_file(MV_CODEC_THREE_PATH, dir / "Codecs" / "Rar.so");
    const MvComRef<MvExternalCodec> bridge(new MvExternalCodec());
    {
        WorkingFolder inside(dir.Path());
        // LoadModule reports S_OK even when it refuses a relative path; the refusal shows only in
        // the method count of 0 below.
        EXPECT_EQ(bridge->LoadModule("Codecs/Rar.so"), S_OK);
        EXPECT_EQ(bridge->LoadModule("./Codecs/Rar.so"), S_OK);
    }
    UInt32 count = 99;
    ASSERT_EQ(bridge->GetNumMethods(&count), S_OK);
    EXPECT_EQ(count, 0u);
}

TEST(EngineCodecPathTest, ModuleComesFromTheFolderTheLibraryWasLoadedFrom)
{
    mvtest::TempDir dir;
    fs::create_directories(dir / "lib" / "Codecs");
    fs::copy_file(MV_FAKE_ARCHIVE_PATH, dir / "lib" / "7z.so");
    fs::copy_file(MV_CODEC_THREE_PATH, dir / "lib" / "Codecs" / "Rar.so");
    MvArchiveLibrary library;
    library.Load((dir / "lib" / "7z.so").string());
    ASSERT_TRUE(library.IsLoaded());
    EXPECT_EQ(library.Folder(), (dir / "lib").string());
    // The module path is the library's folder joined with /Codecs/Rar.so.
    const std::string module = MvArchiveEngine::CodecModulePath(library);
    EXPECT_EQ(module, (dir / "lib" / "Codecs" / "Rar.so").string());

    const MvComRef<MvExternalCodec> bridge(new MvExternalCodec());
    EXPECT_EQ(bridge->LoadModule(module), S_OK);
    UInt32 count = 0;
    ASSERT_EQ(bridge->GetNumMethods(&count), S_OK);
    EXPECT_EQ(count, 3u);
}

TEST(EngineCodecPathTest, LibraryFromARelativePathFallsBackToTheBuildsFolder)
{
    mvtest::TempDir dir;
    fs::create_directories(dir / "relative");
    fs::copy_file(MV_FAKE_ARCHIVE_PATH, dir / "relative" / "7z.so");
    MvArchiveLibrary library;
    {
        WorkingFolder inside(dir.Path());
        // Loaded through a relative path, the library records an empty folder, and CodecModulePath
        // then uses the build's MV_SEVEN_ZIP_DIR instead.
        library.Load("./relative/7z.so");
    }
    ASSERT_TRUE(library.IsLoaded());
    EXPECT_EQ(library.Folder(), "");
    EXPECT_EQ(MvArchiveEngine::CodecModulePath(library), std::string(MV_SEVEN_ZIP_DIR) + "/Codecs/Rar.so");
}

} // namespace
