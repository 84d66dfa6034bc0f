/*
 * Keeps an item's path as bytes, taken as given or converted from wide text, and finds its last
 * slash once at construction so the folder and name parts can be cut from it as views, converting
 * back to wide text only on request.
 */
#include "MvArchiveItem.h"

#include "engine/MvUtf8.h"

MvArchiveItem::MvArchiveItem(UInt32 index, bool folder, const std::wstring& path)
    : m_path(mvutf8::FromWide(path)), m_index(index), m_folder(folder)
{
    m_lastSlash = m_path.rfind('/');
}

MvArchiveItem::MvArchiveItem(UInt32 index, bool folder, std::string pathBytes)
    : m_path(std::move(pathBytes)), m_index(index), m_folder(folder)
{
    m_lastSlash = m_path.rfind('/');
}

std::string_view MvArchiveItem::FolderPartBytes() const
{
    const std::string_view path(m_path);
    // For "a/b/c" the folder part is "a/b" and the name part "c"; both views point into m_path, so
    // they last only as long as the item.
    return m_lastSlash == kNoSlash ? std::string_view() : path.substr(0, m_lastSlash);
}

std::string_view MvArchiveItem::NamePartBytes() const
{
    const std::string_view path(m_path);
    return m_lastSlash == kNoSlash ? path : path.substr(m_lastSlash + 1);
}

std::wstring MvArchiveItem::Path() const
{
    return mvutf8::ToWide(m_path);
}

std::wstring MvArchiveItem::FolderPart() const
{
    return mvutf8::ToWide(std::string(FolderPartBytes()));
}

std::wstring MvArchiveItem::NamePart() const
{
    return mvutf8::ToWide(std::string(NamePartBytes()));
}
