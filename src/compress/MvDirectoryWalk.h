// Walks everything below one folder: entries in the order the file system lists
// them, "." and ".." left out, hidden entries included, a folder before its
// contents, links to folders reported but never entered. Each entry costs one
// status call relative to its open folder, which keeps the expansion of a
// folder with a hundred thousand entries well under a second.
#pragma once

#include <functional>
#include <string>
#include <sys/stat.h>

#include "engine/MvComTypes.h"

class MvDirectoryWalk {
public:
    // path: the entry as the folder's path plus "/" plus the names below it;
    // relative: the names below the folder joined by "/"; status: the entry's
    // status following links (of the link itself when links are kept), or
    // null when it could not be read (statusError then holds the errno). A
    // result other than S_OK ends the walk with it.
    using Visitor = std::function<HRESULT(const std::string& path, const std::string& relative,
                                          const struct stat* status, int statusError)>;

    explicit MvDirectoryWalk(Visitor visitor);

    // Before Run: a symbolic link is reported with its own status instead of
    // its target's, for a visitor that stores links as links and would
    // otherwise read each entry's status twice.
    void KeepLinks(bool keep) { m_keepLinks = keep; }

    // S_OK when every entry was visited; a visitor's result; or kListingFailed
    // when a folder could not be opened or read (FailedPath, FailedError say which).
    HRESULT Run(const std::string& root);

    static constexpr HRESULT kListingFailed = E_FAIL;
    // Whether the walk ended on a folder it could not list (not on a visitor's result).
    bool ListingHasFailed() const { return m_listingFailed; }
    const std::string& FailedPath() const { return m_failedPath; }
    int FailedError() const { return m_failedError; }

private:
    HRESULT WalkFolder(int folderDescriptor, const std::string& path, const std::string& relative);
    HRESULT VisitEntry(int folderDescriptor, const std::string& path, const std::string& relative,
                       const char* name, unsigned char type);
    HRESULT ListingFailed(const std::string& path, int error);

    Visitor m_visitor;
    bool m_keepLinks = false;
    bool m_listingFailed = false;
    std::string m_failedPath;
    int m_failedError = 0;
};
