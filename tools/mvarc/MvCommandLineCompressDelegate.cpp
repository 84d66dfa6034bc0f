/*
 * Hands each duplicate-name question from a compression session straight back to it, answered with
 * the choice fixed at construction.
 */
#include "MvCommandLineCompressDelegate.h"

#include "compress/MvCompressSession.h"

MvCommandLineCompressDelegate::MvCommandLineCompressDelegate(MvDuplicateAnswer duplicateAnswer)
    : m_duplicateAnswer(duplicateAnswer)
{
}

void MvCommandLineCompressDelegate::DuplicateFound(MvCompressSession& session,
                                                   const MvDuplicateQuestion& /*question*/)
{
    session.AnswerDuplicate(m_duplicateAnswer);
}
