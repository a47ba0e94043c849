/*
 * Holds the dialog's behaviour apart from any toolkit: Init_Dialog fills the controls from the
 * settings file, and Command checks the two text fields and writes everything back on OK. The
 * controls themselves hold the state in between, and they are reached only through DialogWindow.
 * Each way out ends in Post_Quit.
 */
#include "setup/setup_dialog.h"

namespace hxsetup {

const char* const SettingsSection = "Options";
const char* const SettingsFileName = "KORVANE.INI";
const char* const WriteFailedCaption = "Settings Not Saved";

namespace {

// The size of the buffer every value is read into.
constexpr std::size_t ValueSize = 256;

// Enough digits for the largest value accepted, 16383.
constexpr int SocketLimit = 5;
constexpr int DestNetLimit = 11;

bool Is_Digit(char c)
{
    return c >= '0' && c <= '9';
}

bool Is_Hex_Digit(char c)
{
    return Is_Digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

// Both resolution buttons read the same key with opposite values. Their defaults are each one's
// "off" value, so a missing key leaves neither on.
const std::vector<ButtonKey>& Button_Keys()
{
    static const std::vector<ButtonKey> keys = {
        {ID_RESOLUTION_400, "Resolution", "0", "1", "1"},         {ID_RESOLUTION_480, "Resolution", "1", "0", "0"},
        {ID_VIDEO_BACK_BUFFER, "VideoBackBuffer", "1", "0", "0"}, {ID_HARDWARE_FILLS, "HardwareFills", "1", "0", "0"},
        {ID_COMPATIBILITY, "Compatibility", "1", "0", "0"},
    };
    return keys;
}

bool Valid_Socket(const std::string& text)
{
    // An empty field is valid and is written as an empty value.
    if (text.empty()) return true;
    // Checked before the sum: five digits give at most 99999, so value cannot overflow.
    if (text.size() > std::size_t(SocketLimit)) return false;
    int value = 0;
    for (char c : text) {
        if (!Is_Digit(c)) return false;
        value = value * 10 + (c - '0');
    }
    return value <= 16383;
}

bool Valid_Dest_Net(const std::string& text)
{
    if (text.empty()) return true;
    if (text.size() != std::size_t(DestNetLimit)) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Dots belong at the indexes 2, 5 and 8, hex digits everywhere else.
        bool dot = i % 3 == 2;
        if (dot ? text[i] != '.' : !Is_Hex_Digit(text[i])) return false;
    }
    return true;
}

// If neither resolution button is on, "1" is written, the same as for the 480 button.
std::vector<ProfileWrite> Settings_Writes(const DialogWindow& window)
{
    auto flag = [&](int id) { return std::string(window.Is_Button_Checked(id) ? "1" : "0"); };
    return {
        {"Resolution", window.Is_Button_Checked(ID_RESOLUTION_400) ? "0" : "1"},
        {"VideoBackBuffer", flag(ID_VIDEO_BACK_BUFFER)},
        {"HardwareFills", flag(ID_HARDWARE_FILLS)},
        {"Compatibility", flag(ID_COMPATIBILITY)},
        {"Socket", window.Get_Item_Text(ID_SOCKET)},
        {"DestNet", window.Get_Item_Text(ID_DEST_NET)},
    };
}

std::string SetupDialog::Read(const char* key, const char* default_value) const
{
    // Opens the file anew for every key; an unreadable file gives the default.
    return Get_Private_Profile_String(SettingsSection, key, default_value, ValueSize, Path);
}

bool SetupDialog::Init_Dialog(DialogWindow& window)
{
    for (const ButtonKey& button : Button_Keys()) {
        std::string value = Read(button.Key, button.Default);
        // Anything but the two forms leaves the button as the template made it.
        if (value == button.On) {
            window.Check_Button(button.Id, true);
        } else if (value == button.Off) {
            window.Check_Button(button.Id, false);
        }
    }
    // A value of the wrong form is shown as it stands and checked only on OK.
    window.Set_Item_Text(ID_SOCKET, Read("Socket", ""));
    window.Set_Item_Text(ID_DEST_NET, Read("DestNet", ""));
    window.Limit_Text(ID_SOCKET, SocketLimit);
    window.Limit_Text(ID_DEST_NET, DestNetLimit);
    return true;
}

bool SetupDialog::Command(DialogWindow& window, int id)
{
    switch (id) {
        case IDOK:
            // Enter in any other control only moves on.
            if (window.Focus() != IDOK) {
                window.Next_Control();
                return true;
            }
            // The first bad field ends the attempt with the focus on it, before anything is
            // written.
            if (!Valid_Socket(window.Get_Item_Text(ID_SOCKET))) {
                window.Warning_Box(Setup_String(200), Setup_String(201));
                window.Set_Focus(ID_SOCKET);
                return true;
            }
            if (!Valid_Dest_Net(window.Get_Item_Text(ID_DEST_NET))) {
                window.Warning_Box(Setup_String(202), Setup_String(203));
                window.Set_Focus(ID_DEST_NET);
                return true;
            }
            {
                // Closing would lose what the player typed: say why and stay open.
                std::string reason;
                // All keys go in one call, so the file gets either every new value or none.
                if (!Write_Private_Profile_Strings(SettingsSection, Settings_Writes(window), Path, &reason)) {
                    std::string text = "The settings could not be saved in " + Path + ": " + reason + ".";
                    window.Warning_Box(WriteFailedCaption, text.c_str());
                    return true;
                }
            }
            window.Post_Quit(0);
            window.End_Dialog(IDOK);
            return true;
        case IDCANCEL:
            // The code is 0 as for OK, so the exit code does not tell whether anything was saved.
            window.Post_Quit(0);
            window.End_Dialog(IDCANCEL);
            return true;
        default:
            // Tells the caller that the id was not handled.
            return false;
    }
}

void SetupDialog::Close(DialogWindow& window)
{
    // Leaves without saving, like Cancel, but does not hide the window.
    window.Post_Quit(0);
}

}  // namespace hxsetup
