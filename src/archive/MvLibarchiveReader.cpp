/*
 * Reads one archive or RAR volume set through the loaded libarchive. The constructor switches this
 * thread to a UTF-8 character type, creates a read handle, enables tar alone or the other formats,
 * and opens every volume as one stream; the destructor frees the handle and restores the thread's
 * locale. NextEntry must come before the entry accessors and ReadData, because it resets the data
 * cursor and fills m_entry. ReadData hands out each block's bytes plus the zeros owed before it,
 * tracking the offset reached, and Failure turns libarchive's last error text into an operation
 * result.
 */
#include "MvLibarchiveReader.h"

#include <algorithm>
#include <cstring>

#include "engine/MvUtf8.h"
#include "MvLibarchiveLibrary.h"

namespace {

namespace NResult = NArchive::NExtract::NOperationResult;

// The block size read_open_filenames reads each volume in, 64 KiB.
constexpr std::size_t kBlockSize = 1u << 16;

// A plain substring test; a null message matches nothing.
bool Mentions(const char* message, const char* word)
{
    return message != nullptr && std::strstr(message, word) != nullptr;
}

}  // namespace

MvLibarchiveReader::MvLibarchiveReader(const std::vector<std::string>& volumePaths, Family family)
{
    // If newlocale fails, the pass runs under the thread's current locale, and m_previous stays
    // unset, so the destructor restores nothing.
    m_utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (m_utf8 != static_cast<locale_t>(0)) {
        m_previous = ::uselocale(m_utf8);
    }
    m_library = MvLibarchiveLibrary::Get();
    if (m_library == nullptr) {
        return;
    }
    m_archive = m_library->read_new();
    if (m_archive == nullptr) {
        return;
    }
    if (family == Family::Tar) {
        m_library->read_support_format_tar(m_archive);
    } else {
        // RAR, and the formats whose methods the library may lack (MvDecoderRoute).
        m_library->read_support_format_rar(m_archive);
        m_library->read_support_format_rar5(m_archive);
        m_library->read_support_format_7zip(m_archive);
        m_library->read_support_format_zip(m_archive);
        m_library->read_support_format_xar(m_archive);
        m_library->read_support_format_lha(m_archive);
        m_library->read_support_format_cab(m_archive);
    }
    std::vector<const char*> names;
    for (const std::string& path : volumePaths) {
        names.push_back(path.c_str());
    }
    // read_open_filenames takes a null-terminated list of names.
    names.push_back(nullptr);
    // When the library or the handle is missing, the early returns leave m_open false, so
    // NextEntry answers Failed.
    m_open = m_library->read_open_filenames(m_archive, names.data(), kBlockSize) == ARCHIVE_OK;
}

MvLibarchiveReader::~MvLibarchiveReader()
{
    // m_archive is only set after Get succeeded, so m_library is not null here.
    if (m_archive != nullptr) {
        m_library->read_free(m_archive);
    }
    if (m_utf8 != static_cast<locale_t>(0)) {
        ::uselocale(m_previous);
        ::freelocale(m_utf8);
    }
}

MvLibarchiveReader::Next MvLibarchiveReader::NextEntry()
{
    if (!m_open) {
        return Next::Failed;
    }
    // A new entry's data starts at offset 0, with no block or hole left over from the entry
    // before.
    m_block = nullptr;
    m_blockLeft = 0;
    m_holeLeft = 0;
    m_position = 0;
    m_ended = false;
    const int result = m_library->read_next_header(m_archive, &m_entry);
    if (result == ARCHIVE_EOF) {
        return Next::End;
    }
    // ARCHIVE_WARN still yields a usable header, so it counts as an entry.
    return result == ARCHIVE_OK || result == ARCHIVE_WARN ? Next::Entry : Next::Failed;
}

std::wstring MvLibarchiveReader::Path() const
{
    std::wstring path;
    if (const wchar_t* wide = m_library->entry_pathname_w(m_entry)) {
        path = wide;
    } else if (const char* utf8 = m_library->entry_pathname_utf8(m_entry)) {
        path = mvutf8::ToWide(utf8);
    }
    // Every trailing slash goes, so "dir//" becomes "dir".
    while (!path.empty() && path.back() == L'/') {
        path.pop_back();
    }
    return path;
}

bool MvLibarchiveReader::IsSymbolicLink() const
{
    return m_library->entry_filetype(m_entry) == AE_IFLNK;
}

std::string MvLibarchiveReader::LinkTarget() const
{
    const char* target = m_library->entry_symlink_utf8(m_entry);
    return target != nullptr ? std::string(target) : std::string();
}

bool MvLibarchiveReader::IsFolder() const
{
    return m_library->entry_filetype(m_entry) == AE_IFDIR;
}

std::optional<UInt64> MvLibarchiveReader::Size() const
{
    if (m_library->entry_size_is_set(m_entry) == 0 || m_library->entry_size(m_entry) < 0) {
        return std::nullopt;
    }
    return static_cast<UInt64>(m_library->entry_size(m_entry));
}

bool MvLibarchiveReader::IsSparse() const
{
    return m_library->entry_sparse_count(m_entry) > 0;
}

long MvLibarchiveReader::ReadData(void* buffer, std::size_t size)
{
    return ReadData(buffer, size, nullptr);
}

long MvLibarchiveReader::ReadData(void* buffer, std::size_t size, bool* hole)
{
    // Blocks with their offsets rather than archive_read_data, whose copy of
    // an XAR entry in libarchive 3.6 runs on into the bytes of the entries
    // before it.
    while (m_holeLeft == 0 && m_blockLeft == 0) {
        const void* block = nullptr;
        std::size_t blockSize = 0;
        la_int64_t offset = 0;
        if (m_ended) {
            return 0;
        }
        const int result = m_library->read_data_block(m_archive, &block, &blockSize, &offset);
        if (result == ARCHIVE_EOF) {
            // A sparse entry's last hole shows only in the offset of its end;
            // of other entries that offset is not trusted, lest a cut item
            // be filled up with zeros.
            m_ended = true;
            // For example, a sparse entry at position 4096 whose end offset is 8192 owes 4096
            // zeros and then ends.
            if (!IsSparse() || offset <= m_position) {
                return 0;
            }
            m_holeLeft = offset - m_position;
            break;
        }
        // An offset behind the position cannot be met, since its bytes would overlap those already
        // handed out.
        if ((result != ARCHIVE_OK && result != ARCHIVE_WARN) || offset < m_position) {
            return -1;
        }
        // For example, at position 0 a 512-byte block at offset 4096 is handed out as 4096 zeros,
        // then the 512 bytes.
        m_holeLeft = offset - m_position;
        m_block = static_cast<const char*>(block);
        m_blockLeft = blockSize;
    }
    std::size_t count = 0;
    // With hole given, the buffer is left untouched for a hole; only its length, at most size, is
    // answered.
    if (hole != nullptr) {
        *hole = m_holeLeft > 0;
    }
    if (m_holeLeft > 0) {
        count = static_cast<std::size_t>(std::min<std::int64_t>(m_holeLeft, static_cast<std::int64_t>(size)));
        if (hole == nullptr) {
            std::memset(buffer, 0, count);
        }
        m_holeLeft -= static_cast<std::int64_t>(count);
    } else {
        count = std::min(m_blockLeft, size);
        std::memcpy(buffer, m_block, count);
        m_block += count;
        m_blockLeft -= count;
    }
    // Holes and bytes both advance the position, against which the next block's offset is checked.
    m_position += static_cast<std::int64_t>(count);
    return static_cast<long>(count);
}

void MvLibarchiveReader::SkipData()
{
    // The cursor is not reset here; the next NextEntry does that.
    m_library->read_data_skip(m_archive);
}

Int32 MvLibarchiveReader::Failure() const
{
    // No handle means there is no error text to read.
    if (m_archive == nullptr) {
        return NResult::kDataError;
    }
    const char* message = m_library->error_string(m_archive);
    // The checks run in this order, so a message mentioning both truncation and a CRC counts as an
    // unexpected end.
    if (Mentions(message, "runcated") || Mentions(message, "Premature end")) {
        return NResult::kUnexpectedEnd;
    }
    if (Mentions(message, "CRC") || Mentions(message, "checksum")) {
        return NResult::kCRCError;
    }
    if (Mentions(message, "nsupported") || Mentions(message, "not supported")) {
        return NResult::kUnsupportedMethod;
    }
    return NResult::kDataError;
}
