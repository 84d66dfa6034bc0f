// Symbolic link items, made only once every file of the run is in place, the
// way GNU tar delays them: while the run goes on, each link's path holds an
// empty regular placeholder, so no item can ever be written "through" a link
// the archive just made. At the end each link replaces its placeholder when
// the placeholder is still the same file (a later item of the same path wins)
// and when its target, taken relative to the link's own folder, stays inside
// the destination, following this run's other links and any link already in
// the destination on the way. Any other link is left out and reported.
//
// Not thread-safe: its owner (MvExtractedTree) guards it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/MvComTypes.h"

class MvKeptFiles;
class MvNoFollowFolder;

class MvDeferredLinks {
public:
    struct Link {
        UInt32 index = 0;                     // the item's, which orders the links
        std::vector<std::string> components;  // the link's path below the destination
        std::string target;                   // as stored
        // What the link's path held when its item came: the placeholder the
        // run made, or what was there before.
        dev_t device = 0;
        ino_t inode = 0;
        bool placeholderMade = false;
    };
    // A link that was not made: its path below the destination and its target.
    struct LeftOut {
        std::string path;
        std::string target;
    };

    void Add(Link link);
    bool Empty() const { return m_links.empty(); }

    // Makes the links that stay inside destination, in the archive's order;
    // what they replace that was there before the run is kept aside in kept.
    // The others are appended to leftOut and their placeholders removed. A
    // link that cannot be made fails with its errno.
    [[nodiscard]] HRESULT CreateAll(const std::string& destination, MvKeptFiles& kept, std::vector<LeftOut>& leftOut);

private:
    using Components = std::vector<std::string>;

    bool StaysInside(const std::string& destination, const Link& link) const;
    // Where target, seen from folder, leads once every link on the way is
    // followed; nothing when it climbs out, is absolute or loops.
    std::optional<Components> Resolve(const std::string& destination, Components folder, const std::string& target,
                                      int& hops) const;
    // The target of the link at path: one of this run's, or one already on
    // the disk; nothing when path is no link.
    std::optional<std::string> LinkAt(const std::string& destination, const Components& path) const;
    HRESULT CreateOne(const std::string& destination, const Link& link, MvKeptFiles& kept, bool& leftOut);
    // The link's folder, opened without following links; kept open for the
    // next link, which most often lies in the same folder.
    const MvNoFollowFolder& FolderOf(const std::string& destination, const Link& link);

    std::vector<Link> m_links;
    // Path below the destination -> the last link item at that path.
    std::map<std::string, std::size_t> m_latest;
    // During CreateAll: the folder of the last link made, and its path.
    std::shared_ptr<MvNoFollowFolder> m_folder;
    std::string m_folderPath;
};
