// Answers the extraction session's questions for mvarc, where nobody is there
// to ask: passwords are refused (one from the command line is given before
// the run), and names whose character set is unsure are read in the guessed
// one, which a line on stderr names, since the names may well be wrong.
#pragma once

#include "archive/MvExtractSessionDelegate.h"

class MvCommandLineExtractDelegate : public MvExtractSessionDelegate {
public:
    void NameEncodingNeeded(MvExtractSession& session, const MvNameEncodingQuestion& question) override;
};
