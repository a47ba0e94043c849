// The options dialog on the desktop, drawn with GTK.
#pragma once

#include "setup/setup_dialog.h"

namespace hxsetup {

// Shows the dialog and runs until the quit message; answers its code.
int Run_Gtk_Dialog(SetupDialog& dialog);

}  // namespace hxsetup
