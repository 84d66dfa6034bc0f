// Answers the extraction session's questions for mvarc, where nobody is there
// to ask: passwords are refused (one from the command line is given before
// the run), names whose character set is unsure are read in the guessed one,
// which a line on stderr names, since the names may well be wrong, and the
// intact items of a damaged run stay when the command line asked for that.
#pragma once

#include "archive/MvExtractSessionDelegate.h"

class MvCommandLineExtractDelegate : public MvExtractSessionDelegate {
public:
    explicit MvCommandLineExtractDelegate(bool keepIntact) : m_keepIntact(keepIntact) {}

    void NameEncodingNeeded(MvExtractSession& session, const MvNameEncodingQuestion& question) override;
    void DamagedItemsFound(MvExtractSession& session) override;

private:
    const bool m_keepIntact;
};
