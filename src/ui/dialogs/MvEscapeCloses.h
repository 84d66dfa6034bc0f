// Escape closes a dialog that has no buttons. The toolkit maps Escape to a
// Cancel (or OK) button and does nothing without one, while GTK users expect
// Escape to close any dialog. The close goes through the dialog's close
// event, so whatever it does on close (storing values) happens as well.
#pragma once

class wxDialog;

void MvEscapeCloses(wxDialog& dialog);
