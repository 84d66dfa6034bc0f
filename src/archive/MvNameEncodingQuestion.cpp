/*
 * Keeps the unsure guess, the candidates and the raw names, and renders previews of the names
 * decoded in whichever character set is chosen.
 */
#include "MvNameEncodingQuestion.h"

#include <algorithm>

#include "MvLegacyNameConverter.h"

MvNameEncodingQuestion::MvNameEncodingQuestion(std::string guess, std::vector<std::string> candidates,
                                               std::vector<std::string> names)
    : m_guess(std::move(guess)), m_candidates(std::move(candidates)), m_names(std::move(names))
{
}

std::vector<std::string> MvNameEncodingQuestion::Preview(const std::string& charset, std::size_t limit) const
{
    MvLegacyNameConverter converter(charset);
    std::vector<std::string> preview;
    preview.reserve(std::min(limit, m_names.size()));
    std::string decoded;
    for (std::size_t i = 0; i < m_names.size() && i < limit; ++i) {
        // An undecodable name shows as its bytes, so a preview always holds the smaller of limit
        // and NameCount entries: limit 10 over 3 names gives 3.
        preview.push_back(converter.Decode(m_names[i], decoded) ? decoded : m_names[i]);
    }
    return preview;
}
