/*
 * Looks up embedded SVG text by name and turns it into wx bitmap bundles, single bitmaps and the
 * application's icon set. Every entry point goes through Bundle, and an unknown name gives an
 * invalid object rather than a null one.
 */
#include "resources/MvResources.h"

#include <cstring>

#include <wx/icon.h>

#include "resources/MvEmbeddedImages.h"

namespace {

const char* FindSvg(const wxString& name)
{
    // The table's names are byte strings, so the wanted name is compared as UTF-8, exactly and
    // case-sensitively.
    const wxScopedCharBuffer wanted = name.utf8_str();
    for (std::size_t i = 0; i < kMvEmbeddedImageCount; ++i) {
        if (std::strcmp(kMvEmbeddedImages[i].name, wanted.data()) == 0) {
            return kMvEmbeddedImages[i].svg;
        }
    }
    return nullptr;
}

} // namespace

wxBitmapBundle MvResources::Bundle(const wxString& name, const wxSize& defaultSize)
{
    const char* svg = FindSvg(name);
    if (svg == nullptr) {
        return wxBitmapBundle();
    }
    // This overload copies the text: the SVG parser writes into its input.
    return wxBitmapBundle::FromSVG(svg, defaultSize);
}

wxBitmap MvResources::Bitmap(const wxString& name, const wxSize& size)
{
    // The bundle's default size is the size asked for, so GetBitmap renders directly at that size.
    const wxBitmapBundle bundle = Bundle(name, size);
    if (!bundle.IsOk()) {
        return wxBitmap();
    }
    return bundle.GetBitmap(size);
}

wxIconBundle MvResources::AppIcons()
{
    // The sizes window managers and task switchers ask for.
    static const int kSizes[] = {16, 24, 32, 48, 64, 128, 256};
    // 48 is only the bundle's default; each icon below is rendered at its own side.
    const wxBitmapBundle bundle = Bundle("AppIcon", wxSize(48, 48));
    wxIconBundle icons;
    if (!bundle.IsOk()) {
        return icons;
    }
    for (int side : kSizes) {
        const wxIcon icon = bundle.GetIcon(wxSize(side, side));
        // A size that fails to render is skipped rather than added as an invalid icon.
        if (icon.IsOk()) {
            icons.AddIcon(icon);
        }
    }
    return icons;
}
