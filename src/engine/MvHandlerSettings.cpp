#include "MvHandlerSettings.h"

#include "MvComRef.h"

void MvApplyHandlerSettings(IUnknown* handler,
                            std::initializer_list<std::pair<const wchar_t*, MvPropVariant>> settings)
{
    void* found = nullptr;
    handler->QueryInterface(IID_ISetProperties, &found);
    const auto properties = MvComRef<ISetProperties>::Adopt(static_cast<ISetProperties*>(found));
    if (!properties) {
        return;
    }
    for (const auto& [name, value] : settings) {
        const wchar_t* const names[] = {name};
        properties->SetProperties(names, &value, 1);
    }
}
