/*
 * Passes each IInArchive call unchanged to m_listing, the library's opened reader, and returns its
 * HRESULT as it is. A derived reader overrides single methods and relies on these for the rest, so
 * any call it does not override reaches the library's item table with its arguments untouched.
 * Nothing is checked, counted or converted on the way.
 */
#include "MvForwardingInArchive.h"

HRESULT MvForwardingInArchive::Open(IInStream* stream, const UInt64* maxCheckStartPosition,
                                    IArchiveOpenCallback* openCallback)
{
    // Opening goes through the wrapped reader as well, so the item indices that every later call
    // uses are the library's own.
    return m_listing->Open(stream, maxCheckStartPosition, openCallback);
}

HRESULT MvForwardingInArchive::Close()
{
    return m_listing->Close();
}

HRESULT MvForwardingInArchive::GetNumberOfItems(UInt32* numItems)
{
    return m_listing->GetNumberOfItems(numItems);
}

HRESULT MvForwardingInArchive::GetProperty(UInt32 index, PROPID propID, PROPVARIANT* value)
{
    return m_listing->GetProperty(index, propID, value);
}

HRESULT MvForwardingInArchive::Extract(const UInt32* indices, UInt32 numItems, Int32 testMode,
                                       IArchiveExtractCallback* extractCallback)
{
    return m_listing->Extract(indices, numItems, testMode, extractCallback);
}

HRESULT MvForwardingInArchive::GetArchiveProperty(PROPID propID, PROPVARIANT* value)
{
    return m_listing->GetArchiveProperty(propID, value);
}

HRESULT MvForwardingInArchive::GetNumberOfProperties(UInt32* numProps)
{
    return m_listing->GetNumberOfProperties(numProps);
}

HRESULT MvForwardingInArchive::GetPropertyInfo(UInt32 index, BSTR* name, PROPID* propID, VARTYPE* varType)
{
    return m_listing->GetPropertyInfo(index, name, propID, varType);
}

HRESULT MvForwardingInArchive::GetNumberOfArchiveProperties(UInt32* numProps)
{
    return m_listing->GetNumberOfArchiveProperties(numProps);
}

HRESULT MvForwardingInArchive::GetArchivePropertyInfo(UInt32 index, BSTR* name, PROPID* propID, VARTYPE* varType)
{
    return m_listing->GetArchivePropertyInfo(index, name, propID, varType);
}
