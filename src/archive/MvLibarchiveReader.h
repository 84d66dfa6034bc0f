// One pass of libarchive over an archive or a RAR volume set, owning the
// libarchive handle. libarchive turns stored names into wide text through the
// C library's locale, so the pass runs under a UTF-8 character type on this
// thread only, whatever locale the process has.
#pragma once

#include <locale.h>

#include <cstdint>
#include <optional>

#include <string>
#include <vector>

#include "engine/MvComTypes.h"

struct archive;
struct archive_entry;
class MvLibarchiveLibrary;

class MvLibarchiveReader {
public:
    // The formats the pass reads: those that stand in for the library's
    // decoders (RAR, and the formats whose methods it may lack), or tar.
    enum class Family { StandIns, Tar };

    MvLibarchiveReader(const std::vector<std::string>& volumePaths, Family family = Family::StandIns);
    ~MvLibarchiveReader();
    MvLibarchiveReader(const MvLibarchiveReader&) = delete;
    MvLibarchiveReader& operator=(const MvLibarchiveReader&) = delete;

    bool IsOpen() const { return m_open; }

    enum class Next { Entry, End, Failed };
    Next NextEntry();

    // The current entry's path (no trailing "/"), whether it is a symbolic
    // link, and the link's target in UTF-8.
    std::wstring Path() const;
    bool IsSymbolicLink() const;
    std::string LinkTarget() const;
    bool IsFolder() const;
    // The size of the entry's data as the header gives it (a sparse file's
    // whole size, holes included), when the header gives one.
    std::optional<UInt64> Size() const;
    // Whether the entry's data has holes that the archive does not store.
    bool IsSparse() const;

    // Reads the next block of the current entry's data: its size, 0 at the
    // end, negative on failure (then Failure() tells the item's result). Gaps
    // between the blocks libarchive hands out (sparse files) read as zeros.
    long ReadData(void* buffer, std::size_t size);
    // The same, except that a hole is not filled in: its length (at most
    // size) is answered with *hole set, for a caller that can leave a gap.
    long ReadData(void* buffer, std::size_t size, bool* hole);
    void SkipData();
    // The operation result (NArchive::NExtract::NOperationResult) for the last failure.
    Int32 Failure() const;

private:
    // Null when libarchive could not be loaded; the reader is then never open.
    const MvLibarchiveLibrary* m_library = nullptr;
    locale_t m_utf8 = static_cast<locale_t>(0);
    locale_t m_previous = static_cast<locale_t>(0);
    struct archive* m_archive = nullptr;
    struct archive_entry* m_entry = nullptr;
    bool m_open = false;
    // The current entry's block from libarchive not yet handed out, the zeros
    // still owed before it, and the entry's offset reached so far.
    const char* m_block = nullptr;
    std::size_t m_blockLeft = 0;
    std::int64_t m_holeLeft = 0;
    std::int64_t m_position = 0;
    // libarchive has said the entry's data ends.
    bool m_ended = false;
};
