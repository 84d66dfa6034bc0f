// Where a new archive goes: the proposed default name in a folder, numbered
// until it is free, the extension that follows the format, and the turning of
// what the user typed into a full path. Paths are file-system bytes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "MvCompressFormat.h"

class MvArchiveDestination {
public:
    // "zip", "7z", "tar.gz" or "tar.xz".
    static const char* Extension(MvCompressFormat format);

    // The extension of path's file name set to the format's: the last "." of the
    // name and what follows it are replaced; a name without one gains it.
    static std::string WithExtension(const std::string& path, MvCompressFormat format);

    // The format a chosen file's extension names, compared without regard to
    // ASCII case on its first characters (".zip…" is ZIP, ".7z…" is 7z), and
    // whole for the tars (".tar.gz" or ".tgz", ".tar.xz" or ".txz"); empty
    // when it names none of them.
    static std::optional<MvCompressFormat> FormatOfExtension(const std::string& path);

    // folder/新建压缩文件.EXT, else 新建压缩文件0.EXT, 1, … whichever is free
    // first. False, with the errno of the failed existence test in error, when
    // a name cannot be tested (a folder without search permission, a file where
    // a folder should be); result is then left as it was.
    static bool MakeDefault(const std::string& folder, MvCompressFormat format, std::string& result,
                            int& error);
    // The same rule for another name: folder/stem.EXT, else stem0.EXT, ...
    static bool MakeNamed(const std::string& folder, const std::string& stem, MvCompressFormat format,
                          std::string& result, int& error);
    // Where an archive of paths (absolute) is proposed: beside the first, named
    // after it when it is the only one (a file without its extension), else
    // after the folder that holds it; numbered by the rule above.
    static bool MakeBeside(const std::vector<std::string>& paths, MvCompressFormat format, std::string& result,
                           int& error);

    // What the destination field holds, as the archive path to write: empty, or
    // naming a folder (an existing one, or any with a trailing "/"), gets the
    // default name in that folder,
    // a relative path is taken below folder, and the extension always follows
    // the format. Nothing is ever resolved against the working directory.
    // False, with errno in error, as for MakeDefault.
    static bool Resolve(const std::string& text, const std::string& folder, MvCompressFormat format,
                        std::string& result, int& error);
    // The field's text as a full path: as it is when absolute, else below folder.
    static std::string Full(const std::string& text, const std::string& folder);

    // Start and end (byte offsets) of the file name without its extension: from
    // after the last "/" to the last "." of the file name (to the ".tar" of a
    // compressed tar's double extension), or to the end when the name has no
    // "." (also when the only "." lies in a folder's name).
    static void NameSpan(const std::string& path, std::size_t& start, std::size_t& end);

private:
    // 0 free, 1 taken, -1 untestable (errno in error).
    static int Taken(const std::string& path, int& error);
};
