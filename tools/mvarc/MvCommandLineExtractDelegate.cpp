#include "MvCommandLineExtractDelegate.h"

#include "archive/MvExtractSession.h"

void MvCommandLineExtractDelegate::DamagedItemsFound(MvExtractSession& session)
{
    session.KeepIntactItems(m_keepIntact);
}
