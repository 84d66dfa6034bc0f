# The Debian package (`cpack -G DEB`, see scripts/package): everything the
# install rules put under the prefix, with the binaries stripped and the
# dependencies computed from the binaries by dpkg-shlibdeps. The archive
# library is loaded at run time, so it is named here.
set(CPACK_PACKAGE_NAME "morvel")
set(CPACK_PACKAGE_VENDOR "The Morvel developers")
set(CPACK_PACKAGE_CONTACT "Morvel developers <morvel@users.noreply.github.com>")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "archive utility: extract archives, make ZIP, 7z and tar archives")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR "DEB")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The archive library and libarchive (for RAR) are loaded at run time, which
# dpkg-shlibdeps cannot see.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "p7zip-full, libarchive13")
# CPack puts the summary first and indents every line of this by one space.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Morvel extracts an archive into a new folder beside it with one
double-click, and makes ZIP, 7z, tar.gz and tar.xz archives from the files
and folders gathered in its window, with a password, a compression level
and volumes. Names from archives made on Chinese Windows are shown right.
The interface is in Chinese.
.
The package also has mvarc, the same extraction and compression on the
command line, and context-menu entries for Nautilus, Nemo, Dolphin and
Thunar.")
# Directories the package shares with the system stay owned by the system.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
