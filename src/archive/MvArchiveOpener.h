// Finds the format of an archive and opens it, in this order: the formats whose
// signature and content test match at the start of the file (each tried until
// one opens); for an executable, or when nothing matched, an archive whose
// signature stands further in (self-extracting and prefixed archives); then the
// formats whose extension matches the file's name (formats without signature);
// last the library's fallback format. A format counts only when its handler
// opens the file, so a file is never taken for a format that then fails.
// Split files (x.7z.001 ...) are read as one stream, known also by the name
// they were cut from; one that no format opens is joined into that file, unless
// that name is one archive format's own (then it is a damaged archive). RAR is extracted
// through libarchive when no RAR codec module is installed.
#pragma once

#include <string>
#include <vector>

#include "engine/MvComRef.h"
#include "engine/MvInterfaces.h"

class MvArchive;
class MvArchiveFormat;
class MvArchiveOpenAction;

class MvArchiveOpener {
public:
    explicit MvArchiveOpener(MvArchiveOpenAction& action);

    // path is the set's first volume; on success *out is a new archive.
    HRESULT Open(const std::string& path, MvArchive** out);
    // After Open failed: some format took the file for its own (a damaged
    // archive rather than a file that is no archive at all).
    bool Recognised() const { return m_recognised; }

private:
    struct Opened {
        const MvArchiveFormat* format = nullptr;
        MvComRef<IInArchive> reader;
        // The size of what the archive was opened on.
        UInt64 size = 0;
        // What it was opened on; compared only, never used.
        const IInStream* stream = nullptr;
        // Where in stream the handler began.
        UInt64 start = 0;
        // The library's reader stands behind libarchive's.
        bool throughLibarchive = false;
    };

    MvComRef<IInStream> OpenInput(const std::string& path);
    HRESULT OpenAtStart(IInStream* stream, Opened& opened);
    HRESULT OpenFurtherIn(IInStream* stream, Opened& opened);
    HRESULT OpenByExtension(IInStream* stream, const std::string& path, Opened& opened);
    HRESULT OpenFallback(IInStream* stream, Opened& opened);
    // Opens stream with format from start on (where the archive begins when
    // the handler reads the whole file).
    HRESULT TryFormat(const MvArchiveFormat* format, IInStream* stream, Opened& opened, UInt64 start = 0);

    // The name a split file was cut from: x.7z for x.7z.001.
    static std::string JoinedName(const std::string& firstVolumePath);
    // path's extension as the formats list it (tlz is listed as lzma).
    static std::wstring ListedExtension(const std::string& path);
    static bool FormatListsExtension(const MvArchiveFormat& format, const std::wstring& extension);
    // Exactly one format of the library lists path's extension as its own.
    static bool NamesOneFormat(const std::string& path);

    MvArchiveOpenAction& m_action;
    // For a split file: its first volume alone, beside the joined stream.
    MvComRef<IInStream> m_firstVolume;
    // Formats already tried on the whole file, by index.
    std::vector<bool> m_tried;
    // The result of the first format that matched by content and failed: the
    // best explanation when nothing opens.
    HRESULT m_firstFailure = S_OK;
    bool m_recognised = false;
};
