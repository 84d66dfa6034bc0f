#include "MvExtractDestination.h"

#include <cerrno>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

#include <boost/filesystem.hpp>

#include "MvVolumeName.h"

namespace {

// Beyond this many taken names something is wrong with the folder, not the names.
const unsigned kMaxSuffix = 1000000;

std::string FileNameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path without trailing slashes, except for the root itself.
std::string WithoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// Everything before the last "/"; "/" for a folder at the root, empty for a
// bare name.
std::string ParentOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return std::string();
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

std::string MvExtractDestination::Stem(const std::string& fileName)
{
    if (fileName == "." || fileName == "..") {
        return fileName;
    }
    // Any volume of a set extracts the whole set, into a folder named after the set.
    const MvVolumeName volume(fileName);
    if (volume.IsVolume()) {
        return volume.SetStem();
    }
    const std::size_t dot = fileName.find_last_of('.');
    const std::string stem = dot == std::string::npos ? fileName : fileName.substr(0, dot);
    // A compressed tarball is named after what it holds: proj.tar.gz gives proj.
    const std::size_t tar = stem.size() > 4 ? stem.size() - 4 : std::string::npos;
    if (tar != std::string::npos && strcasecmp(stem.c_str() + tar, ".tar") == 0) {
        return stem.substr(0, tar);
    }
    return stem;
}

std::string MvExtractDestination::ArchiveStem(const std::string& archivePath)
{
    return Stem(FileNameOf(archivePath));
}

std::string MvExtractDestination::Base(const std::string& archivePath)
{
    // A relative path would put the folder beside the process's working
    // folder's idea of the archive, or at the root for a bare name.
    std::string absolute = archivePath;
    if (absolute.empty() || absolute[0] != '/') {
        boost::system::error_code error;
        absolute = boost::filesystem::current_path(error).string() + "/" + archivePath;
    }
    const std::size_t slash = absolute.find_last_of('/');
    const std::string folder = absolute.substr(0, slash);
    const std::string stem = ArchiveStem(absolute);
    return stem.empty() ? folder : folder + "/" + stem;
}

int MvExtractDestination::CreateBesideArchive(const std::string& archivePath, std::string& folder)
{
    const std::string base = Base(archivePath);
    folder = base;
    for (unsigned n = 1; n <= kMaxSuffix; ++n) {
        if (::mkdir(folder.c_str(), 0777) == 0) {
            return 0;
        }
        if (errno != EEXIST) {
            return errno;
        }
        folder = base + "_" + std::to_string(n);
    }
    return EEXIST;
}

int MvExtractDestination::CreateWithParents(const std::string& folder, std::string& topCreated)
{
    topCreated.clear();
    if (folder.empty()) {
        return ENOENT;
    }
    // Walk up to the first thing that exists; everything below it is ours to make.
    std::vector<std::string> missing;
    std::string path = WithoutTrailingSlashes(folder);
    struct stat status;
    while (!path.empty() && ::stat(path.c_str(), &status) != 0) {
        if (errno != ENOENT) {
            return errno;
        }
        missing.push_back(path);
        path = ParentOf(path);
    }
    if (!path.empty() && !S_ISDIR(status.st_mode)) {
        return ENOTDIR;
    }
    for (auto level = missing.rbegin(); level != missing.rend(); ++level) {
        if (::mkdir(level->c_str(), 0777) != 0) {
            return errno;
        }
        if (topCreated.empty()) {
            topCreated = *level;
        }
    }
    return 0;
}

int MvExtractDestination::Remove(const std::string& folder)
{
    boost::system::error_code error;
    boost::filesystem::remove_all(boost::filesystem::path(folder), error);
    return error.value();
}
