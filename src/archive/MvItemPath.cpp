/*
 * Builds a destination-relative path. count must not exceed components.size(); zero gives "".
 */
#include "MvItemPath.h"

std::string MvItemPath::Join(const std::vector<std::string>& components, std::size_t count)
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
