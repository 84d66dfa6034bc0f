// The folder an extraction writes into. Either a new folder beside the archive,
// named after it without its last extension (a volume set after the set),
// then with "_1", "_2" ... until a name is free; or a folder given by the
// caller, made with whatever is missing above it. Either way the caller learns the topmost folder it made, so that a
// failed run can take back exactly that.
#pragma once

#include <string>

class MvExtractDestination {
public:
    // The file name without its last extension; "." and ".." stay whole. A
    // volume of a multi-volume set gives the set's name (x.part2.rar -> x).
    static std::string Stem(const std::string& fileName);
    // The stem of the archive's own file name: the name of the new folder
    // beside it before any "_1", "_2" ...
    static std::string ArchiveStem(const std::string& archivePath);
    // The archive's folder joined with the stem (no "/" added for an empty
    // stem). A relative archive path is taken from the working folder.
    static std::string Base(const std::string& archivePath);

    // Creates the first free candidate beside the archive. The creation itself
    // is the existence test, so a folder made at the same moment by someone
    // else is never taken over. On success folder is the new folder and the
    // result 0; otherwise folder is the candidate that could not be made and
    // the result its errno.
    static int CreateBesideArchive(const std::string& archivePath, std::string& folder);

    // Makes folder and every missing folder above it; an existing folder is
    // used as it is. topCreated is the highest folder made here (empty when
    // none was), also after a failure part-way. Returns 0 or the errno.
    static int CreateWithParents(const std::string& folder, std::string& topCreated);

    // Removes folder and everything below it; symbolic links are removed, not
    // followed. Returns 0 or the errno of the first thing that stayed.
    static int Remove(const std::string& folder);
};
