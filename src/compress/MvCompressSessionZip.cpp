#include "MvCompressSessionZip.h"

#include "../engine/MvArchiveEngine.h"
#include "../engine/MvPropVariant.h"

MvCompressSessionZip::MvCompressSessionZip(const wchar_t* destination, Int32 itemCount,
                                           MvUpdateCallback* updateCallback)
    : MvCompressSession(destination, itemCount, updateCallback)
{
    m_handler = MvArchiveEngine::Instance().CreateZipOutArchive();
}

void MvCompressSessionZip::ApplyProperties()
{
    const MvComRef<ISetProperties> properties = QuerySetProperties();
    if (!properties) {
        return;
    }
    // Two calls, level first: the handler takes each switch on its own.
    MvPropVariant value;
    value.SetUInt32(5);
    SetProperty(properties.Get(), L"x", value);
    value.Clear();
    value.SetBool(true);
    SetProperty(properties.Get(), L"cu", value);
}
