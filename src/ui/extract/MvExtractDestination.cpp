#include "MvExtractDestination.h"

#include <cerrno>
#include <sys/stat.h>

#include <boost/filesystem.hpp>

#include <wx/filefn.h>

#include "engine/MvFileBase.h"

namespace {

// Beyond this many taken names something is wrong with the folder, not the names.
const unsigned kMaxSuffix = 1000000;

wxString FileNameOf(const wxString& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == wxString::npos ? path : path.substr(slash + 1);
}

}  // namespace

wxString MvExtractDestination::Stem(const wxString& fileName)
{
    if (fileName == "." || fileName == "..") {
        return fileName;
    }
    const size_t dot = fileName.find_last_of('.');
    return dot == wxString::npos ? fileName : fileName.substr(0, dot);
}

wxString MvExtractDestination::Base(const wxString& archivePath)
{
    // A relative path would put the folder beside the process's working
    // folder's idea of the archive, or at the root for a bare name.
    const wxString absolute = archivePath.StartsWith("/") ? archivePath : wxGetCwd() + "/" + archivePath;
    const size_t slash = absolute.find_last_of('/');
    const wxString folder = slash == wxString::npos ? wxString() : absolute.substr(0, slash);
    const wxString stem = Stem(FileNameOf(absolute));
    return stem.empty() ? folder : folder + "/" + stem;
}

std::string MvExtractDestination::FileSystemPath(const wxString& path)
{
    return MvFileBase::ToFileSystemPath(path.ToStdWstring());
}

int MvExtractDestination::Create(const wxString& archivePath, wxString& folder)
{
    const wxString base = Base(archivePath);
    folder = base;
    for (unsigned n = 1; n <= kMaxSuffix; ++n) {
        if (::mkdir(FileSystemPath(folder).c_str(), 0777) == 0) {
            return 0;
        }
        if (errno != EEXIST) {
            return errno;
        }
        folder = wxString::Format("%s_%u", base, n);
    }
    return EEXIST;
}

void MvExtractDestination::Remove(const wxString& folder)
{
    boost::system::error_code error;
    boost::filesystem::remove_all(boost::filesystem::path(FileSystemPath(folder)), error);
}
