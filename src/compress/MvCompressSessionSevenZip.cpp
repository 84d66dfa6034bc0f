#include "MvCompressSessionSevenZip.h"

#include "../engine/MvArchiveEngine.h"
#include "../engine/MvPropVariant.h"

MvCompressSessionSevenZip::MvCompressSessionSevenZip(const wchar_t* destination, Int32 itemCount,
                                                     MvUpdateCallback* updateCallback)
    : MvCompressSession(destination, itemCount, updateCallback)
{
    m_handler = MvArchiveEngine::Instance().CreateSevenZipOutArchive();
}

void MvCompressSessionSevenZip::ApplyProperties()
{
    const MvComRef<ISetProperties> properties = QuerySetProperties();
    if (!properties) {
        return;
    }
    MvPropVariant value;
    value.SetUInt32(5);
    SetProperty(properties.Get(), L"x", value);
}
