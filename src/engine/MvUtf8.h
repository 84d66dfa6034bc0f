// Conversions between the system's wide text (UTF-32) and the file system's
// UTF-8 byte strings. Invalid input never throws: it becomes U+FFFD. Surrogate
// pairs in wide text (as the library hands them out) become one character.
#pragma once

#include <string>

namespace mvutf8 {

// The archive library's escape for a name byte that is not part of valid
// UTF-8: U+EF00 plus the byte, so only U+EF80..U+EFFF occur.
constexpr char32_t kByteEscapeBase = 0xEF00;
constexpr char32_t kFirstByteEscape = 0xEF80;
constexpr char32_t kLastByteEscape = 0xEFFF;

std::string FromWide(const std::wstring& text);
std::string FromWide(const wchar_t* text);
std::wstring ToWide(const std::string& bytes);
// As ToWide, but each byte that is not part of valid UTF-8 becomes U+EF00 plus
// the byte (U+EF80..U+EFFF), the form the archive library itself uses for such
// names, so that they stay distinct and come back as the same bytes.
std::wstring ToWideKeepingBytes(const std::string& bytes);
// The inverse of ToWideKeepingBytes: each escape becomes its byte again.
std::string FromWideKeepingBytes(const std::wstring& text);

// Appends one character in UTF-8 (U+FFFD for a surrogate or beyond U+10FFFF).
void Append(std::string& out, char32_t c);

// True when bytes are well-formed UTF-8: no overlong form, no surrogate,
// nothing beyond U+10FFFF, no sequence cut short.
bool IsValid(const std::string& bytes);

}  // namespace mvutf8
