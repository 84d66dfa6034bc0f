// A new, empty file beside an archive's destination that the archive is written
// into. Only Commit puts it in the destination's place; otherwise it is removed
// when this object goes, so a failed or cancelled compression never touches what
// was at the destination before.
#pragma once

#include <string>

class MvTemporaryArchiveFile {
public:
    // Creates the file exclusively in the destination's folder; check IsCreated.
    explicit MvTemporaryArchiveFile(const std::string& destination);
    ~MvTemporaryArchiveFile();
    MvTemporaryArchiveFile(const MvTemporaryArchiveFile&) = delete;
    MvTemporaryArchiveFile& operator=(const MvTemporaryArchiveFile&) = delete;

    bool IsCreated() const { return !m_path.empty(); }
    const std::string& Path() const { return m_path; }

    // Moves the file onto the destination name in one step; false leaves the
    // destination as it was (and the file is still removed later).
    bool Commit();

private:
    void Create();

    std::string m_destination;
    std::string m_path;
    bool m_committed = false;
};
