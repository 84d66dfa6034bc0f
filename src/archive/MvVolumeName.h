// What one file name says about the multi-volume set it may belong to: the
// set's first volume, the volume after it and the set's own name. Only the
// name is looked at; whether the files exist is the caller's question.
//   x.part2.rar (RAR, new style)  first x.part1.rar (same number width)
//   x.7z.002, x.zip.002, x.002     first x.7z.001 (split files, three digits or more)
//   x.z02 (split ZIP)              first x.zip, which holds the central directory
//   x.r00 (RAR, old style)         first x.rar
#pragma once

#include <string>

class MvVolumeName {
public:
    enum class Style { None, RarPart, Numbered, ZipSplit, RarOld };

    explicit MvVolumeName(const std::string& fileName);

    Style GetStyle() const { return m_style; }
    bool IsVolume() const { return m_style != Style::None; }

    // The file name of the set's first volume; the name itself when it is no volume.
    std::string First() const;
    // The file name of the volume after this one; empty when it is no volume.
    std::string Next() const;
    // The name the set is known by: "x" for every example above. For a file
    // that is no volume, its name without its last extension.
    std::string SetStem() const;

private:
    bool ParseRarPart();
    bool ParseSuffixNumber(const std::string& letters, std::size_t minimumDigits, Style style);
    std::string Numbered(unsigned long number) const;

    std::string m_fileName;
    Style m_style = Style::None;
    // The name is m_prefix + digits + m_suffix; the digits are m_number written
    // with at least m_width digits.
    std::string m_prefix;
    std::string m_suffix;
    unsigned long m_number = 0;
    std::size_t m_width = 0;
};
