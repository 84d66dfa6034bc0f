#include "MvArchive.h"

#include "../engine/MvArchiveFormat.h"
#include "../engine/MvBstr.h"
#include "../engine/MvPropVariant.h"
#include "../engine/MvReaderDamage.h"

namespace {
constexpr UInt32 kAllItems = 0xFFFFFFFFu;
}

MvArchive::MvArchive(const std::wstring& path, const MvArchiveFormat* format, IInArchive* reader,
                     UInt64 archiveSize)
    : m_path(path), m_reader(MvComRef<IInArchive>::Adopt(reader)), m_format(format), m_archiveSize(archiveSize)
{
    m_reader->GetNumberOfItems(&m_itemCount);
    m_items.reserve(m_itemCount);
    for (UInt32 i = 0; i < m_itemCount; ++i) {
        m_items.push_back(ReadItem(i));
    }
}

MvArchive::~MvArchive() = default;

std::wstring MvArchive::ArchiveFileName() const
{
    const std::size_t slash = m_path.rfind(L'/');
    return slash == std::wstring::npos ? m_path : m_path.substr(slash + 1);
}

MvArchiveItem MvArchive::ReadItem(UInt32 index) const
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
    return MvArchiveItem(index, folder, path);
}

const MvArchiveItem* MvArchive::GetItem(UInt32 index) const
{
    return index < m_items.size() ? &m_items[index] : nullptr;
}

HRESULT MvArchive::ExtractAll(IArchiveExtractCallback* callback) const
{
    return m_reader->Extract(nullptr, kAllItems, 0, callback);
}

void MvArchive::ReadProperty(UInt32 index, PROPID id, PROPVARIANT* value) const
{
    m_reader->GetProperty(index, id, value);
}

bool MvArchive::ReaderReportsDamage() const
{
    return MvReaderReportsDamage(m_reader.Get(), m_archiveSize);
}
