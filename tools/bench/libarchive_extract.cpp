// What `bsdtar -xf` does, for a RAR volume set, which bsdtar itself cannot
// be handed: libarchive's multi-file open and its disk writer.
//   mv_libarchive_extract DEST VOLUME...
// Exit status 0 when every entry was extracted whole.
#include <archive.h>
#include <archive_entry.h>

#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 3 || ::chdir(argv[1]) != 0) {
        std::fprintf(stderr, "usage: mv_libarchive_extract DEST VOLUME...\n");
        return 2;
    }
    std::vector<const char*> volumes(argv + 2, argv + argc);
    volumes.push_back(nullptr);
    archive* reader = archive_read_new();
    archive_read_support_format_all(reader);
    archive* writer = archive_write_disk_new();
    int status = 0;
    if (archive_read_open_filenames(reader, volumes.data(), 10240) != ARCHIVE_OK) {
        status = 1;
    }
    archive_entry* entry = nullptr;
    while (status == 0 && archive_read_next_header(reader, &entry) == ARCHIVE_OK) {
        if (archive_write_header(writer, entry) != ARCHIVE_OK) {
            status = 1;
            break;
        }
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        int read;
        while ((read = archive_read_data_block(reader, &block, &size, &offset)) == ARCHIVE_OK) {
            if (archive_write_data_block(writer, block, size, offset) != ARCHIVE_OK) {
                status = 1;
            }
        }
        if (read != ARCHIVE_EOF) {
            std::fprintf(stderr, "%s: %s\n", archive_entry_pathname(entry), archive_error_string(reader));
            status = 1;
        }
        archive_write_finish_entry(writer);
    }
    archive_write_free(writer);
    archive_read_free(reader);
    return status;
}
