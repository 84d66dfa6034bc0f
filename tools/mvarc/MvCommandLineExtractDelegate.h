// Answers the extraction session's questions for mvarc: passwords come from
// the command line only (the session holds them), and the intact items of a
// damaged run stay when the command line asked for that.
#pragma once

#include "archive/MvExtractSessionDelegate.h"

class MvCommandLineExtractDelegate : public MvExtractSessionDelegate {
public:
    explicit MvCommandLineExtractDelegate(bool keepIntact) : m_keepIntact(keepIntact) {}

    void DamagedItemsFound(MvExtractSession& session) override;

private:
    const bool m_keepIntact;
};
