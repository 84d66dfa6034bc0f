// One archive format of a loaded library: its handler properties, its content
// test and the rules derived from its extensions.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "MvInterfaces.h"
#include "MvPropVariant.h"

class MvArchiveLibrary;

class MvArchiveFormat {
public:
    MvArchiveFormat(MvArchiveLibrary* library, UInt32 index);

    bool MatchFile(const wchar_t* path) const;
    bool MatchFile(const std::string& path) const;
    bool MatchSignature(IInStream* stream) const;
    HRESULT CreateInArchive(IInArchive** out) const;
    // The name of a wrapper's one item that the wrapper's file name implies:
    // notes.txt.gz gives notes.txt, x.tgz and x.tlz give x.tar. A name the
    // format does not list gets a "~", so that the item never takes the
    // archive's own name.
    std::wstring GetDefaultItemName(const std::wstring& name) const;
    // An extension as the formats list it: tlz, the old name of a tar in an
    // LZMA stream, is listed as lzma; any other comes back as it is.
    static std::wstring ListedExtension(const std::wstring& extension);
    // The format's archive is one compressed or encoded stream whose single
    // item is another file (gzip, bzip2, xz, zstd, lzma, Z): the handler keeps
    // the file's name, or it names an extension that stands for a tar.
    bool IsStreamWrapper() const;

    // The signatures tried in order: the single one, then the multi-signature records.
    std::vector<std::string> Signatures() const;

    UInt32 Index() const { return m_index; }
    // The handler's flags (0 when it gives none). kFindSignature: the format
    // may stand behind other data, found by its signature; kPreArchive: an
    // executable that may carry an archive behind it; kUseGlobalOffset: the
    // handler found further in is opened on the whole file, positioned where
    // the archive starts, so that it can read offsets counted from the file's
    // start as well as from its own.
    // kKeepName: the archive's one item takes the archive's own name.
    static constexpr UInt32 kKeepName = 1u << 0;
    static constexpr UInt32 kFindSignature = 1u << 3;
    static constexpr UInt32 kUseGlobalOffset = 1u << 5;
    static constexpr UInt32 kPreArchive = 1u << 9;
    UInt32 Flags() const;
    // Where the signatures stand in a file of this format.
    UInt32 SignatureOffset() const;
    std::wstring Name() const;
    const std::vector<std::pair<std::wstring, std::wstring>>& ExtensionPairs() const
    {
        return m_extensionPairs;
    }

private:
    bool TestSignature(IInStream* stream, const std::string& signature) const;
    bool TestContent(IInStream* stream) const;
    void BuildExtensionPairs();

    std::vector<std::pair<std::wstring, std::wstring>> m_extensionPairs;
    MvArchiveLibrary* m_library;
    UInt32 m_index;
    MvPropVariant m_name;
    MvPropVariant m_classId;
    MvPropVariant m_flags;
    MvPropVariant m_update;
    MvPropVariant m_signatureOffset;
    MvPropVariant m_extension;
    MvPropVariant m_addExtension;
    MvPropVariant m_signature;
    MvPropVariant m_multiSignature;
    MvIsArcFunc m_isArc = nullptr;
};
