// A short Chinese reason for a system error number, for the window's
// messages: the words the rest of Morvel uses, or the number and the system's
// own wording for a rare cause.
#pragma once

#include <wx/string.h>

wxString MvSystemErrorText(int error);
