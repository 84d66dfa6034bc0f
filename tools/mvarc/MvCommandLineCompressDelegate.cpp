#include "MvCommandLineCompressDelegate.h"

MvCommandLineCompressDelegate::MvCommandLineCompressDelegate(Int32 coverAnswer) : m_coverAnswer(coverAnswer)
{
}

Int32 MvCommandLineCompressDelegate::OnCover(const std::string& /*newPath*/, const MvFileItem& /*existingItem*/,
                                             const std::string& /*archiveName*/)
{
    return m_coverAnswer;
}
