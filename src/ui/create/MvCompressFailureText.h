// What the window says after a compression failed: the result code as the
// first line, then what is known of the cause (the destination's folder
// cannot take the archive, a source could not be read), and the message for
// a chosen path that could not be listed.
#pragma once

#include <wx/string.h>

#include "compress/MvCompressSession.h"

// "压缩错误[xxxxxxxx]" and a second line with the cause.
wxString MvCompressFailureText(const MvCompressSession& session);
// The one line for an expansion that met a path it could not read.
wxString MvSourceFailureText(const MvCompressSession& session);
// A short Chinese reason for a result code; system errors (0x8007xxxx) by
// their errno.
wxString MvResultReasonText(HRESULT result);
