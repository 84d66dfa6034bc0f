#include "MvEscapeCloses.h"

#include <wx/toplevel.h>
#include <wx/event.h>

void MvEscapeCloses(wxTopLevelWindow& window)
{
    // The hook sees the key before the focused control does, whichever it is.
    window.Bind(wxEVT_CHAR_HOOK, [&window](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE && !event.HasAnyModifiers()) {
            window.Close();
            return;
        }
        event.Skip();
    });
}
