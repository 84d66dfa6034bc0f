#include "MvDecoderRoute.h"

#include "engine/MvArchiveFormat.h"
#include "MvUnsupportedMethodProbe.h"

namespace {

// The library's names of the formats that libarchive also reads and whose
// items name a compression method each. Formats without methods (tar, cpio,
// ar, ISO) or with the method in an outer stream never lack one item by item.
const wchar_t* const kStandInFormats[] = {L"7z", L"zip", L"Xar", L"Lzh", L"Cab"};

} // namespace

bool MvDecoderRoute::IsRar(const std::wstring& formatName)
{
    return formatName == L"Rar" || formatName == L"Rar5";
}

bool MvDecoderRoute::LibarchiveMayStandIn(const std::wstring& formatName)
{
    for (const wchar_t* name : kStandInFormats) {
        if (formatName == name) {
            return true;
        }
    }
    return false;
}

MvDecoderRoute::Decoder MvDecoderRoute::Choose(const std::wstring& formatName, bool rarDecodersLoaded,
                                               bool libraryLacksMethods)
{
    if (IsRar(formatName)) {
        return rarDecodersLoaded ? Decoder::Library : Decoder::Libarchive;
    }
    return libraryLacksMethods && LibarchiveMayStandIn(formatName) ? Decoder::Libarchive : Decoder::Library;
}

MvDecoderRoute::Decoder MvDecoderRoute::Choose(const MvArchiveFormat& format, IInArchive* reader,
                                               bool rarDecodersLoaded)
{
    const std::wstring name = format.Name();
    // The probe costs a start of decoding; only where its answer can matter.
    const bool lacks =
        !IsRar(name) && LibarchiveMayStandIn(name) && MvUnsupportedMethodProbe::LibraryLacksMethods(reader);
    return Choose(name, rarDecodersLoaded, lacks);
}
