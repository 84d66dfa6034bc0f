#include "MvExtractPlan.h"

#include <algorithm>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "engine/MvArchiveFormat.h"
#include "engine/MvPropVariant.h"
#include "engine/MvUtf8.h"
#include "MvArchive.h"
#include "MvArchiveExtractAction.h"
#include "MvItemPath.h"

namespace {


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

// A property the reader cannot read (rather than one it does not have) leaves
// the plan without what it rests on: the helpers below then answer false,
// and the archive keeps the single reader.

// 0 for a size the reader does not know.
bool ReadNumber(const MvArchive& archive, UInt32 index, PROPID id, std::uint64_t& number)
{
    MvPropVariant value;
    if (archive.ReadProperty(index, id, &value) != S_OK) {
        return false;
    }
    number = value.vt == VT_UI8 ? value.uhVal : (value.vt == VT_UI4 ? value.ulVal : 0);
    return true;
}

// hasBlock false for an item outside any block.
bool ReadBlock(const MvArchive& archive, UInt32 index, bool& hasBlock, UInt32& block)
{
    MvPropVariant value;
    if (archive.ReadProperty(index, kpidBlock, &value) != S_OK) {
        return false;
    }
    hasBlock = value.vt == VT_UI4;
    block = hasBlock ? value.ulVal : 0;
    return true;
}

// Empty for a method the reader does not name.
bool ReadMethod(const MvArchive& archive, UInt32 index, std::string& method)
{
    MvPropVariant value;
    if (archive.ReadProperty(index, kpidMethod, &value) != S_OK) {
        return false;
    }
    method = value.vt == VT_BSTR && value.bstrVal != nullptr ? mvutf8::FromWide(value.bstrVal) : std::string();
    return true;
}

}  // namespace

std::uint64_t MvExtractPlan::DictionaryOfMethod(const std::string& method)
{
    return MvDecodeCostModel::DictionaryOfMethod(method);
}

// What the items of an archive tell about sharing them out. A unit is a 7z
// block with all its items, or an item alone.
struct MvExtractPlan::ItemSurvey {
    explicit ItemSurvey(UInt32 itemCount) : unitOfItem(itemCount), itemSize(itemCount) {}

    UnitGroups groups;
    std::vector<UInt32> unitOfItem;
    std::vector<std::uint64_t> itemSize;
    std::vector<MvDecodeCostModel::Unit> units;
    std::unordered_map<UInt32, UInt32> unitOfBlock;
    // Per block: the memory its decoder needs, the dictionary or the block's
    // unpacked size, whichever is smaller.
    std::unordered_map<UInt32, std::uint64_t> blockDictionary;
    std::unordered_map<UInt32, std::uint64_t> blockUnpacked;
    std::uint64_t packedTotal = 0;
    std::unordered_map<std::string, UInt32> unitAtPath;
    std::unordered_set<std::string> folders;
    std::vector<std::string> filePaths;
};

// Units that must stay in one share, each group's items in archive order.
struct MvExtractPlan::ItemGroups {
    std::vector<std::vector<UInt32>> items;
    std::vector<MvDecodeCostModel::Group> units;
};

MvExtractPlan MvExtractPlan::Make(const MvArchive& archive, const Limits& limits)
{
    MvExtractPlan plan;
    unsigned readers = ReadersWanted(archive, limits);
    if (readers < 2) {
        return plan;
    }
    const bool sevenZip = archive.Format()->Name() == L"7z";
    ItemSurvey survey(archive.ItemCount());
    if (!SurveyItems(archive, sevenZip, survey)) {
        return plan;
    }
    if (sevenZip && survey.unitOfBlock.size() < 2) {
        return plan;
    }
    if (limits.readers == 0 && survey.packedTotal < limits.minimumPackedSize) {
        return plan;
    }
    // The paths last: the archives that keep one reader anyway need not pay for them.
    if (!SurveyPaths(archive, survey) || FileStandsWhereFolderIs(survey)) {
        return plan;
    }
    readers = FitDecoderMemory(survey, readers);
    const ItemGroups groups = GroupItems(survey);
    readers = static_cast<unsigned>(std::min<std::size_t>(readers, groups.items.size()));
    if (readers < 2) {
        return plan;
    }
    const MvDecodeCostModel model(limits.cores != 0 ? limits.cores : std::max(1u, std::thread::hardware_concurrency()));
    // Readers asked for are given, balanced by time, even where one would be faster.
    const MvDecodeCostModel::Choice choice =
        limits.readers == 0 ? model.Choose(groups.units, readers) : model.Share(groups.units, readers);
    if (choice.readers >= 2) {
        plan.ShareOut(survey, groups, choice);
    }
    return plan;
}

unsigned MvExtractPlan::ReadersWanted(const MvArchive& archive, const Limits& limits)
{
    // A hard link needs the file it points at made before it, by its reader.
    if (limits.readers == 1 || archive.ReopenPath().empty() || archive.HasHardLinks()) {
        return 1;
    }
    const std::wstring format = archive.Format()->Name();
    if (format != L"7z" && format != L"zip") {
        return 1;
    }
    const unsigned readers =
        limits.readers != 0 ? limits.readers : std::max(1u, std::thread::hardware_concurrency());
    return std::min(readers, kMostReaders);
}

bool MvExtractPlan::SurveyItems(const MvArchive& archive, bool sevenZip, ItemSurvey& survey)
{
    for (UInt32 index = 0; index < archive.ItemCount(); ++index) {
        if (!SurveyItem(archive, index, sevenZip, survey)) {
            return false;
        }
    }
    return true;
}

bool MvExtractPlan::SurveyPaths(const MvArchive& archive, ItemSurvey& survey)
{
    for (UInt32 index = 0; index < archive.ItemCount(); ++index) {
        const MvArchiveItem* item = archive.GetItem(index);
        if (item == nullptr) {
            return false;
        }
        NoteItemPath(*item, survey.unitOfItem[index], survey);
    }
    return true;
}

bool MvExtractPlan::SurveyItem(const MvArchive& archive, UInt32 index, bool sevenZip, ItemSurvey& survey)
{
    std::uint64_t packed = 0;
    std::uint64_t unpacked = 0;
    bool hasBlock = false;
    UInt32 block = 0;
    if (!ReadNumber(archive, index, kpidPackSize, packed) || !ReadNumber(archive, index, kpidSize, unpacked) ||
        (sevenZip && !ReadBlock(archive, index, hasBlock, block))) {
        return false;
    }
    survey.itemSize[index] = unpacked;
    survey.packedTotal += packed;
    const auto found = hasBlock ? survey.unitOfBlock.find(block) : survey.unitOfBlock.end();
    UInt32 unit;
    if (found == survey.unitOfBlock.end()) {
        // A block's method is the same for all its items; a ZIP item has its own.
        std::string method;
        if (!ReadMethod(archive, index, method)) {
            return false;
        }
        unit = survey.groups.Add();
        survey.units.emplace_back();
        survey.units.back().method = method;
        if (hasBlock) {
            survey.unitOfBlock.emplace(block, unit);
            survey.blockDictionary[block] = DictionaryOfMethod(method);
        }
    } else {
        unit = found->second;
    }
    if (hasBlock) {
        survey.blockUnpacked[block] += unpacked;
    }
    survey.unitOfItem[index] = unit;
    MvDecodeCostModel::Unit& costs = survey.units[unit];
    costs.packed += packed;
    costs.unpacked += unpacked;
    costs.items += 1;
    return true;
}

void MvExtractPlan::NoteItemPath(const MvArchiveItem& item, UInt32 unit, ItemSurvey& survey)
{
    const std::vector<std::string> components = MvArchiveExtractAction::TargetComponents(item);
    for (std::size_t count = components.empty() ? 0 : components.size() - 1; count > 0; --count) {
        // Its shorter prefixes are there already when this one is.
        if (!survey.folders.insert(MvItemPath::Join(components, count)).second) {
            break;
        }
    }
    std::string path = MvItemPath::Join(components);
    if (item.IsFolder()) {
        survey.folders.insert(path);
    } else {
        survey.filePaths.push_back(path);
    }
    // The same path twice: both items in one share, so the last one wins.
    const auto [atPath, first] = survey.unitAtPath.emplace(std::move(path), unit);
    if (!first) {
        survey.groups.Join(unit, atPath->second);
    }
}

bool MvExtractPlan::FileStandsWhereFolderIs(const ItemSurvey& survey)
{
    return std::any_of(survey.filePaths.begin(), survey.filePaths.end(),
                       [&](const std::string& path) { return survey.folders.count(path) != 0; });
}

unsigned MvExtractPlan::FitDecoderMemory(const ItemSurvey& survey, unsigned readers)
{
    std::uint64_t decoderMemory = 0;
    for (const auto& [block, dictionary] : survey.blockDictionary) {
        decoderMemory = std::max(decoderMemory, std::min(dictionary, survey.blockUnpacked.at(block)));
    }
    if (decoderMemory == 0) {
        return readers;
    }
    return static_cast<unsigned>(std::min<std::uint64_t>(readers, kDecoderMemoryBudget / decoderMemory));
}

MvExtractPlan::ItemGroups MvExtractPlan::GroupItems(ItemSurvey& survey)
{
    ItemGroups groups;
    std::unordered_map<UInt32, std::size_t> groupOfRoot;
    std::vector<bool> unitCounted(survey.units.size(), false);
    for (UInt32 index = 0; index < survey.unitOfItem.size(); ++index) {
        const UInt32 unit = survey.unitOfItem[index];
        const auto [found, added] = groupOfRoot.emplace(survey.groups.Find(unit), groups.items.size());
        if (added) {
            groups.items.emplace_back();
            groups.units.emplace_back();
        }
        groups.items[found->second].push_back(index);
        if (!unitCounted[unit]) {
            unitCounted[unit] = true;
            groups.units[found->second].push_back(survey.units[unit]);
        }
    }
    return groups;
}

void MvExtractPlan::ShareOut(const ItemSurvey& survey, const ItemGroups& groups,
                             const MvDecodeCostModel::Choice& choice)
{
    m_decoderThreads = choice.decoderThreads;
    m_shares.assign(choice.shares.size(), {});
    m_shareSizes.assign(choice.shares.size(), 0);
    for (std::size_t share = 0; share < choice.shares.size(); ++share) {
        auto& items = m_shares[share];
        for (const std::size_t group : choice.shares[share]) {
            items.insert(items.end(), groups.items[group].begin(), groups.items[group].end());
        }
        std::sort(items.begin(), items.end());
        for (const UInt32 index : items) {
            m_shareSizes[share] += survey.itemSize[index];
        }
    }
}
