// Answers the compression's questions for mvarc: every duplicate name gets the
// answer chosen on the command line; progress takes the default, which never
// refuses.
#pragma once

#include "compress/MvFileItemCollection.h"
#include "compress/MvUpdateCallbackUI.h"

class MvCommandLineCompressDelegate : public MvFileItemCollection::CoverCallback, public MvUpdateCallbackUI {
public:
    explicit MvCommandLineCompressDelegate(Int32 coverAnswer);

    Int32 OnCover(const std::string& newPath, const MvFileItem& existingItem,
                  const std::string& archiveName) override;

private:
    Int32 m_coverAnswer;
};
