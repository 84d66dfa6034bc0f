/*
 * Applies or resets settings on a library handler through the ISetProperties interface found by
 * QueryInterface. SettingsOf adopts the reference returned, so it is released when the MvComRef
 * goes.
 */
#include "MvHandlerSettings.h"

#include "MvComRef.h"

namespace {

MvComRef<ISetProperties> SettingsOf(IUnknown* handler)
{
    void* found = nullptr;
    // found starts null, so a handler that leaves it untouched yields an empty reference and both
    // callers return without acting.
    handler->QueryInterface(IID_ISetProperties, &found);
    return MvComRef<ISetProperties>::Adopt(static_cast<ISetProperties*>(found));
}

}  // namespace

void MvApplyHandlerSettings(IUnknown* handler,
                            std::initializer_list<std::pair<const wchar_t*, MvPropVariant>> settings)
{
    const MvComRef<ISetProperties> properties = SettingsOf(handler);
    if (!properties) {
        return;
    }
    for (const auto& [name, value] : settings) {
        // Each setting goes in its own one-element call, so a rejected name leaves the others
        // applied; the answer is ignored.
        const wchar_t* const names[] = {name};
        properties->SetProperties(names, &value, 1);
    }
}

void MvResetHandlerSettings(IUnknown* handler)
{
    const MvComRef<ISetProperties> properties = SettingsOf(handler);
    if (properties) {
        properties->SetProperties(nullptr, nullptr, 0);
    }
}
