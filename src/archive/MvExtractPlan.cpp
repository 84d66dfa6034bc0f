#include "MvExtractPlan.h"

#include <algorithm>
#include <cctype>
#include <numeric>
#include <sstream>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "engine/MvArchiveFormat.h"
#include "engine/MvPropVariant.h"
#include "engine/MvUtf8.h"
#include "MvArchive.h"
#include "MvArchiveExtractAction.h"

namespace {

// Besides its packed bytes, each item costs the making of its file: counted
// as this many packed bytes, so that thousands of small items share out
// evenly too.
constexpr std::uint64_t kItemCost = 4096;
// An LZMA coder whose dictionary the method text does not tell.
constexpr std::uint64_t kUnknownDictionary = 64u << 20;

// Groups of units that must stay in one share.
class UnitGroups {
public:
    UInt32 Add()
    {
        m_parent.push_back(static_cast<UInt32>(m_parent.size()));
        return m_parent.back();
    }
    UInt32 Find(UInt32 unit)
    {
        while (m_parent[unit] != unit) {
            m_parent[unit] = m_parent[m_parent[unit]];
            unit = m_parent[unit];
        }
        return unit;
    }
    void Join(UInt32 a, UInt32 b) { m_parent[Find(a)] = Find(b); }

private:
    std::vector<UInt32> m_parent;
};

std::uint64_t ReadNumber(const MvArchive& archive, UInt32 index, PROPID id)
{
    MvPropVariant value;
    archive.ReadProperty(index, id, &value);
    if (value.vt == VT_UI8) {
        return value.uhVal;
    }
    return value.vt == VT_UI4 ? value.ulVal : 0;
}

bool ReadBlock(const MvArchive& archive, UInt32 index, UInt32& block)
{
    MvPropVariant value;
    archive.ReadProperty(index, kpidBlock, &value);
    if (value.vt != VT_UI4) {
        return false;
    }
    block = value.ulVal;
    return true;
}

std::string ReadMethod(const MvArchive& archive, UInt32 index)
{
    MvPropVariant value;
    archive.ReadProperty(index, kpidMethod, &value);
    return value.vt == VT_BSTR && value.bstrVal != nullptr ? mvutf8::FromWide(value.bstrVal) : std::string();
}

std::string Join(const std::vector<std::string>& components, std::size_t count)
{
    std::string path;
    for (std::size_t i = 0; i < count; ++i) {
        if (i != 0) {
            path += '/';
        }
        path += components[i];
    }
    return path;
}

// "24" is 2^24 bytes; "1536k", "64m", "1g" and "300b" are amounts.
std::uint64_t ParseSize(const std::string& text)
{
    std::size_t digits = 0;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) {
        ++digits;
    }
    if (digits == 0 || digits > 12) {
        return 0;
    }
    const std::uint64_t value = std::stoull(text.substr(0, digits));
    const std::string suffix = text.substr(digits);
    if (suffix.empty()) {
        return value < 64 ? std::uint64_t(1) << value : value;
    }
    switch (suffix.size() == 1 ? std::tolower(static_cast<unsigned char>(suffix[0])) : 0) {
    case 'b':
        return value;
    case 'k':
        return value << 10;
    case 'm':
        return value << 20;
    case 'g':
        return value << 30;
    default:
        return 0;
    }
}

}  // namespace

std::uint64_t MvExtractPlan::DictionaryOfMethod(const std::string& method)
{
    std::uint64_t largest = 0;
    std::istringstream coders(method);
    std::string coder;
    while (coders >> coder) {
        std::vector<std::string> parts;
        std::istringstream fields(coder);
        for (std::string field; std::getline(fields, field, ':');) {
            parts.push_back(field);
        }
        std::string name = parts.empty() ? std::string() : parts[0];
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
        if (name == "LZMA" || name == "LZMA2") {
            const std::uint64_t size = parts.size() > 1 ? ParseSize(parts[1]) : 0;
            largest = std::max(largest, size != 0 ? size : kUnknownDictionary);
        } else if (name == "PPMD") {
            for (const std::string& part : parts) {
                if (part.compare(0, 3, "mem") == 0) {
                    largest = std::max(largest, ParseSize(part.substr(3)));
                }
            }
        }
    }
    return largest;
}

MvExtractPlan MvExtractPlan::Make(const MvArchive& archive, const Limits& limits)
{
    MvExtractPlan plan;
    // A hard link needs the file it points at made before it, by its reader.
    if (limits.readers == 1 || archive.ReopenPath().empty() || archive.HasHardLinks()) {
        return plan;
    }
    const std::wstring format = archive.Format()->Name();
    const bool sevenZip = format == L"7z";
    if (!sevenZip && format != L"zip") {
        return plan;
    }
    unsigned readers = limits.readers != 0 ? limits.readers : std::max(1u, std::thread::hardware_concurrency());
    readers = std::min(readers, kMostReaders);
    if (readers < 2) {
        return plan;
    }

    // A unit is a 7z block with all its items, or an item alone.
    UnitGroups groups;
    std::vector<UInt32> unitOfItem(archive.ItemCount());
    std::vector<std::uint64_t> itemSize(archive.ItemCount());
    std::vector<std::uint64_t> unitLoad;
    std::unordered_map<UInt32, UInt32> unitOfBlock;
    // Per block: the memory its decoder needs, the dictionary or the block's
    // unpacked size, whichever is smaller.
    std::unordered_map<UInt32, std::uint64_t> blockDictionary;
    std::unordered_map<UInt32, std::uint64_t> blockUnpacked;
    std::uint64_t packedTotal = 0;
    std::unordered_map<std::string, UInt32> unitAtPath;
    std::unordered_set<std::string> folders;
    std::vector<std::string> filePaths;
    for (UInt32 index = 0; index < archive.ItemCount(); ++index) {
        const MvArchiveItem* item = archive.GetItem(index);
        if (item == nullptr) {
            return plan;
        }
        const std::uint64_t packed = ReadNumber(archive, index, kpidPackSize);
        const std::uint64_t unpacked = ReadNumber(archive, index, kpidSize);
        itemSize[index] = unpacked;
        packedTotal += packed;
        UInt32 block = 0;
        UInt32 unit;
        if (sevenZip && ReadBlock(archive, index, block)) {
            const auto found = unitOfBlock.find(block);
            if (found == unitOfBlock.end()) {
                unit = groups.Add();
                unitLoad.push_back(0);
                unitOfBlock.emplace(block, unit);
                blockDictionary[block] = DictionaryOfMethod(ReadMethod(archive, index));
            } else {
                unit = found->second;
            }
            blockUnpacked[block] += unpacked;
        } else {
            unit = groups.Add();
            unitLoad.push_back(0);
        }
        unitOfItem[index] = unit;
        unitLoad[unit] += packed + kItemCost;

        const std::vector<std::string> components = MvArchiveExtractAction::TargetComponents(*item);
        for (std::size_t count = components.empty() ? 0 : components.size() - 1; count > 0; --count) {
            // Its shorter prefixes are there already when this one is.
            if (!folders.insert(Join(components, count)).second) {
                break;
            }
        }
        std::string path = Join(components, components.size());
        if (item->IsFolder()) {
            folders.insert(path);
        } else {
            filePaths.push_back(path);
        }
        const auto [atPath, first] = unitAtPath.emplace(std::move(path), unit);
        if (!first) {
            groups.Join(unit, atPath->second);
        }
    }
    for (const std::string& path : filePaths) {
        if (folders.count(path) != 0) {
            return plan;
        }
    }
    if (sevenZip && unitOfBlock.size() < 2) {
        return plan;
    }
    if (limits.readers == 0 && packedTotal < limits.minimumPackedSize) {
        return plan;
    }
    std::uint64_t decoderMemory = 0;
    for (const auto& [block, dictionary] : blockDictionary) {
        decoderMemory = std::max(decoderMemory, std::min(dictionary, blockUnpacked[block]));
    }
    if (decoderMemory != 0) {
        readers = static_cast<unsigned>(std::min<std::uint64_t>(readers, kDecoderMemoryBudget / decoderMemory));
    }

    // The groups, each in archive order.
    std::unordered_map<UInt32, std::size_t> groupOfRoot;
    std::vector<std::vector<UInt32>> groupItems;
    std::vector<std::uint64_t> groupLoad;
    std::vector<bool> unitCounted(unitLoad.size(), false);
    for (UInt32 index = 0; index < unitOfItem.size(); ++index) {
        const UInt32 unit = unitOfItem[index];
        const auto [found, added] = groupOfRoot.emplace(groups.Find(unit), groupItems.size());
        if (added) {
            groupItems.emplace_back();
            groupLoad.push_back(0);
        }
        groupItems[found->second].push_back(index);
        if (!unitCounted[unit]) {
            unitCounted[unit] = true;
            groupLoad[found->second] += unitLoad[unit];
        }
    }
    readers = static_cast<unsigned>(std::min<std::size_t>(readers, groupItems.size()));
    if (readers < 2) {
        return plan;
    }

    // The largest first, each onto the share with the least so far.
    std::vector<std::size_t> order(groupItems.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return groupLoad[a] > groupLoad[b]; });
    plan.m_shares.assign(readers, {});
    std::vector<std::uint64_t> shareLoad(readers, 0);
    for (const std::size_t group : order) {
        const std::size_t share = static_cast<std::size_t>(
            std::min_element(shareLoad.begin(), shareLoad.end()) - shareLoad.begin());
        shareLoad[share] += groupLoad[group];
        auto& items = plan.m_shares[share];
        items.insert(items.end(), groupItems[group].begin(), groupItems[group].end());
    }
    plan.m_shareSizes.assign(readers, 0);
    for (std::size_t share = 0; share < readers; ++share) {
        auto& items = plan.m_shares[share];
        std::sort(items.begin(), items.end());
        for (const UInt32 index : items) {
            plan.m_shareSizes[share] += itemSize[index];
        }
    }
    return plan;
}
