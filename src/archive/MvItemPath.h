// An item's path below the destination as the extraction splits it into
// components (see MvArchiveExtractAction::TargetComponents).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class MvItemPath {
public:
    // The first count components joined by "/", relative to the destination.
    static std::string Join(const std::vector<std::string>& components, std::size_t count);
    // All of them.
    static std::string Join(const std::vector<std::string>& components)
    {
        return Join(components, components.size());
    }
};
