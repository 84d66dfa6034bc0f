// The file streams handed to the library: positions, end of file, failures that
// store nothing, truncation at construction, links and wide paths.
#include <gtest/gtest.h>

#include <cerrno>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "MvTestSupport.h"
#include "engine/MvFileInStream.h"
#include "engine/MvFileOutStream.h"
#include "engine/MvResultCode.h"

namespace {

namespace fs = mvtest::fs;

// These values are written into out-parameters before a call. If one is still there afterwards,
// the call stored nothing.
constexpr UInt32 kProcessedSentinel = 0xA5A5A5A5u;
constexpr UInt64 kPositionSentinel = 0xA5A5A5A5A5A5A5A5ull;

// Holds the creator's reference and releases it at the end of the scope.
template <class Stream> class Held {
public:
    // Builds the stream and takes the creator's reference. The destructor's Release is then the
    // last one unless the test took more. Path may be a narrow or a wide string pointer.
    template <class Path> explicit Held(Path path) : m_stream(new Stream(path)) { m_stream->AddRef(); }
    ~Held() { m_stream->Release(); }
    // A copy would release the same reference twice.
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    Stream* operator->() const { return m_stream; }
    Stream* get() const { return m_stream; }

private:
    Stream* m_stream;
};

// Counts the entries of /proc/self/fd. The count includes "." and "..", plus the descriptor
// opendir holds while reading. Tests use only differences between two counts, so these fixed
// extras cancel out. Without /proc the count is 0.
std::size_t OpenDescriptorCount()
{
    std::size_t count = 0;
    DIR* dir = ::opendir("/proc/self/fd");
    while (dir != nullptr && ::readdir(dir) != nullptr) {
        ++count;
    }
    if (dir != nullptr) {
        ::closedir(dir);
    }
    return count;
}

class FileStreamTest : public ::testing::Test {
protected:
    // Every test starts with the ten-byte file "0123456789", so the byte at position n is the
    // digit n. The seek test relies on this.
    void SetUp() override { mvtest::WriteFile(InPath(), "0123456789"); }
    fs::path InPath() const { return m_dir / "in.bin"; }
    std::string InPathString() const { return InPath().string(); }

    mvtest::TempDir m_dir;
};

TEST_F(FileStreamTest, ReadsInOneCallAndReportsEndOfFileAsZero)
{
    Held<MvFileInStream> in(InPathString().c_str());
    char buffer[32] = {};
    UInt32 processed = kProcessedSentinel;
    ASSERT_EQ(in->Read(buffer, 4, &processed), S_OK);
    EXPECT_EQ(processed, 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    // The read asks for 32 bytes and gets the 6 that remain: one call returns everything left, up
    // to the request.
    ASSERT_EQ(in->Read(buffer, sizeof buffer, &processed), S_OK);
    EXPECT_EQ(processed, 6u);
    EXPECT_EQ(std::string(buffer, 6), "456789");
    // At end of file a read succeeds with zero processed rather than failing. Asking twice shows
    // that this stays so.
    for (int i = 0; i < 2; ++i) {
        processed = kProcessedSentinel;
        EXPECT_EQ(in->Read(buffer, sizeof buffer, &processed), S_OK);
        EXPECT_EQ(processed, 0u);
    }
    // A zero-byte read with a null count pointer succeeds.
    EXPECT_EQ(in->Read(buffer, 0, nullptr), S_OK);
}

struct SeekCase {
    Int64 offset;
    UInt32 origin;
    UInt64 expected;
};

TEST_F(FileStreamTest, SeekOriginsAndUnknownOriginsCountFromTheStart)
{
    // Every case starts from position 5 of the ten-byte file.
    const SeekCase cases[] = {
        {3, 0, 3}, {0, 0, 0}, {2, 1, 7},           {-5, 1, 0},          {0, 1, 5},   {-2, 2, 8}, {0, 2, 10},
        {4, 3, 4}, {4, 7, 4}, {6, 0xFFFFFFFFu, 6}, {1, 0x80000000u, 1}, {25, 0, 25}, {3, 2, 13},
    };
    // Origin 0 counts from the start, 1 from the current position and 2 from the end. Origins 3,
    // 7, 0xFFFFFFFF and 0x80000000 act like 0. {-2, 2} gives 10 minus 2, which is 8. {3, 2} gives
    // 13: a seek past the end succeeds, and the read there returns nothing.
    for (const SeekCase& c : cases) {
        SCOPED_TRACE("offset " + std::to_string(c.offset) + " origin " + std::to_string(c.origin));
        Held<MvFileInStream> in(InPathString().c_str());
        // A fresh stream is opened for each case and moved to 5, so offsets from the current
        // position start at 5.
        ASSERT_EQ(in->Seek(5, 0, nullptr), S_OK);
        UInt64 position = kPositionSentinel;
        ASSERT_EQ(in->Seek(c.offset, c.origin, &position), S_OK);
        EXPECT_EQ(position, c.expected);
        char byte = 0;
        UInt32 processed = kProcessedSentinel;
        ASSERT_EQ(in->Read(&byte, 1, &processed), S_OK);
        // The byte read back confirms the reported position, since digit n sits at position n.
        // From position 10 on, the read returns nothing.
        if (c.expected < 10) {
            EXPECT_EQ(processed, 1u);
            EXPECT_EQ(byte, static_cast<char>('0' + c.expected));
        } else {
            EXPECT_EQ(processed, 0u);
        }
    }
}

// A seek before the start fails in the system call: EINVAL in the result,
// nothing stored, and the position stays where it was.
template <class Stream> void ExpectFailingSeeksStoreNothing(const std::string& path)
{
    // Starting from 5, each case lands before byte 0. That holds both for the ten-byte input and
    // for the empty output file: for example, -11 from the end gives -1 or -11.
    const SeekCase cases[] = {{-1, 0, 0}, {-6, 1, 0}, {-11, 2, 0}, {-1, 9, 0}, {INT64_MIN, 0, 0}};
    for (const SeekCase& c : cases) {
        SCOPED_TRACE("offset " + std::to_string(c.offset) + " origin " + std::to_string(c.origin));
        Held<Stream> stream(path.c_str());
        ASSERT_EQ(stream->Seek(5, 0, nullptr), S_OK);
        UInt64 position = kPositionSentinel;
        // The errno is turned into an HRESULT by MvResultCode::FromErrno, and the position pointer
        // is left untouched.
        EXPECT_EQ(stream->Seek(c.offset, c.origin, &position), MvResultCode::FromErrno(EINVAL));
        EXPECT_EQ(position, kPositionSentinel);
        EXPECT_EQ(stream->Seek(c.offset, c.origin, nullptr), MvResultCode::FromErrno(EINVAL));
        // Seeking by 0 from the current position reads the position without moving. It is still 5
        // after the failed seeks.
        ASSERT_EQ(stream->Seek(0, 1, &position), S_OK);
        EXPECT_EQ(position, 5u);
    }
}

TEST_F(FileStreamTest, FailingSeekSystemCallReportsFailureAndStoresNothing)
{
    ExpectFailingSeeksStoreNothing<MvFileInStream>(InPathString());
    // out.bin does not exist beforehand; the output stream creates it.
    ExpectFailingSeeksStoreNothing<MvFileOutStream>((m_dir / "out.bin").string());
}

// Every call on a file that never opened fails with the open's own errno.
TEST_F(FileStreamTest, StreamsOnFilesThatCannotBeOpenedFailEveryCallWithTheOpensErrno)
{
    // A regular file used as a folder in a path makes the open fail with ENOTDIR.
    mvtest::WriteFile(m_dir / "plain", "a regular file");
    const std::vector<std::pair<std::string, int>> inPaths = {
        {(m_dir / "missing.bin").string(), ENOENT},
        {(m_dir / "no-folder" / "missing.bin").string(), ENOENT},
        {(m_dir / "plain" / "below-a-file").string(), ENOTDIR},
        {"", ENOENT},
    };
    for (const auto& [path, error] : inPaths) {
        SCOPED_TRACE("in: " + path);
        // Each call reports the errno of the stream's failed open, not an errno of its own.
        // Out-parameters are left as they were.
        const HRESULT expected = MvResultCode::FromErrno(error);
        Held<MvFileInStream> in(path.c_str());
        char buffer[8];
        UInt32 processed = kProcessedSentinel;
        UInt64 position = kPositionSentinel;
        EXPECT_EQ(in->Read(buffer, sizeof buffer, &processed), expected);
        EXPECT_EQ(in->Read(buffer, sizeof buffer, nullptr), expected);
        EXPECT_EQ(in->Seek(0, 0, &position), expected);
        EXPECT_EQ(in->Seek(0, 0, nullptr), expected);
        EXPECT_EQ(processed, kProcessedSentinel);
        EXPECT_EQ(position, kPositionSentinel);
    }
    // For output, a missing parent folder is not created, and an existing folder gives EISDIR.
    const std::vector<std::pair<std::string, int>> outPaths = {
        {(m_dir / "no-folder" / "out.bin").string(), ENOENT},
        {(m_dir / "plain" / "below-a-file").string(), ENOTDIR},
        {m_dir.Path().string(), EISDIR},
        {"", ENOENT},
    };
    for (const auto& [path, error] : outPaths) {
        SCOPED_TRACE("out: " + path);
        const HRESULT expected = MvResultCode::FromErrno(error);
        Held<MvFileOutStream> out(path.c_str());
        UInt32 processed = kProcessedSentinel;
        UInt64 position = kPositionSentinel;
        EXPECT_EQ(out->Write("abc", 3, &processed), expected);
        EXPECT_EQ(out->Write("abc", 3, nullptr), expected);
        EXPECT_EQ(out->Seek(0, 0, &position), expected);
        EXPECT_EQ(processed, kProcessedSentinel);
        EXPECT_EQ(position, kPositionSentinel);
    }
    // The failed output opens created no folder and changed no existing file.
    EXPECT_FALSE(fs::exists(m_dir / "no-folder"));
    EXPECT_EQ(mvtest::ReadFile(m_dir / "plain"), "a regular file");
}

TEST_F(FileStreamTest, FailedReadAndWriteSystemCallsStoreZero)
{
    // A folder opens for reading but cannot be read.
    Held<MvFileInStream> folder(m_dir.Path().string().c_str());
    char buffer[8];
    UInt32 processed = kProcessedSentinel;
    // Here the read itself fails, with EISDIR, and the count is set to 0. In the failed-open case
    // above, nothing was stored at all.
    EXPECT_EQ(folder->Read(buffer, sizeof buffer, &processed), MvResultCode::FromErrno(EISDIR));
    EXPECT_EQ(processed, 0u);

    // /dev/full opens, but writes to it fail with ENOSPC. The check is skipped where the device is
    // missing or not writable.
    if (::access("/dev/full", W_OK) == 0) {
        Held<MvFileOutStream> full("/dev/full");
        processed = kProcessedSentinel;
        EXPECT_EQ(full->Write("abc", 3, &processed), MvResultCode::FromErrno(ENOSPC));
        EXPECT_EQ(processed, 0u);
    }
}

TEST_F(FileStreamTest, OutputStreamEmptiesAnExistingFileAtConstruction)
{
    const fs::path target = m_dir / "existing.bin";
    mvtest::WriteFile(target, std::string(5000, 'x'));
    {
        Held<MvFileOutStream> out(target.string().c_str());
        // The file is already empty while the stream is open, so truncation happens in the
        // constructor, not at the first write or at close.
        EXPECT_EQ(fs::file_size(target), 0u);
    }
    EXPECT_EQ(fs::file_size(target), 0u);
}

TEST_F(FileStreamTest, OutputStreamWritesSeeksAndOverwrites)
{
    const fs::path target = m_dir / "written.bin";
    {
        Held<MvFileOutStream> out(target.string().c_str());
        UInt32 processed = kProcessedSentinel;
        ASSERT_EQ(out->Write("hello world", 11, &processed), S_OK);
        EXPECT_EQ(processed, 11u);
        UInt64 position = kPositionSentinel;
        ASSERT_EQ(out->Seek(6, 0, &position), S_OK);
        EXPECT_EQ(position, 6u);
        // Replaces bytes 6 to 10 in place, so the file stays 11 bytes long.
        ASSERT_EQ(out->Write("WORLD", 5, nullptr), S_OK);
        // The end is 11; appending "!" there gives the 12-byte result checked below.
        ASSERT_EQ(out->Seek(0, 2, &position), S_OK);
        EXPECT_EQ(position, 11u);
        ASSERT_EQ(out->Write("!", 1, nullptr), S_OK);
    }
    EXPECT_EQ(mvtest::ReadFile(target), "hello WORLD!");
    struct stat status;
    ASSERT_EQ(::stat(target.string().c_str(), &status), 0);
    // The umask can only be read by setting it, so it is restored at once. The expected mode is
    // 0666 with the umask bits cleared: a umask of 022 gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
}

TEST_F(FileStreamTest, SetSizeReportsSuccessAndLeavesTheFile)
{
    const fs::path target = m_dir / "sized.bin";
    Held<MvFileOutStream> out(target.string().c_str());
    ASSERT_EQ(out->Write("0123456789", 10, nullptr), S_OK);
    // SetSize reports success whether shrinking, keeping the size, growing or asking for the
    // maximum. The file still stays 10 bytes, and the position stays at 10.
    for (UInt64 size : {0ull, 3ull, 10ull, 11ull, 1ull << 20, ~0ull}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(out->SetSize(size), S_OK);
        EXPECT_EQ(fs::file_size(target), 10u);
    }
    UInt64 position = kPositionSentinel;
    ASSERT_EQ(out->Seek(0, 1, &position), S_OK);
    EXPECT_EQ(position, 10u);
}

TEST_F(FileStreamTest, OutputStreamNeverFollowsALinkAtTheLastComponent)
{
    const fs::path target = m_dir / "target.txt";
    mvtest::WriteFile(target, "keep me");
    const fs::path link = m_dir / "link.txt";
    fs::create_symlink(target, link);
    const fs::path dangling = m_dir / "dangling.txt";
    // This link points to a file that does not exist; following it would create that file.
    fs::create_symlink(m_dir / "created-through-link.txt", dangling);

    for (const fs::path& path : {link, dangling}) {
        SCOPED_TRACE(path.string());
        Held<MvFileOutStream> out(path.string().c_str());
        UInt32 processed = kProcessedSentinel;
        // The refusal surfaces on the write as ELOOP, with processed untouched, just like the
        // failed opens above.
        EXPECT_EQ(out->Write("overwritten", 11, &processed), MvResultCode::FromErrno(ELOOP));
        EXPECT_EQ(processed, kProcessedSentinel);
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(path)));
    }
    {
        // The wide-path constructor refuses the same link.
        Held<MvFileOutStream> wide(link.wstring().c_str());
        EXPECT_EQ(wide->Write("overwritten", 11, nullptr), MvResultCode::FromErrno(ELOOP));
    }
    EXPECT_EQ(mvtest::ReadFile(target), "keep me");
    EXPECT_FALSE(fs::exists(m_dir / "created-through-link.txt"));
}

TEST_F(FileStreamTest, WidePathsOpenTheUtf8NamedFile)
{
    // These must be the UTF-8 bytes of wideName; the test relies on the wide constructor producing
    // them.
    const std::string utf8Name = "\xE6\x95\xB0\xE6\x8D\xAE \xE6\xB5\x8B\xE8\xAF\x95-\xF0\x9F\x93\xA6.bin";
    const std::wstring wideName = L"数据 测试-\U0001F4E6.bin";
    mvtest::WriteFile(m_dir / utf8Name, "chinese content");

    const std::wstring wideIn = m_dir.Path().wstring() + L"/" + wideName;
    Held<MvFileInStream> in(wideIn.c_str());
    // Path() reports the converted narrow path.
    EXPECT_EQ(in->Path(), (m_dir / utf8Name).string());
    char buffer[32] = {};
    UInt32 processed = 0;
    ASSERT_EQ(in->Read(buffer, sizeof buffer, &processed), S_OK);
    EXPECT_EQ(std::string(buffer, processed), "chinese content");

    // The output name adds a wide prefix. The check below reads the file back under the UTF-8
    // spelling of that prefix.
    const std::wstring wideOut = m_dir.Path().wstring() + L"/输出-" + wideName;
    {
        Held<MvFileOutStream> out(wideOut.c_str());
        ASSERT_EQ(out->Write("out", 3, nullptr), S_OK);
    }
    EXPECT_EQ(mvtest::ReadFile(m_dir / ("\xE8\xBE\x93\xE5\x87\xBA-" + utf8Name)), "out");
}

TEST_F(FileStreamTest, NarrowPathsAreUsedUnchanged)
{
    // Not valid UTF-8: the narrow constructors must not convert anything.
    const std::string name = (m_dir / "raw-\xFF\xFE.bin").string();
    {
        Held<MvFileOutStream> out(name.c_str());
        // Path() returns exactly the bytes given, invalid ones included.
        EXPECT_EQ(out->Path(), name);
        ASSERT_EQ(out->Write("raw", 3, nullptr), S_OK);
    }
    Held<MvFileInStream> in(name.c_str());
    char buffer[8] = {};
    UInt32 processed = 0;
    ASSERT_EQ(in->Read(buffer, sizeof buffer, &processed), S_OK);
    EXPECT_EQ(std::string(buffer, processed), "raw");
}

TEST_F(FileStreamTest, LastReleaseClosesTheFile)
{
    const std::size_t before = OpenDescriptorCount();
    auto* in = new MvFileInStream(InPathString().c_str());
    auto* out = new MvFileOutStream((m_dir / "closed.bin").string().c_str());
    in->AddRef();
    out->AddRef();
    // Each constructor opens its file at once, so two descriptors appear before any read or write.
    EXPECT_EQ(OpenDescriptorCount(), before + 2);
    void* extra = nullptr;
    // QueryInterface adds a reference. Releasing the creator's reference then leaves the file
    // open, and only the last Release closes it.
    ASSERT_EQ(in->QueryInterface(IID_IInStream, &extra), S_OK);
    in->Release();
    EXPECT_EQ(OpenDescriptorCount(), before + 2);
    static_cast<IInStream*>(extra)->Release();
    out->Release();
    EXPECT_EQ(OpenDescriptorCount(), before);
}

} // namespace
