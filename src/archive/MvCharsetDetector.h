// The detection library's guess at the character set of a sample of text.
#pragma once

#include <string>

class MvCharsetDetector {
public:
    MvCharsetDetector();
    ~MvCharsetDetector();
    MvCharsetDetector(const MvCharsetDetector&) = delete;
    MvCharsetDetector& operator=(const MvCharsetDetector&) = delete;

    // The character set's name in upper case as iconv knows it ("GB18030",
    // "SHIFT_JIS", "IBM866"), or "" when the library has no answer.
    std::string Detect(const std::string& sample);

private:
    struct uchardet* m_detector;
};
