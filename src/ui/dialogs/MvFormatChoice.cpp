/*
 * Fills a wxChoice with one label per format in kFormats and converts between its selection index
 * and MvCompressFormat. Each conversion relies on a format's enum value being equal to its index
 * in kFormats.
 */
#include "MvFormatChoice.h"

#include "compress/MvArchiveDestination.h"

namespace {

// Each format's entry, at the index of its value.
const MvCompressFormat kFormats[] = {MvCompressFormat::Zip, MvCompressFormat::SevenZip, MvCompressFormat::TarGz,
                                     MvCompressFormat::TarXz};

// The extension, apart from ZIP, which people write in capitals.
const char* Label(MvCompressFormat format)
{
    // Every other format is labelled with MvArchiveDestination's extension for it.
    return format == MvCompressFormat::Zip ? "ZIP" : MvArchiveDestination::Extension(format);
}

}  // namespace

wxChoice* MvFormatChoice::Create(wxWindow* parent, wxWindowID id, const wxSize& size)
{
    wxArrayString labels;
    for (const MvCompressFormat format : kFormats) {
        labels.push_back(Label(format));
    }
    return new wxChoice(parent, id, wxDefaultPosition, size, labels);
}

MvCompressFormat MvFormatChoice::Selected(const wxChoice& choice)
{
    // With nothing selected GetSelection gives wxNOT_FOUND (-1). That matches no format, so the
    // loop falls through to Zip.
    const int selection = choice.GetSelection();
    for (const MvCompressFormat format : kFormats) {
        if (static_cast<int>(format) == selection) {
            return format;
        }
    }
    return MvCompressFormat::Zip;
}

void MvFormatChoice::Select(wxChoice& choice, MvCompressFormat format)
{
    // Uses the enum value directly as the index, which holds only while kFormats keeps the enum's
    // order.
    choice.SetSelection(static_cast<int>(format));
}
