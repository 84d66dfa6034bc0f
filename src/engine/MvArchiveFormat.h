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
    std::wstring GetDefaultItemName(const std::wstring& name) const;

    // The signatures tried in order: the single one, then the multi-signature records.
    std::vector<std::string> Signatures() const;

    UInt32 Index() const { return m_index; }
    // The handler's flags (0 when it gives none). kFindSignature: the format
    // may stand behind other data, found by its signature; kPreArchive: an
    // executable that may carry an archive behind it; kUseGlobalOffset: the
    // handler found further in is opened on the whole file, positioned where
    // the archive starts, so that it can read offsets counted from the file's
    // start as well as from its own.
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
