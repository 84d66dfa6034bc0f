/*
 * Parses a file name into a volume style, a prefix, a number with its digit width and a suffix, so
 * that other volume names of the set can be rebuilt from the same parts. The constructor tries the
 * RAR part form, then numbered splits of three or more digits, then two-digit split ZIP and old
 * RAR, and falls back to no style. First, Next and SetStem only read the parsed parts, and Next
 * goes through Numbered so a new name keeps the number's width.
 */
#include "MvVolumeName.h"

#include <cctype>
#include <cstdio>

namespace {

// Each character of text's tail is lowercased and compared with ending as given, so ending must be
// written in lower case; a text shorter than ending never matches.
bool EndsWithIgnoringCase(const std::string& text, const std::string& ending)
{
    if (text.size() < ending.size()) {
        return false;
    }
    const std::size_t start = text.size() - ending.size();
    for (std::size_t i = 0; i < ending.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[start + i])) != ending[i]) {
            return false;
        }
    }
    return true;
}

// The number of decimal digits that end text before position end.
std::size_t DigitsBefore(const std::string& text, std::size_t end)
{
    std::size_t count = 0;
    // Counts backwards from end and stops at the string's start; for "a12" with end 3 the count is
    // 2.
    while (count < end && std::isdigit(static_cast<unsigned char>(text[end - count - 1])) != 0) {
        ++count;
    }
    return count;
}

bool IsUpper(char c)
{
    return std::isupper(static_cast<unsigned char>(c)) != 0;
}

std::string WithoutLastExtension(const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    // A dot at position 0 starts a hidden name rather than an extension, so ".bashrc" stays whole
    // while "x.7z" gives "x".
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// More digits than this are a number that no set reaches, not a volume number.
constexpr std::size_t kMaxDigits = 9;

}  // namespace

MvVolumeName::MvVolumeName(const std::string& fileName) : m_fileName(fileName)
{
    if (ParseRarPart()) {
        return;
    }
    // The ".z" and ".r" forms demand exactly two digits and Numbered at least three, so "x.r00" is
    // old RAR, "x.01" is no volume, and "x.r001" is none either, since "x.r" does not end in ".".
    if (ParseSuffixNumber(".", 3, Style::Numbered) || ParseSuffixNumber(".z", 2, Style::ZipSplit) ||
        ParseSuffixNumber(".r", 2, Style::RarOld)) {
        return;
    }
    m_style = Style::None;
}

bool MvVolumeName::ParseRarPart()
{
    if (!EndsWithIgnoringCase(m_fileName, ".rar")) {
        return false;
    }
    const std::size_t suffixStart = m_fileName.size() - 4;
    const std::size_t digits = DigitsBefore(m_fileName, suffixStart);
    const std::size_t digitStart = suffixStart - digits;
    // The last test needs at least one character before ".part": "x.part1.rar" has its digits at 6
    // and passes, ".part1.rar" has them at 5 and fails.
    if (digits == 0 || digits > kMaxDigits || !EndsWithIgnoringCase(m_fileName.substr(0, digitStart), ".part") ||
        digitStart <= 5) {
        return false;
    }
    m_style = Style::RarPart;
    m_prefix = m_fileName.substr(0, digitStart);
    m_suffix = m_fileName.substr(suffixStart);
    // At most nine digits always fit an unsigned long, so std::stoul cannot overflow here.
    m_number = std::stoul(m_fileName.substr(digitStart, digits));
    m_width = digits;
    return true;
}

bool MvVolumeName::ParseSuffixNumber(const std::string& letters, std::size_t minimumDigits, Style style)
{
    const std::size_t digits = DigitsBefore(m_fileName, m_fileName.size());
    if (digits < minimumDigits || digits > kMaxDigits || (style != Style::Numbered && digits != minimumDigits)) {
        return false;
    }
    const std::size_t digitStart = m_fileName.size() - digits;
    // Something must stand before the volume part, or there is no set name.
    if (digitStart <= letters.size() || !EndsWithIgnoringCase(m_fileName.substr(0, digitStart), letters)) {
        return false;
    }
    m_style = style;
    m_prefix = m_fileName.substr(0, digitStart);
    m_number = std::stoul(m_fileName.substr(digitStart));
    m_width = digits;
    return true;
}

std::string MvVolumeName::Numbered(unsigned long number) const
{
    char digits[32];
    // The number is zero-padded to m_width: width 3 and number 2 give "002", and a wider number,
    // such as 999 + 1, is written in full as "1000".
    std::snprintf(digits, sizeof digits, "%0*lu", static_cast<int>(m_width), number);
    return m_prefix + digits + m_suffix;
}

std::string MvVolumeName::First() const
{
    switch (m_style) {
    case Style::RarPart:
    case Style::Numbered:
        return Numbered(1);
    case Style::ZipSplit:
    case Style::RarOld: {
        // x.z01 -> x.zip, x.R00 -> x.RAR: the set's last letter case is kept.
        const std::string stem = m_prefix.substr(0, m_prefix.size() - 2);
        const bool upper = IsUpper(m_prefix.back());
        const char* extension = m_style == Style::ZipSplit ? (upper ? ".ZIP" : ".zip") : (upper ? ".RAR" : ".rar");
        return stem + extension;
    }
    case Style::None:
        break;
    }
    return m_fileName;
}

std::string MvVolumeName::Next() const
{
    return m_style == Style::None ? std::string() : Numbered(m_number + 1);
}

std::string MvVolumeName::SetStem() const
{
    switch (m_style) {
    case Style::RarPart:
        return m_prefix.substr(0, m_prefix.size() - 5);
    case Style::Numbered:
        // x.7z.001 is the split x.7z, whose own stem is x.
        return WithoutLastExtension(m_prefix.substr(0, m_prefix.size() - 1));
    case Style::ZipSplit:
    case Style::RarOld:
        return m_prefix.substr(0, m_prefix.size() - 2);
    case Style::None:
        break;
    }
    return WithoutLastExtension(m_fileName);
}
