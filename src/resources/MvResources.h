// Images compiled into the binary, looked up by name ("AppIcon", "toolbar_add1",
// "toolbar_add2", "toolbar_del", "toolbar_del_disable"). Drawn as SVG so they
// stay sharp at any scale.
#pragma once

#include <wx/bitmap.h>
#include <wx/bmpbndl.h>
#include <wx/gdicmn.h>
#include <wx/iconbndl.h>
#include <wx/string.h>

class MvResources {
public:
    // An invalid bundle for an unknown name.
    static wxBitmapBundle Bundle(const wxString& name, const wxSize& defaultSize);
    // The named image rendered at size (an invalid bitmap for an unknown name).
    static wxBitmap Bitmap(const wxString& name, const wxSize& size);
    // "AppIcon" at the usual icon sizes, for frames.
    static wxIconBundle AppIcons();
};
