#include "MvArchiveItem.h"

MvArchiveItem::MvArchiveItem(UInt32 index, bool folder, std::wstring path)
    : m_index(index), m_folder(folder), m_path(std::move(path))
{
    const std::size_t slash = m_path.rfind(L'/');
    if (slash == std::wstring::npos) {
        m_namePart = m_path;
    } else {
        m_folderPart = m_path.substr(0, slash);
        m_namePart = m_path.substr(slash + 1);
    }
}
