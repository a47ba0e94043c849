/*
 * Finds the settings file: Program_Directory gives the folder of the running program, and
 * Settings_File_In picks the file there whose name matches in any case, or the standard name if
 * none does.
 */
#include "setup/settings_file.h"

#include <filesystem>
#include <system_error>

#include "setup/setup_dialog.h"

namespace hxsetup {

namespace {

bool Same_Name(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        // Folds ASCII letters only, independent of the locale.
        if (x >= 'a' && x <= 'z') x = char(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = char(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

std::string Program_Directory(const char* argv0)
{
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) program = argv0 ? argv0 : "";
    std::filesystem::path directory = program.parent_path();
    return directory.empty() ? std::string(".") : directory.string();
}

std::string Settings_File_In(const std::string& directory)
{
    std::filesystem::path folder(directory);
    std::string found;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        std::string name = entries->path().filename().string();
        if (!Same_Name(name, SettingsFileName)) continue;
        // A separate error code, so that a failed type check does not end the loop.
        std::error_code kind;
        if (entries->is_directory(kind)) continue;
        if (name == SettingsFileName) {
            found = name;
            break;
        }
        // Folder order is unspecified, so the smallest name is taken: "Korvane.ini" comes before
        // "korvane.ini".
        if (found.empty() || name < found) found = name;
    }
    // Also reached when the folder could not be read.
    if (found.empty()) found = SettingsFileName;
    return (folder / found).string();
}

}  // namespace hxsetup
