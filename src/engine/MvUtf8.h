// Conversions between the system's wide text (UTF-32) and the file system's
// UTF-8 byte strings. Invalid input never throws: it becomes U+FFFD. Surrogate
// pairs in wide text (as the library hands them out) become one character.
#pragma once

#include <string>

namespace mvutf8 {

std::string FromWide(const std::wstring& text);
std::string FromWide(const wchar_t* text);
std::wstring ToWide(const std::string& bytes);

}  // namespace mvutf8
