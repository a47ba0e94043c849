// The options dialog's behaviour, apart from any toolkit: the front end shows
// the controls and hands the dialog's messages to SetupDialog.
#pragma once

#include <string>
#include <vector>

#include "setup/dialog_template.h"
#include "setup/profile.h"

namespace hxsetup {

// What the dialog procedure asks of the window that shows the template.
class DialogWindow {
public:
    virtual ~DialogWindow() = default;
    virtual void Check_Button(int id, bool on) = 0;
    virtual bool Is_Button_Checked(int id) const = 0;
    // Texts are the settings file's bytes.
    virtual void Set_Item_Text(int id, const std::string& text) = 0;
    virtual std::string Get_Item_Text(int id) const = 0;
    // Limits what the user can type; a longer text already there stays.
    virtual void Limit_Text(int id, int characters) = 0;
    // The control with the focus; 0 when none has it.
    virtual int Focus() const = 0;
    virtual void Set_Focus(int id) = 0;
    // The focus moves to the next control in tab order.
    virtual void Next_Control() = 0;
    virtual void Warning_Box(const char* caption, const char* text) = 0;
    virtual void Post_Quit(int code) = 0;
    virtual void End_Dialog(int result) = 0;
};

extern const char* const SettingsSection;   // "Options"
extern const char* const SettingsFileName;  // "KORVANE.INI", the name the game opens
extern const char* const WriteFailedCaption;  // the warning when OK cannot write the file

// What one button shows for a key: the value that turns it on, the one that
// turns it off, and the default passed when the key is missing.
struct ButtonKey {
    int Id;
    const char* Key;
    const char* On;
    const char* Off;
    const char* Default;
};
const std::vector<ButtonKey>& Button_Keys();

bool Valid_Socket(const std::string& text);
bool Valid_Dest_Net(const std::string& text);

// The six keys as OK writes them from the controls, in the order written.
std::vector<ProfileWrite> Settings_Writes(const DialogWindow& window);

class SetupDialog {
public:
    explicit SetupDialog(std::string settings_path) : Path(std::move(settings_path)) {}

    // WM_INITDIALOG; true: the dialog manager puts the focus on the first tab stop.
    bool Init_Dialog(DialogWindow& window);
    // WM_COMMAND; false for commands the dialog does not handle.
    bool Command(DialogWindow& window, int id);
    // WM_CLOSE, the close box.
    void Close(DialogWindow& window);

    const std::string& Settings_Path() const { return Path; }

private:
    std::string Read(const char* key, const char* default_value) const;

    std::string Path;
};

}  // namespace hxsetup
