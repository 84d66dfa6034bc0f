#include "MvItemMode.h"

#include <sys/stat.h>

#include <fstream>
#include <string>

#include "engine/MvPropVariant.h"
#include "MvArchive.h"

namespace {

// Unix mode bits travel in the upper half of kpidAttrib when this bit is set.
constexpr UInt32 kAttribUnixExtension = 0x8000;
constexpr mode_t kPermissionBits = 0777;

}  // namespace

HRESULT MvItemMode::Read(const MvArchive& archive, UInt32 index, MvItemMode& mode)
{
    mode = MvItemMode();
    MvPropVariant value;
    HRESULT result = archive.ReadProperty(index, kpidPosixAttrib, &value);
    if (result != S_OK) {
        return result;
    }
    if (value.vt == VT_UI4) {
        mode = FromStored(value.ulVal);
        return S_OK;
    }
    value.Clear();
    result = archive.ReadProperty(index, kpidAttrib, &value);
    if (result == S_OK && value.vt == VT_UI4 && (value.ulVal & kAttribUnixExtension) != 0) {
        mode = FromStored(value.ulVal >> 16);
    }
    return result;
}

MvItemMode MvItemMode::FromStored(UInt32 stored)
{
    MvItemMode mode;
    // Type bits that name nothing (as in a damaged header) or no type at all
    // say nothing about the item; `7z x` ignores such a mode too.
    switch (stored & S_IFMT) {
    case S_IFREG:
        mode.m_kind = Kind::File;
        break;
    case S_IFDIR:
        mode.m_kind = Kind::Folder;
        break;
    case S_IFLNK:
        mode.m_kind = Kind::SymbolicLink;
        break;
    case S_IFIFO:
    case S_IFCHR:
    case S_IFBLK:
    case S_IFSOCK:
        mode.m_kind = Kind::Other;
        break;
    default:
        return mode;
    }
    mode.m_permissions = static_cast<mode_t>(stored) & kPermissionBits;
    return mode;
}

mode_t MvItemMode::PermissionsFor(Kind kind, mode_t fallback) const
{
    return m_kind == kind ? m_permissions : fallback;
}

mode_t MvItemMode::ProcessUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 6, "Umask:") == 0) {
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8)) & kPermissionBits;
        }
    }
    // Kernels before 4.7 do not tell it: set and put back at once.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}
