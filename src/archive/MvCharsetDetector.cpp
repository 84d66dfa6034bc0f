/*
 * Keeps one uchardet detector for the object's lifetime, and each Detect resets it, feeds the
 * whole sample, ends the data, then upper-cases the reported name, so one object can judge many
 * samples in turn.
 */
#include "MvCharsetDetector.h"

#include <uchardet.h>

#include <cctype>

MvCharsetDetector::MvCharsetDetector() : m_detector(::uchardet_new()) {}

MvCharsetDetector::~MvCharsetDetector()
{
    if (m_detector != nullptr) {
        ::uchardet_delete(m_detector);
    }
}

std::string MvCharsetDetector::Detect(const std::string& sample)
{
    if (m_detector == nullptr) {
        return std::string();
    }
    ::uchardet_reset(m_detector);
    if (::uchardet_handle_data(m_detector, sample.data(), sample.size()) != 0) {
        // A feeding error gives "", as a detector that could not be created does.
        return std::string();
    }
    ::uchardet_data_end(m_detector);
    const char* charset = ::uchardet_get_charset(m_detector);
    std::string name = charset != nullptr ? charset : "";
    for (char& c : name) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return name;
}
