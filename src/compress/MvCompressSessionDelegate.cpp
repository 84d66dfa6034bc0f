/*
 * Default duplicate answer: refuse, which stops the compression as aborted.
 */
#include "MvCompressSessionDelegate.h"

#include "MvCompressSession.h"

void MvCompressSessionDelegate::DuplicateFound(MvCompressSession& session, const MvDuplicateQuestion& /*question*/)
{
    session.RefuseDuplicate();
}
