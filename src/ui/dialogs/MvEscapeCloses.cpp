#include "MvEscapeCloses.h"

#include <wx/dialog.h>
#include <wx/event.h>

void MvEscapeCloses(wxDialog& dialog)
{
    // The hook sees the key before the focused control does, whichever it is.
    dialog.Bind(wxEVT_CHAR_HOOK, [&dialog](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE && !event.HasAnyModifiers()) {
            dialog.Close();
            return;
        }
        event.Skip();
    });
}
