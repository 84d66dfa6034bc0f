// The 确定 and 取消 row of Morvel's own dialogs, in the platform's order.
// Neither carries a mnemonic, as in the message boxes: Enter and Escape are
// their keys (确定 is the default button). The toolkit's stock labels would
// say 确认(O) and 取消(C).
#pragma once

class wxDialog;
class wxStdDialogButtonSizer;

wxStdDialogButtonSizer* MvOkCancelButtons(wxDialog& dialog);
