// Which legacy character set an archive's names that are not UTF-8 were
// written in, judged from all of them together: each offered character set
// (and the detection library's answer) reads the names, and the readings are
// weighed by how plausible their text is (MvNamePlausibility), by the
// detector's answer where it has seen enough to be trusted, and by how many
// names they fail to decode. The guess is sure only when its reading stands
// clearly above every other one; otherwise the owner may ask the user, with
// the character sets that decode every name to choose from.
#pragma once

#include <string>
#include <vector>

class MvNameCharsetGuess {
public:
    // names: the names that are not UTF-8, as the archive's bytes.
    static MvNameCharsetGuess Make(const std::vector<const std::string*>& names);

    // The character sets a user is offered, as iconv names them.
    static const std::vector<std::string>& OfferedCharsets();

    // The most plausible reading; "" when no character set decodes any name.
    const std::string& Charset() const { return m_charset; }
    bool IsSure() const { return m_sure; }
    // The character sets that decode every name (for a sure guess: every
    // name weighed), most plausible first; the guess comes first even when
    // it leaves a name undecoded.
    const std::vector<std::string>& Candidates() const { return m_candidates; }

private:
    std::string m_charset;
    bool m_sure = true;
    std::vector<std::string> m_candidates;
};
