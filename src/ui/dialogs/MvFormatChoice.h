// The choice of a new archive's format, as the create window and the
// preferences list it: one entry per MvCompressFormat, in the enum's order, so
// that a selection and a stored format are the same number.
#pragma once

#include <wx/choice.h>

#include "compress/MvCompressFormat.h"

class MvFormatChoice {
public:
    static wxChoice* Create(wxWindow* parent, wxWindowID id, const wxSize& size = wxDefaultSize);
    // ZIP when nothing (or nothing known) is selected.
    static MvCompressFormat Selected(const wxChoice& choice);
    static void Select(wxChoice& choice, MvCompressFormat format);
};
