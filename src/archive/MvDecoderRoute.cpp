#include "MvDecoderRoute.h"

#include <sstream>

#include "engine/MvArchiveEngine.h"
#include "engine/MvArchiveFormat.h"
#include "engine/MvBstr.h"
#include "engine/MvPropVariant.h"
#include "MvCpioLinkInArchive.h"
#include "MvLibarchiveInArchive.h"
#include "MvUnsupportedMethodProbe.h"

namespace {

// The library's names of the formats that libarchive also reads and whose
// items name a compression method each. Formats without methods (tar, cpio,
// ar, ISO) or with the method in an outer stream never lack one item by item.
const wchar_t* const kStandInFormats[] = {L"7z", L"zip", L"Xar", L"Lzh", L"Cab"};

std::wstring TextProperty(IInArchive* reader, UInt32 index, PROPID id)
{
    MvPropVariant value;
    reader->GetProperty(index, id, &value);
    return value.vt == VT_BSTR && value.bstrVal != nullptr ? mvcom::BstrToWString(value.bstrVal) : std::wstring();
}

bool HasToken(const std::wstring& text, const wchar_t* wanted)
{
    std::wistringstream tokens(text);
    std::wstring token;
    while (tokens >> token) {
        if (token == wanted) {
            return true;
        }
    }
    return false;
}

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

bool MvDecoderRoute::MisreadsTarMember(IInArchive* reader, UInt32 index)
{
    const std::wstring characteristics = TextProperty(reader, index, kpidCharacts);
    return HasToken(characteristics, L"SPARSE") ||
           (HasToken(characteristics, L"GNU") && HasToken(characteristics, L"PREFIX")) ||
           TextProperty(reader, index, kpidComment).find(L"GNU.sparse.") != std::wstring::npos;
}

bool MvDecoderRoute::MisreadsTar(IInArchive* reader)
{
    UInt32 count = 0;
    reader->GetNumberOfItems(&count);
    for (UInt32 i = 0; i < count; ++i) {
        if (MisreadsTarMember(reader, i)) {
            return true;
        }
    }
    return false;
}

bool MvDecoderRoute::ListsOnlyLibraryMethods(IInArchive* reader)
{
    MvPropVariant value;
    if (reader->GetArchiveProperty(kpidMethod, &value) != S_OK || value.vt != VT_BSTR ||
        value.bstrVal == nullptr) {
        return false;
    }
    const MvArchiveLibrary& library = MvArchiveEngine::Instance().Library();
    std::wistringstream tokens(mvcom::BstrToWString(value.bstrVal));
    std::wstring token;
    bool any = false;
    while (tokens >> token) {
        // A coder's settings follow its name after a colon: "LZMA:24", "7zAES:19".
        if (!library.DecodesMethod(token.substr(0, token.find(L':')))) {
            return false;
        }
        any = true;
    }
    return any;
}

MvDecoderRoute::Decoder MvDecoderRoute::Choose(const std::wstring& formatName, bool rarDecodersLoaded,
                                               bool libraryLacksMethods, bool libraryMisreadsTar)
{
    if (IsRar(formatName)) {
        return rarDecodersLoaded ? Decoder::Library : Decoder::Libarchive;
    }
    if (formatName == L"tar") {
        return libraryMisreadsTar ? Decoder::Libarchive : Decoder::Library;
    }
    return libraryLacksMethods && LibarchiveMayStandIn(formatName) ? Decoder::Libarchive : Decoder::Library;
}

MvDecoderRoute::Decoder MvDecoderRoute::Choose(const MvArchiveFormat& format, IInArchive* reader,
                                               bool rarDecodersLoaded)
{
    const std::wstring name = format.Name();
    // The probe costs a start of decoding (a hundredth of a second on a
    // large 7z block, as much as the whole gain of the plan), so only where
    // its answer can matter. A 7z names its coders as the library names its
    // own; other formats name their methods otherwise, and are probed.
    const bool namesKnownMethods = name == L"7z" && ListsOnlyLibraryMethods(reader);
    const bool lacks = !IsRar(name) && LibarchiveMayStandIn(name) && !namesKnownMethods &&
                       MvUnsupportedMethodProbe::LibraryLacksMethods(reader);
    const bool misread = name == L"tar" && MisreadsTar(reader);
    return Choose(name, rarDecodersLoaded, lacks, misread);
}

MvComRef<IInArchive> MvDecoderRoute::Route(const MvArchiveFormat& format, MvComRef<IInArchive> reader,
                                           const std::vector<std::string>& volumePaths, bool rarDecodersLoaded,
                                           bool& throughLibarchive)
{
    throughLibarchive = false;
    const std::wstring name = format.Name();
    if (Choose(format, reader.Get(), rarDecodersLoaded) == Decoder::Library) {
        if (name == L"Cpio") {
            return MvCpioLinkInArchive::For(reader.Get());
        }
        return reader;
    }
    if (name == L"tar") {
        // Only where libarchive lists the same members: a tar further in
        // a file, or one that libarchive reads otherwise, stays the library's.
        MvComRef<IInArchive> whole = MvLibarchiveInArchive::ForMisreadTar(reader.Get(), volumePaths, MisreadsTarMember);
        throughLibarchive = whole.Get() != nullptr;
        if (throughLibarchive) {
            return whole;
        }
        return reader;
    }
    throughLibarchive = true;
    const auto kind = IsRar(name) ? MvLibarchiveInArchive::Kind::Rar : MvLibarchiveInArchive::Kind::LibraryLacksMethods;
    return MvComRef<IInArchive>(new MvLibarchiveInArchive(reader.Get(), volumePaths, kind));
}
