// Settings handed to a handler of the library (a reader or a writer) through
// its ISetProperties, one call per setting, so that a name one handler does
// not know leaves the others set. A handler without ISetProperties keeps its
// defaults; the answers are not needed by any caller.
#pragma once

#include <initializer_list>
#include <utility>

#include "MvInterfaces.h"
#include "MvPropVariant.h"

void MvApplyHandlerSettings(IUnknown* handler,
                            std::initializer_list<std::pair<const wchar_t*, MvPropVariant>> settings);

// Back to the handler's own defaults (the library starts every
// SetProperties from them), for a setting that was only meant for a while.
void MvResetHandlerSettings(IUnknown* handler);
