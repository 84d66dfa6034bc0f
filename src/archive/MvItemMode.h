// An item's stored Unix mode, read once per item: what kind of entry the
// archive says it is (a symbolic link has to be told apart from a file that
// holds text) and the permission bits that go with it. Only the rwx bits of
// user, group and other ever reach the disk: set-id and sticky bits never do,
// and the process's file-creation mask still applies, as for tar and unzip run
// by a normal user. Archives without a Unix mode (ZIPs from Windows, say) give
// no bits, and the caller keeps its default.
#pragma once

#include <sys/types.h>

#include "engine/MvComTypes.h"

class MvArchive;

class MvItemMode {
public:
    enum class Kind { Unknown, File, Folder, SymbolicLink, Other };

    // Reads kpidPosixAttrib, else the Unix half of kpidAttrib. A property the
    // reader cannot read fails, rather than lose the bits or mistake a link
    // for a file.
    [[nodiscard]] static HRESULT Read(const MvArchive& archive, UInt32 index, MvItemMode& mode);
    // From a raw st_mode-style value (type and permission bits), 0 for none.
    static MvItemMode FromStored(UInt32 stored);

    Kind GetKind() const { return m_kind; }
    bool IsSymbolicLink() const { return m_kind == Kind::SymbolicLink; }
    // The stored rwx bits when the mode is of kind, else fallback.
    mode_t PermissionsFor(Kind kind, mode_t fallback) const;

    // The process's file-creation mask, read without changing it where the
    // system tells it (another thread creating a file meanwhile would
    // otherwise see a wrong mask).
    static mode_t ProcessUmask();

private:
    Kind m_kind = Kind::Unknown;
    mode_t m_permissions = 0;
};
