// Which code decodes the items of an archive that the library has opened: the
// library's own decoders, or libarchive behind the same reader interface
// (MvLibarchiveInArchive). RAR goes to libarchive unless a codec module offers
// the RAR decoders; any other archive goes there when the library cannot
// decode its methods (the items it reaches first all answer "unsupported
// method") and libarchive reads its format; a tar goes there when the
// library's reader misreads a member: sparse members, whose holes it drops
// (GNU's old form) or does not know at all (the pax forms, listed as their
// stored pieces), and GNU headers whose time fields it takes for a name
// prefix (as GNU tar writes them for incremental dumps). Never decided from
// the file name.
#pragma once

#include <string>
#include <vector>

#include "engine/MvComRef.h"
#include "engine/MvInterfaces.h"

class MvArchiveFormat;

class MvDecoderRoute {
public:
    enum class Decoder { Library, Libarchive };

    // reader: the library's reader of format, opened. rarDecodersLoaded: a
    // codec module offering the RAR decoders is loaded
    // (MvArchiveEngine::HasRarDecoders).
    static Decoder Choose(const MvArchiveFormat& format, IInArchive* reader, bool rarDecodersLoaded);
    // The same rule on the format's name, with the probe's answer given.
    static Decoder Choose(const std::wstring& formatName, bool rarDecodersLoaded, bool libraryLacksMethods,
                          bool libraryMisreadsTar = false);
    // The reader that decodes the items: reader itself (for cpio, with its
    // empty hard links made links: MvCpioLinkInArchive), or libarchive
    // behind it (then throughLibarchive is set). volumePaths: the files the archive
    // was opened on, the first volume first.
    static MvComRef<IInArchive> Route(const MvArchiveFormat& format, MvComRef<IInArchive> reader,
                                      const std::vector<std::string>& volumePaths, bool rarDecodersLoaded,
                                      bool& throughLibarchive);

    static bool IsRar(const std::wstring& formatName);
    // Formats whose items carry compression methods that the library may lack
    // and that libarchive reads.
    static bool LibarchiveMayStandIn(const std::wstring& formatName);
    // Whether the library's reader of a tar misreads the item: a sparse
    // member (GNU's old form says so in its characteristics, the pax forms
    // leave their records unapplied in the item's comment), or a GNU header
    // read with a name prefix, a field that GNU headers do not have.
    static bool MisreadsTarMember(IInArchive* reader, UInt32 index);
    static bool MisreadsTar(IInArchive* reader);
    // Whether a 7z's list of methods (its kpidMethod, "LZMA2:24 BCJ") names
    // only methods the library decodes itself, so that no probe is needed.
    // A method the library does not know is listed by its hex id and never
    // matches; an empty list answers false.
    static bool ListsOnlyLibraryMethods(IInArchive* reader);
};
