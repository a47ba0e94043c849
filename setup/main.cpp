// hxsetup: the options dialog that writes the video and network settings the
// game reads from KORVANE.INI.
#include <gtk/gtk.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "setup/gtk_dialog.h"
#include "setup/settings_file.h"
#include "setup/setup_dialog.h"

int main(int argc, char** argv)
{
    // The settings live beside the program, wherever it was started from.
    std::error_code error;
    std::filesystem::path directory =
        std::filesystem::absolute(hxsetup::Program_Directory(argc > 0 ? argv[0] : nullptr), error);
    std::filesystem::current_path(directory, error);

    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "hxsetup: cannot open the display\n");
        return 1;
    }
    hxsetup::SetupDialog dialog(hxsetup::Settings_File_In(directory.string()));
    return hxsetup::Run_Gtk_Dialog(dialog);
}
