#include "MvDeferredLinks.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <utility>

#include "engine/MvResultCode.h"
#include "MvItemPath.h"
#include "MvKeptFiles.h"
#include "MvNoFollowFolder.h"

namespace {

// As many links on one way as the kernel follows before it gives up (ELOOP).
constexpr int kMaxHops = 40;

// Numbers the temporary names the links are made under before they replace
// their placeholders; atomic, as runs may finish on threads of their own.
std::atomic<unsigned> g_temporaryCounter{0};

std::vector<std::string> SplitTarget(const std::string& target)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= target.size()) {
        std::size_t end = target.find('/', start);
        if (end == std::string::npos) {
            end = target.size();
        }
        parts.push_back(target.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

}  // namespace

void MvDeferredLinks::Add(Link link)
{
    m_latest[MvItemPath::Join(link.components)] = m_links.size();
    m_links.push_back(std::move(link));
}

HRESULT MvDeferredLinks::CreateAll(const std::string& destination, MvKeptFiles& kept, std::vector<LeftOut>& leftOut)
{
    // Readers working side by side add their links in any order; the
    // archive's order makes the outcome the same as with one reader.
    std::vector<std::size_t> order;
    for (const auto& latest : m_latest) {
        order.push_back(latest.second);
    }
    std::sort(order.begin(), order.end(),
              [this](std::size_t a, std::size_t b) { return m_links[a].index < m_links[b].index; });
    for (const std::size_t position : order) {
        const Link& link = m_links[position];
        bool notMade = !StaysInside(destination, link);
        if (!notMade) {
            const HRESULT made = CreateOne(destination, link, kept, notMade);
            if (made != S_OK) {
                return made;
            }
        }
        if (notMade) {
            leftOut.push_back({MvItemPath::Join(link.components), link.target});
            // The placeholder goes, so that no empty file stands in for the
            // link; anything else at the path stays as it is.
            if (link.placeholderMade) {
                const std::string path = destination + "/" + MvItemPath::Join(link.components);
                struct stat status;
                if (::lstat(path.c_str(), &status) == 0 && status.st_dev == link.device &&
                    status.st_ino == link.inode) {
                    ::unlink(path.c_str());
                }
            }
        }
    }
    m_links.clear();
    m_latest.clear();
    m_folder.reset();
    return S_OK;
}

const MvNoFollowFolder& MvDeferredLinks::FolderOf(const std::string& destination, const Link& link)
{
    const std::string path = MvItemPath::Join(link.components, link.components.size() - 1);
    if (!m_folder || path != m_folderPath) {
        m_folder = std::make_shared<MvNoFollowFolder>(destination, link.components, link.components.size() - 1);
        m_folderPath = path;
    }
    return *m_folder;
}

bool MvDeferredLinks::StaysInside(const std::string& destination, const Link& link) const
{
    int hops = 0;
    Components folder(link.components.begin(), link.components.end() - 1);
    return Resolve(destination, std::move(folder), link.target, hops).has_value();
}

std::optional<MvDeferredLinks::Components> MvDeferredLinks::Resolve(const std::string& destination, Components folder,
                                                                    const std::string& target, int& hops) const
{
    if (target.empty() || target[0] == '/') {
        return std::nullopt;
    }
    Components path = std::move(folder);
    for (const std::string& part : SplitTarget(target)) {
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == "..") {
            if (path.empty()) {
                return std::nullopt;
            }
            path.pop_back();
            continue;
        }
        path.push_back(part);
        // A link on the way is followed before anything after it is taken,
        // as the kernel does: "link/.." is the link's target's parent.
        const std::optional<std::string> through = LinkAt(destination, path);
        if (through) {
            if (++hops > kMaxHops) {
                return std::nullopt;
            }
            path.pop_back();
            std::optional<Components> resolved = Resolve(destination, path, *through, hops);
            if (!resolved) {
                return std::nullopt;
            }
            path = std::move(*resolved);
        }
    }
    return path;
}

std::optional<std::string> MvDeferredLinks::LinkAt(const std::string& destination, const Components& path) const
{
    const auto latest = m_latest.find(MvItemPath::Join(path));
    if (latest != m_latest.end()) {
        return m_links[latest->second].target;
    }
    // Every component before the last has been taken through the links on
    // the way already, so this looks at nothing but the last one.
    const std::string full = destination + "/" + MvItemPath::Join(path);
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink(full.c_str(), buffer, sizeof buffer);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof buffer) {
        return std::nullopt;
    }
    return std::string(buffer, static_cast<std::size_t>(length));
}

HRESULT MvDeferredLinks::CreateOne(const std::string& destination, const Link& link, MvKeptFiles& kept,
                                   bool& leftOut)
{
    leftOut = false;
    const MvNoFollowFolder& folder = FolderOf(destination, link);
    if (!folder.IsOpen()) {
        return MvResultCode::FromErrno(folder.Error());
    }
    const std::string& name = link.components.back();
    struct stat status;
    if (::fstatat(folder.Descriptor(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        // Gone since: nothing is put in its place.
        return errno == ENOENT ? S_OK : MvResultCode::FromErrno(errno);
    }
    if (status.st_dev != link.device || status.st_ino != link.inode) {
        // A later item of the same path took the place, and wins.
        return S_OK;
    }
    if (S_ISDIR(status.st_mode)) {
        // A folder is never replaced by a link: its contents would go.
        leftOut = true;
        return S_OK;
    }
    const std::string temporary =
        ".mvlink-" + std::to_string(::getpid()) + "-" + std::to_string(++g_temporaryCounter);
    if (::symlinkat(link.target.c_str(), folder.Descriptor(), temporary.c_str()) != 0) {
        return MvResultCode::FromErrno(errno);
    }
    if (!link.placeholderMade) {
        const HRESULT keptAside = kept.Keep(destination + "/" + MvItemPath::Join(link.components));
        if (keptAside != S_OK) {
            ::unlinkat(folder.Descriptor(), temporary.c_str(), 0);
            return keptAside;
        }
    }
    if (::renameat(folder.Descriptor(), temporary.c_str(), folder.Descriptor(), name.c_str()) != 0) {
        const int error = errno;
        ::unlinkat(folder.Descriptor(), temporary.c_str(), 0);
        return MvResultCode::FromErrno(error);
    }
    return S_OK;
}
