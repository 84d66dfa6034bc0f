// A short Chinese reason for a system error number, for the window's messages.
#pragma once

#include <wx/string.h>

wxString MvSystemErrorText(int error);
