// Escape closes a dialog that has no buttons, or a small window that stands
// for one (a progress window). The toolkit maps Escape to a Cancel (or OK)
// button and does nothing without one, while GTK users expect Escape to close
// any dialog. The close goes through the window's close event, so whatever it
// does on close (storing values, cancelling its run) happens as well.
#pragma once

class wxTopLevelWindow;

void MvEscapeCloses(wxTopLevelWindow& window);
