#include "MvSingleTopFolder.h"

#include <vector>

#include "MvArchive.h"
#include "MvArchiveExtractAction.h"

std::string MvSingleTopFolder::Find(const MvArchive& archive, const std::string& stem)
{
    if (stem.empty() || archive.ItemCount() == 0) {
        return std::string();
    }
    for (UInt32 index = 0; index < archive.ItemCount(); ++index) {
        const MvArchiveItem* item = archive.GetItem(index);
        if (item == nullptr) {
            return std::string();
        }
        // The same components extraction writes, so that "./proj/x" and
        // "proj//x" count as below proj as well.
        const std::vector<std::string> components = MvArchiveExtractAction::TargetComponents(*item);
        if (components.empty() || components[0] != stem) {
            return std::string();
        }
        // A file of that name would have to become the new folder itself.
        if (components.size() == 1 && !item->IsFolder()) {
            return std::string();
        }
    }
    return stem;
}
