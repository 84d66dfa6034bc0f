/*
 * Wraps the library's cpio reader only when some items need a hard-link answer. For scans the
 * listing once, and if it finds any empty link, GetProperty answers kpidHardLink for those items
 * with the data carrier's path and hands every other query to the listing.
 */
#include "MvCpioLinkInArchive.h"

#include <optional>
#include <utility>

#include "engine/MvBstr.h"
#include "engine/MvPropVariant.h"

namespace {

// Reads a numeric property given as a 32- or 64-bit value. Any other type, an absent one included,
// gives no value.
std::optional<UInt64> Number(IInArchive* reader, UInt32 index, PROPID id)
{
    MvPropVariant value;
    reader->GetProperty(index, id, &value);
    if (value.vt == VT_UI8) {
        return value.uhVal;
    }
    if (value.vt == VT_UI4) {
        return value.ulVal;
    }
    return std::nullopt;
}

bool IsFolder(IInArchive* reader, UInt32 index)
{
    MvPropVariant value;
    reader->GetProperty(index, kpidIsDir, &value);
    return value.vt == VT_BOOL && value.boolVal != VARIANT_FALSE;
}

}  // namespace

MvComRef<IInArchive> MvCpioLinkInArchive::For(IInArchive* listing)
{
    MvComRef<MvCpioLinkInArchive> reader(new MvCpioLinkInArchive(listing));
    reader->FindEmptyLinks();
    // With nothing to add, the listing itself is returned and the wrapper goes unused.
    if (reader->m_linkTargets.empty()) {
        return MvComRef<IInArchive>(listing);
    }
    return MvComRef<IInArchive>(reader.Get());
}

void MvCpioLinkInArchive::FindEmptyLinks()
{
    UInt32 count = 0;
    m_listing->GetNumberOfItems(&count);
    // (inode, link count) -> the first item of that file that carries data.
    std::map<std::pair<UInt64, UInt64>, UInt32> carriers;
    for (UInt32 i = 0; i < count; ++i) {
        const std::optional<UInt64> links = Number(m_listing.Get(), i, kpidLinks);
        const std::optional<UInt64> inode = Number(m_listing.Get(), i, kpidINode);
        // Folders, items without inode or link count, and files with a single link can never be
        // empty links.
        if (!links || *links < 2 || !inode || IsFolder(m_listing.Get(), i)) {
            continue;
        }
        // Items match only when inode and link count both agree.
        const auto key = std::make_pair(*inode, *links);
        const auto carrier = carriers.find(key);
        // The first item with data for a key becomes its carrier, since emplace leaves an existing
        // entry alone. An empty item before any carrier stays as it is. Links of sizes 0, 100 and
        // 0 on one inode make only the third a link, to the second.
        if (Number(m_listing.Get(), i, kpidSize).value_or(0) != 0) {
            carriers.emplace(key, i);
        } else if (carrier != carriers.end()) {
            MvPropVariant path;
            m_listing->GetProperty(carrier->second, kpidPath, &path);
            if (path.vt == VT_BSTR && path.bstrVal != nullptr) {
                m_linkTargets[i] = mvcom::BstrToWString(path.bstrVal);
            }
        }
    }
}

HRESULT MvCpioLinkInArchive::QueryInterface(const GUID& iid, void** out)
{
    return MvAnswerQuery(iid, out, {{IID_IInArchive, static_cast<IInArchive*>(this)}});
}

HRESULT MvCpioLinkInArchive::GetProperty(UInt32 index, PROPID propID, PROPVARIANT* value)
{
    const auto link = m_linkTargets.find(index);
    if (link != m_linkTargets.end() && propID == kpidHardLink) {
        MvPropVariant answer;
        answer.SetString(link->second.c_str());
        return answer.Detach(value);
    }
    return m_listing->GetProperty(index, propID, value);
}
