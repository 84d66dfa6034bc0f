#include "MvExtractSessionDelegate.h"

#include "MvExtractSession.h"

void MvExtractSessionDelegate::PasswordNeeded(MvExtractSession& session, bool /*afterWrongPassword*/)
{
    session.RefusePassword();
}

void MvExtractSessionDelegate::DamagedItemsFound(MvExtractSession& session)
{
    session.KeepIntactItems(false);
}
