// Chooses and creates the new folder beside an archive that its items are
// extracted into: the archive's name without its last extension, then with
// "_1", "_2" ... until a name is free.
#pragma once

#include <string>

#include <wx/string.h>

class MvExtractDestination {
public:
    // The file name without its last extension; "." and ".." stay whole.
    static wxString Stem(const wxString& fileName);
    // The archive's folder joined with the stem (no "/" added for an empty stem).
    static wxString Base(const wxString& archivePath);

    // Creates the first free candidate. The creation itself is the existence
    // test, so a folder made at the same moment by someone else is never taken
    // over. On success folder is the new folder and the result 0; otherwise
    // folder is the candidate that could not be made and the result its errno.
    static int Create(const wxString& archivePath, wxString& folder);

    // Removes folder and everything below it; symbolic links are removed, not followed.
    static void Remove(const wxString& folder);

    static std::string FileSystemPath(const wxString& path);
};
