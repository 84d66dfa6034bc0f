// Whether a reader has flagged damage in the archive it reads. Readers flag it
// after opening and, for damage met only while decoding (an archive cut short,
// a broken block after the last item), again after an extraction; both moments
// are checked so that no damaged archive passes for a whole one. Bytes after
// the archive's end are a warning only, as 7z t treats them.
#pragma once

#include <string>

#include "MvInterfaces.h"

// The reader's flags and error text, and a physical size beyond the file's own
// (archiveSize; kMvUnknownSize skips that test), which is how a reader that
// trusts its headers tells of an archive cut short.
constexpr UInt64 kMvUnknownSize = ~UInt64(0);
bool MvReaderReportsDamage(IInArchive* reader, UInt64 archiveSize);

// What a reader tells of an archive it could not open whole.
struct MvOpenDamage {
    // The archive ends before its headers say it does (the reader's flag, or
    // headers that claim more bytes than the file has): cut short, or a
    // volume after the last one given is missing.
    bool cutShort = false;
};
MvOpenDamage MvReaderOpenDamage(IInArchive* reader, UInt64 archiveSize);

// The size of the file behind stream, or kMvUnknownSize; the position is kept.
UInt64 MvStreamSize(IInStream* stream);
