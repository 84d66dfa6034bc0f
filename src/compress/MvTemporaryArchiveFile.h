// The file a new archive is written into, beside its destination. Only Commit
// puts it in the destination's place, flushed to the disk first; on every other
// path it disappears, so a failed or cancelled compression never touches what
// was at the destination before.
//
// Where the file system offers unnamed files (O_TMPFILE) the file has no name
// until Commit, so even a killed process leaves nothing behind. Elsewhere it is
// a hidden ".NAME.morvel-XXXXXXXX.part" file (".morvel-XXXXXXXX.part" when
// NAME is too long for that to fit the file system's limit); such files that a killed run left
// and that are older than a day go the next time an archive is written into
// the same folder.
#pragma once

#include <string>

#include "engine/MvComTypes.h"

class MvTemporaryArchiveFile {
public:
    enum class Kind { Unnamed, Named };

    // Creates the file in the destination's folder, unnamed when the file
    // system allows and preferred is Unnamed; check IsCreated.
    explicit MvTemporaryArchiveFile(const std::string& destination, Kind preferred = Kind::Unnamed);
    ~MvTemporaryArchiveFile();
    MvTemporaryArchiveFile(const MvTemporaryArchiveFile&) = delete;
    MvTemporaryArchiveFile& operator=(const MvTemporaryArchiveFile&) = delete;

    bool IsCreated() const { return m_descriptor != -1; }
    // Why the file could not be created (errno as a result code).
    HRESULT CreationError() const { return m_creationError; }
    Kind GetKind() const { return m_kind; }

    // A descriptor of its own for one writer (the caller closes it); -1 and
    // errno set when none can be had.
    int DuplicateDescriptor() const;

    // Flushes the file, moves it onto the destination name in one step and
    // flushes the folder. A failure before the move leaves the destination as
    // it was (and the file still goes); the result keeps the errno.
    HRESULT Commit();

    // The name pattern of the named kind, for the clean-up and the tests.
    static bool IsPartFileName(const std::string& name);

private:
    bool CreateUnnamed();
    bool CreateNamed();
    HRESULT GiveUnnamedFileAName();
    HRESULT FlushFolder() const;
    std::string CandidateName();

    std::string m_destination;
    std::string m_folder;        // with its trailing '/', empty for the working folder
    std::string m_path;          // the file's name while it has one
    int m_descriptor = -1;
    Kind m_kind = Kind::Named;
    HRESULT m_creationError = S_OK;
    bool m_committed = false;
};
