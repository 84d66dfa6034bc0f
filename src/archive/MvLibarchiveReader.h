// One pass of libarchive over an archive or a RAR volume set, owning the
// libarchive handle. libarchive turns stored names into wide text through the
// C library's locale, so the pass runs under a UTF-8 character type on this
// thread only, whatever locale the process has.
#pragma once

#include <locale.h>

#include <cstdint>

#include <string>
#include <vector>

#include "engine/MvComTypes.h"

struct archive;
struct archive_entry;
class MvLibarchiveLibrary;

class MvLibarchiveReader {
public:
    explicit MvLibarchiveReader(const std::vector<std::string>& volumePaths);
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

    // Reads the next block of the current entry's data: its size, 0 at the
    // end, negative on failure (then Failure() tells the item's result). Gaps
    // between the blocks libarchive hands out (sparse files) read as zeros.
    long ReadData(void* buffer, std::size_t size);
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
};
