// Answers the compression session's questions for mvarc: every duplicate name
// gets the answer chosen on the command line; progress goes nowhere.
#pragma once

#include "compress/MvCompressSessionDelegate.h"
#include "compress/MvDuplicateAnswer.h"

class MvCommandLineCompressDelegate : public MvCompressSessionDelegate {
public:
    explicit MvCommandLineCompressDelegate(MvDuplicateAnswer duplicateAnswer);

    void DuplicateFound(MvCompressSession& session, const MvDuplicateQuestion& question) override;

private:
    const MvDuplicateAnswer m_duplicateAnswer;
};
