// libarchive, loaded on first use. Only a RAR archive without the RAR codec
// module (or an archive whose methods the library lacks, or a tar whose sparse
// members the library misreads) needs it, and linked into the programs it cost
// every run, a zip extraction included, about 3 MiB of memory and the start-up of the nine
// libraries it brings (libxml2 and ICU among them).
//
// Loaded by absolute path: the folder and the soname of the libarchive the
// build found, never a name the loader would look up elsewhere.
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <string>

// The calls Morvel makes, as members of the same names without "archive_".
#define MV_LIBARCHIVE_FUNCTIONS(X)    \
    X(version_string)                 \
    X(read_new)                       \
    X(read_free)                      \
    X(read_support_format_rar)        \
    X(read_support_format_rar5)       \
    X(read_support_format_7zip)       \
    X(read_support_format_zip)        \
    X(read_support_format_xar)        \
    X(read_support_format_lha)        \
    X(read_support_format_cab)        \
    X(read_support_format_tar)        \
    X(read_open_filenames)            \
    X(read_next_header)               \
    X(read_data_block)                \
    X(read_data_skip)                 \
    X(error_string)                   \
    X(entry_pathname_w)               \
    X(entry_pathname_utf8)            \
    X(entry_filetype)                 \
    X(entry_symlink_utf8)             \
    X(entry_size)                     \
    X(entry_size_is_set)              \
    X(entry_sparse_count)

class MvLibarchiveLibrary {
public:
    // The loaded library, or null when it could not be loaded (LoadError then
    // says why). Loads once; any thread.
    static const MvLibarchiveLibrary* Get();
    static const std::string& LoadError();
    // Whether this process has loaded it so far; for tests.
    static bool IsLoaded();

#define MV_LIBARCHIVE_MEMBER(name) decltype(&::archive_##name) name = nullptr;
    MV_LIBARCHIVE_FUNCTIONS(MV_LIBARCHIVE_MEMBER)
#undef MV_LIBARCHIVE_MEMBER

private:
    MvLibarchiveLibrary() = default;
    static std::string& Error();
    // Fills the members from the library at path; false, with error set, when
    // it or one of the calls is missing.
    bool Load(const char* path, std::string& error);
};
