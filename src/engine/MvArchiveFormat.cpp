/*
 * Reads one format's handler properties from the library by index into property variants, takes
 * its content-test function, and pairs each extension with its add-extension. MatchFile and
 * MatchSignature try each signature at the format's offset, then run the content test, and rewind
 * the stream to 0 after every read. CreateInArchive turns the stored class id into a library
 * object. GetDefaultItemName and IsStreamWrapper work from the extension pairs built at
 * construction.
 */
#include "MvArchiveFormat.h"

#include <algorithm>
#include <cstring>
#include <cwctype>

#include "MvArchiveLibrary.h"
#include "MvBstr.h"
#include "MvComRef.h"
#include "MvFileInStream.h"

namespace {

// The answers a content test gives: not this format, this format, or too few bytes to tell.
constexpr UInt32 kIsArcNo = 0;
constexpr UInt32 kIsArcYes = 1;
constexpr UInt32 kIsArcNeedMore = 2;
// The content test first reads 20 bytes, then 532, 1044 and so on while it asks for more.
constexpr UInt32 kFirstContentTestBytes = 20;
constexpr UInt32 kContentTestGrowth = 512;

// Splits a string property at single spaces and skips empty words, so doubled or edge spaces add
// nothing; a property of another type gives no words.
std::vector<std::wstring> SplitWords(const PROPVARIANT& value)
{
    std::vector<std::wstring> words;
    if (value.vt != VT_BSTR) {
        return words;
    }
    const std::wstring text = mvcom::BstrToWString(value.bstrVal);
    std::size_t start = 0;
    // After a trailing space start may equal text.size(); the last piece sets start to size + 1
    // and ends the loop, so "gz  tgz " gives gz and tgz.
    while (start <= text.size()) {
        std::size_t end = text.find(L' ', start);
        if (end == std::wstring::npos) {
            end = text.size();
        }
        if (end > start) {
            words.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return words;
}

// Takes the BSTR's byte length, not its character count, so a signature may hold zero bytes; a
// non-BSTR or null value gives an empty string.
std::string BytesOf(const PROPVARIANT& value)
{
    if (value.vt != VT_BSTR || value.bstrVal == nullptr) {
        return std::string();
    }
    return std::string(reinterpret_cast<const char*>(value.bstrVal),
                       mvcom::SysStringByteLen(value.bstrVal));
}

// Compares character by character through towlower, so the result follows the locale's case rules;
// different lengths never match.
bool EqualsIgnoringCase(const std::wstring& a, const std::wstring& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

MvArchiveFormat::MvArchiveFormat(MvArchiveLibrary* library, UInt32 index)
    : m_library(library), m_index(index)
{
    using namespace NArchive::NHandlerPropID;
    const MvGetHandlerProperty2Func getProperty = library->HandlerPropertyFunction();
    // The accessors check each member's type and fall back to empty or 0, so the properties are
    // not checked here.
    const std::pair<PROPID, MvPropVariant*> wanted[] = {
        {kName, &m_name},           {kClassID, &m_classId},
        {kExtension, &m_extension}, {kAddExtension, &m_addExtension},
        {kUpdate, &m_update},       {kFlags, &m_flags},
        {kSignature, &m_signature}, {kMultiSignature, &m_multiSignature},
        {kSignatureOffset, &m_signatureOffset},
    };
    for (const auto& [id, value] : wanted) {
        getProperty(index, id, value);
    }
    library->IsArcFunction()(index, &m_isArc);
    BuildExtensionPairs();
}

void MvArchiveFormat::BuildExtensionPairs()
{
    const std::vector<std::wstring> extensions = SplitWords(m_extension);
    const std::vector<std::wstring> addExtensions = SplitWords(m_addExtension);
    // Pairs by position: extensions "gz tgz" with add-extensions "* .tar" give (gz, "") and (tgz,
    // ".tar"); a "*" or a missing add-word adds nothing.
    for (std::size_t k = 0; k < extensions.size(); ++k) {
        std::wstring addWord;
        if (k < addExtensions.size() && addExtensions[k] != L"*") {
            addWord = addExtensions[k];
        }
        m_extensionPairs.emplace_back(extensions[k], addWord);
    }
}

std::wstring MvArchiveFormat::Name() const
{
    return m_name.vt == VT_BSTR ? mvcom::BstrToWString(m_name.bstrVal) : std::wstring();
}

std::vector<std::string> MvArchiveFormat::Signatures() const
{
    std::vector<std::string> signatures;
    const std::string single = BytesOf(m_signature);
    if (!single.empty()) {
        signatures.push_back(single);
    }
    const std::string records = BytesOf(m_multiSignature);
    UInt32 remaining = static_cast<UInt32>(records.size());
    std::size_t position = 0;
    while (remaining != 0) {
        // A length byte of 128 or more reads as negative and ends the parse, as
        // does a record that would run past the end.
        const auto length = static_cast<UInt32>(static_cast<Int32>(static_cast<std::int8_t>(records[position])));
        if (remaining - 1 < length) {
            break;
        }
        // Each record is a length byte followed by that many bytes, so \x02AB\x01C gives AB, then
        // C.
        signatures.push_back(records.substr(position + 1, length));
        remaining -= 1 + length;
        position += 1 + length;
    }
    return signatures;
}

UInt32 MvArchiveFormat::Flags() const
{
    return m_flags.vt == VT_UI4 ? m_flags.ulVal : 0;
}

UInt32 MvArchiveFormat::SignatureOffset() const
{
    return m_signatureOffset.vt == VT_UI4 ? m_signatureOffset.ulVal : 0;
}

bool MvArchiveFormat::MatchFile(const wchar_t* path) const
{
    // Each call opens its own stream on path, and the reference releases it when the test ends.
    const MvComRef<MvFileInStream> stream(new MvFileInStream(path));
    return MatchSignature(stream.Get());
}

bool MvArchiveFormat::MatchFile(const std::string& path) const
{
    const MvComRef<MvFileInStream> stream(new MvFileInStream(path.c_str()));
    return MatchSignature(stream.Get());
}

bool MvArchiveFormat::MatchSignature(IInStream* stream) const
{
    for (const std::string& signature : Signatures()) {
        if (TestSignature(stream, signature)) {
            return true;
        }
    }
    return false;
}

bool MvArchiveFormat::TestSignature(IInStream* stream, const std::string& signature) const
{
    const auto length = static_cast<UInt32>(signature.size());
    std::string found(length, '\0');
    UInt32 processed = 0;
    // Rewinding to 0 right after the read lets the content test and the next signature start from
    // the file's start; a short read counts as no match.
    stream->Seek(SignatureOffset(), 0, nullptr);
    stream->Read(found.data(), length, &processed);
    stream->Seek(0, 0, nullptr);
    if (processed != length || found != signature) {
        return false;
    }
    return TestContent(stream);
}

bool MvArchiveFormat::TestContent(IInStream* stream) const
{
    // With no content test, a matching signature alone accepts the stream.
    if (m_isArc == nullptr) {
        return true;
    }
    std::vector<Byte> buffer;
    UInt32 bufferSize = kFirstContentTestBytes;
    for (;;) {
        buffer.resize(bufferSize);
        UInt32 processed = 0;
        stream->Seek(0, 0, nullptr);
        stream->Read(buffer.data(), bufferSize, &processed);
        stream->Seek(0, 0, nullptr);
        const UInt32 answer = m_isArc(buffer.data(), processed);
        // More is read only while the test asks for it and the last read filled the buffer; for a
        // file shorter than the buffer, a need-more answer counts as no.
        if (answer == kIsArcNeedMore && processed >= bufferSize) {
            bufferSize += kContentTestGrowth;
            continue;
        }
        return answer == kIsArcYes;
    }
}

HRESULT MvArchiveFormat::CreateInArchive(IInArchive** out) const
{
    // The class id is a GUID's bytes stored in a BSTR; one shorter than a GUID, or of another
    // type, fails with E_FAIL before anything is created.
    if (m_classId.vt != VT_BSTR || mvcom::SysStringByteLen(m_classId.bstrVal) < sizeof(GUID)) {
        return E_FAIL;
    }
    GUID classId;
    std::memcpy(&classId, m_classId.bstrVal, sizeof(GUID));
    return m_library->CreateObject(classId, IID_IInArchive, reinterpret_cast<void**>(out));
}

std::wstring MvArchiveFormat::GetDefaultItemName(const std::wstring& name) const
{
    // A name with no dot, or one ending in a dot, gets a "~". Otherwise the extension is matched
    // case-insensitively, so with the pair (tgz, .tar), x.TGZ gives x.tar.
    const std::size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos || dot + 1 == name.size()) {
        return name + L"~";
    }
    const std::wstring extension = name.substr(dot + 1);
    for (const auto& [word, addWord] : m_extensionPairs) {
        if (EqualsIgnoringCase(word, extension)) {
            return name.substr(0, dot) + addWord;
        }
    }
    // Reached only when no pair matched; an extension that ListedExtension renames stands for a
    // tar.
    if (!EqualsIgnoringCase(ListedExtension(extension), extension)) {
        return name.substr(0, dot) + L".tar";
    }
    return name + L"~";
}

std::wstring MvArchiveFormat::ListedExtension(const std::wstring& extension)
{
    return EqualsIgnoringCase(extension, L"tlz") ? std::wstring(L"lzma") : extension;
}

bool MvArchiveFormat::IsStreamWrapper() const
{
    // Either the kKeepName flag or any add-extension equal to .tar in any case is enough: a
    // gzip-like format's (tgz, .tar) pair makes it a wrapper.
    if ((Flags() & kKeepName) != 0) {
        return true;
    }
    return std::any_of(m_extensionPairs.begin(), m_extensionPairs.end(),
                       [](const auto& pair) { return EqualsIgnoringCase(pair.second, L".tar"); });
}
