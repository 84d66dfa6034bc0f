// What an owner is shown when an archive's names are not UTF-8 and the guess
// at their character set is unsure: the guess, the character sets that decode
// every name, and the names themselves, to be read in any of them. A value:
// the owner keeps its own copy while the user makes up their mind.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class MvNameEncodingQuestion {
public:
    // names: the archive's names that are not UTF-8, as its bytes, in order.
    MvNameEncodingQuestion(std::string guess, std::vector<std::string> candidates, std::vector<std::string> names);

    const std::string& Guess() const { return m_guess; }
    const std::vector<std::string>& Candidates() const { return m_candidates; }
    std::size_t NameCount() const { return m_names.size(); }

    // The first limit names as charset would write them: UTF-8, or the
    // archive's bytes for a name charset does not decode.
    std::vector<std::string> Preview(const std::string& charset, std::size_t limit) const;

private:
    std::string m_guess;
    std::vector<std::string> m_candidates;
    std::vector<std::string> m_names;
};
