#include "MvArchive.h"

#include "../engine/MvArchiveFormat.h"
#include "../engine/MvBstr.h"
#include "../engine/MvPropVariant.h"

namespace {
constexpr UInt32 kAllItems = 0xFFFFFFFFu;
}

MvArchive::MvArchive(const std::wstring& path, const MvArchiveFormat* format, IInArchive* reader)
    : m_path(path), m_reader(reader), m_format(format)
{
    m_reader->GetNumberOfItems(&m_itemCount);
    m_items.reserve(m_itemCount);
    for (UInt32 i = 0; i < m_itemCount; ++i) {
        m_items.push_back(ReadItem(i));
    }
    for (const auto& item : m_items) {
        m_indexMap.emplace(item->Index(), item.get());
    }
}

MvArchive::~MvArchive()
{
    m_indexMap.clear();
    m_items.clear();
    m_reader->Release();
}

std::wstring MvArchive::ArchiveFileName() const
{
    const std::size_t slash = m_path.rfind(L'/');
    return slash == std::wstring::npos ? m_path : m_path.substr(slash + 1);
}

std::unique_ptr<MvArchiveItem> MvArchive::ReadItem(UInt32 index) const
{
    MvPropVariant value;
    m_reader->GetProperty(index, kpidPath, &value);
    std::wstring path;
    if (value.vt == VT_BSTR && value.bstrVal != nullptr) {
        path = mvcom::BstrToWString(value.bstrVal);
    } else {
        path = m_format->GetDefaultItemName(ArchiveFileName());
    }
    value.Clear();
    m_reader->GetProperty(index, kpidIsDir, &value);
    const bool folder = value.vt == VT_BOOL && (value.boolVal & 0xFF) != 0;
    return std::make_unique<MvArchiveItem>(index, folder, std::move(path));
}

const MvArchiveItem* MvArchive::GetItem(UInt32 index) const
{
    const auto found = m_indexMap.find(index);
    return found == m_indexMap.end() ? nullptr : found->second;
}

HRESULT MvArchive::ExtractAll(IArchiveExtractCallback* callback) const
{
    return m_reader->Extract(nullptr, kAllItems, 0, callback);
}
