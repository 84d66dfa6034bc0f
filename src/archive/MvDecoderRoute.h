// Which code decodes the items of an archive that the library has opened: the
// library's own decoders, or libarchive behind the same reader interface
// (MvLibarchiveInArchive). RAR goes to libarchive unless a codec module offers
// the RAR decoders; any other archive goes there when the library cannot
// decode its methods (the items it reaches first all answer "unsupported
// method") and libarchive reads its format. Never decided from the file name.
#pragma once

#include <string>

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
    static Decoder Choose(const std::wstring& formatName, bool rarDecodersLoaded, bool libraryLacksMethods);

    static bool IsRar(const std::wstring& formatName);
    // Formats whose items carry compression methods that the library may lack
    // and that libarchive reads.
    static bool LibarchiveMayStandIn(const std::wstring& formatName);
};
