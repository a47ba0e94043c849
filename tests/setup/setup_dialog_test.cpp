/*
 * Tests the setup dialog's logic without a screen, using a window that keeps control states in
 * maps and records calls. A test writes an INI file, lets Init_Dialog fill the fake window from
 * it, changes the controls directly and sends a command as a button would. It then looks at the
 * recorded warnings and quits and at the bytes on disk. Init_Dialog has to come before the
 * changes, because it fills the controls from the file. Separate tests cover the template's tab
 * order and measurements and the choice of the settings file's name.
 */
#include "setup/setup_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "setup/dialog_template.h"
#include "setup/settings_file.h"
#include "tests/setup/scratch_dir.h"

namespace {

using namespace hxsetup;
namespace fs = std::filesystem;

// The controls as the template makes them: everything off and empty.
class FakeWindow : public DialogWindow {
public:
    // Counting the calls lets a test tell a button set to off from one that was not touched.
    void Check_Button(int id, bool on) override
    {
        Checked[id] = on;
        ++CheckCalls[id];
    }
    // Uses find because the method is const and operator[] would insert an entry. An id that was
    // never set counts as off.
    bool Is_Button_Checked(int id) const override
    {
        auto found = Checked.find(id);
        return found != Checked.end() && found->second;
    }
    void Set_Item_Text(int id, const std::string& text) override { Texts[id] = text; }
    std::string Get_Item_Text(int id) const override
    {
        auto found = Texts.find(id);
        return found == Texts.end() ? std::string() : found->second;
    }
    // The limit is only recorded, not applied, so a test can place a longer text in a field as a
    // file would.
    void Limit_Text(int id, int characters) override { Limits[id] = characters; }
    int Focus() const override { return FocusId; }
    void Set_Focus(int id) override { FocusId = id; }
    // Uses the real tab order from the template, so the focus tests check that order too.
    void Next_Control() override { FocusId = Next_Tab_Stop(FocusId); }
    // Returns at once instead of waiting for the user. The texts are copied into strings, so they
    // stay readable after the call.
    void Warning_Box(const char* caption, const char* text) override
    {
        Captions.push_back(caption);
        Messages.push_back(text);
    }
    // Both ways of finishing are kept as lists, so a call made twice is noticed as well as one
    // left out.
    void Post_Quit(int code) override { Quits.push_back(code); }
    void End_Dialog(int result) override { Ended.push_back(result); }

    std::map<int, bool> Checked;
    std::map<int, int> CheckCalls;
    std::map<int, std::string> Texts;
    std::map<int, int> Limits;
    // 0 stands for no focused control; the next tab stop from there is the first control.
    int FocusId = 0;
    std::vector<std::string> Captions, Messages;
    std::vector<int> Quits, Ended;
};

std::string Read_Bytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

// Path names the settings file inside the scratch directory but does not create it; a test that
// needs content calls Write_Ini first.
class SetupDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Dir = setuptest::Scratch_Dir("setup_" + setuptest::Test_Name());
        Path = Dir / "KORVANE.INI";
    }
    void TearDown() override { fs::remove_all(Dir); }

    // Replaces the whole file, which lets a loop reuse the same path for each case.
    void Write_Ini(const std::string& bytes)
    {
        std::ofstream file(Path, std::ios::binary);
        file << bytes;
    }

    // Opens the dialog on the file, types socket and address and presses OK with the focus on it.
    void Press_Ok(const std::string& socket, const std::string& dest_net)
    {
        // Must come before the texts are set, since it fills the fields from the file and would
        // overwrite them.
        Dialog.Init_Dialog(Window);
        Window.Texts[ID_SOCKET] = socket;
        Window.Texts[ID_DEST_NET] = dest_net;
        // With the focus elsewhere the same command would only move it on and save nothing.
        Window.FocusId = IDOK;
        // The command counts as handled whether the fields pass, are refused or cannot be saved.
        EXPECT_TRUE(Dialog.Command(Window, IDOK));
    }

    fs::path Dir, Path;
    FakeWindow Window;
    // A placeholder: each test of this fixture assigns a dialog with a real path before using it.
    SetupDialog Dialog{""};
};

TEST_F(SetupDialogTest, FieldsAreValidatedBeforeAnythingIsWritten)
{
    // Caption and Text are string numbers for Setup_String. The socket's bounds are tried on both
    // sides, 16383 passing and 16384 refused; the address is either empty or four pairs of hex
    // digits joined by dots.
    struct Case {
        const char* Socket;
        const char* DestNet;
        int Caption;  // 0 when OK passes
        int Text;
        int Focus;
    } cases[] = {
        {"", "", 0, 0, 0},
        {"0", "", 0, 0, 0},
        {"16383", "73.0F.2C.8A", 0, 0, 0},
        {"00001", "73.0f.2c.8a", 0, 0, 0},
        {"16384", "", 200, 201, ID_SOCKET},
        {"-1", "", 200, 201, ID_SOCKET},
        {"12a", "", 200, 201, ID_SOCKET},
        {"123456", "", 200, 201, ID_SOCKET},  // longer than the field takes, read from a file
        {" 12", "", 200, 201, ID_SOCKET},
        {"99999", "nonsense", 200, 201, ID_SOCKET},  // the socket is looked at first
        {"1", "73.0F.2C", 202, 203, ID_DEST_NET},
        {"1", "7.0F.2C.8A", 202, 203, ID_DEST_NET},
        {"1", "73.0F.2C.8G", 202, 203, ID_DEST_NET},
        {"1", "73-0F-2C-8A", 202, 203, ID_DEST_NET},
        {"1", "73.0F.2C.8A.", 202, 203, ID_DEST_NET},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Socket) + " / " + c.DestNet);
        // An accepted case leaves a file behind, which would fill the next dialog and spoil the
        // check that a refused one writes nothing.
        fs::remove(Path);
        Window = FakeWindow();
        Dialog = SetupDialog(Path.string());
        Press_Ok(c.Socket, c.DestNet);
        if (c.Caption == 0) {
            EXPECT_TRUE(Window.Captions.empty());
            EXPECT_EQ(Window.Quits, std::vector<int>{0});
            EXPECT_EQ(Window.Ended.size(), 1u);
            // Accepted values are written as typed: 00001 keeps its zeros and a lower-case address
            // stays lower case.
            EXPECT_EQ(Read_Bytes(Path),
                      "[Options]\r\nResolution=1\r\nVideoBackBuffer=0\r\nHardwareFills=0\r\n"
                      "Compatibility=0\r\nSocket=" +
                          std::string(c.Socket) + "\r\nDestNet=" + c.DestNet + "\r\n");
        } else {
            // Stops the test here if there is no warning, because the next lines read element 0.
            ASSERT_EQ(Window.Captions.size(), 1u);
            EXPECT_EQ(Window.Captions[0], Setup_String(c.Caption));
            EXPECT_EQ(Window.Messages[0], Setup_String(c.Text));
            // The focus lands on the refused field, ready for correction.
            EXPECT_EQ(Window.FocusId, c.Focus);
            EXPECT_TRUE(Window.Quits.empty());
            EXPECT_TRUE(Window.Ended.empty());
            EXPECT_FALSE(fs::exists(Path));
        }
    }
}

// Follows each setting from its line in the file to the buttons and on to the value OK would
// write. Only the exact values 0 and 1 choose a resolution, while for the checkboxes only 1 means
// on.
TEST_F(SetupDialogTest, KeysSetTheButtons)
{
    struct Case {
        const char* Line;  // the [Options] line, or "" for none
        bool On400, On480, BackBuffer, Fills, Compatibility;
        const char* Resolution;  // as OK then writes it
    } cases[] = {
        {"Resolution=0", true, false, false, false, false, "0"},
        {"Resolution=1", false, true, false, false, false, "1"},
        {"", false, false, false, false, false, "1"},  // missing: neither, and OK writes 1
        {"Resolution=2", false, false, false, false, false, "1"},
        {"Resolution=01", false, false, false, false, false, "1"},
        {"Resolution=", false, false, false, false, false, "1"},
        {"resolution = 0 ", true, false, false, false, false, "0"},
        {"VideoBackBuffer=1", false, false, true, false, false, "1"},
        {"HardwareFills=1", false, false, false, true, false, "1"},
        {"Compatibility=1", false, false, false, false, true, "1"},
        {"Compatibility=yes", false, false, false, false, false, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Line);
        Write_Ini(std::string("[Options]\r\n") + c.Line + "\r\n");
        Window = FakeWindow();
        Dialog = SetupDialog(Path.string());
        EXPECT_TRUE(Dialog.Init_Dialog(Window));
        EXPECT_EQ(Window.Is_Button_Checked(ID_RESOLUTION_400), c.On400);
        EXPECT_EQ(Window.Is_Button_Checked(ID_RESOLUTION_480), c.On480);
        EXPECT_EQ(Window.Is_Button_Checked(ID_VIDEO_BACK_BUFFER), c.BackBuffer);
        EXPECT_EQ(Window.Is_Button_Checked(ID_HARDWARE_FILLS), c.Fills);
        EXPECT_EQ(Window.Is_Button_Checked(ID_COMPATIBILITY), c.Compatibility);
        // Collects the pairs from the window's state without touching the file. The order is
        // fixed: resolution, the three checkboxes, socket, address; the index checks below depend
        // on it.
        std::vector<ProfileWrite> writes = Settings_Writes(Window);
        ASSERT_EQ(writes.size(), 6u);
        EXPECT_EQ(writes[0].Key, "Resolution");
        // Only the 400-line button gives 0. With Resolution=2 neither button is on, so the value
        // becomes 1.
        EXPECT_EQ(writes[0].Value, c.Resolution);
        EXPECT_EQ(writes[1].Value, c.BackBuffer ? "1" : "0");
        EXPECT_EQ(writes[2].Value, c.Fills ? "1" : "0");
        EXPECT_EQ(writes[3].Value, c.Compatibility ? "1" : "0");
    }
    // A value that is neither form leaves the button untouched, not merely off.
    Write_Ini("[Options]\r\nResolution=2\r\n");
    Window = FakeWindow();
    // The dialog is left over from the last loop turn, so this also needs Init_Dialog to read the
    // file afresh on each call.
    Dialog.Init_Dialog(Window);
    EXPECT_EQ(Window.CheckCalls.count(ID_RESOLUTION_400), 0u);
    EXPECT_EQ(Window.CheckCalls.count(ID_RESOLUTION_480), 0u);
}

TEST_F(SetupDialogTest, FieldsAreFilledThenLimited)
{
    Write_Ini("[Options]\r\nSocket=1234567\r\nDestNet=73.0F.2C.8A\r\n");
    Dialog = SetupDialog(Path.string());
    Dialog.Init_Dialog(Window);
    // Text taken from the file is not shortened to the limit, which is why OK still has to check
    // for values that are too long.
    EXPECT_EQ(Window.Texts[ID_SOCKET], "1234567");
    EXPECT_EQ(Window.Texts[ID_DEST_NET], "73.0F.2C.8A");
    EXPECT_EQ(Window.Limits[ID_SOCKET], 5);
    // Four pairs of digits and three dots make 11 characters; the socket's 5 are enough for 16383.
    EXPECT_EQ(Window.Limits[ID_DEST_NET], 11);

    fs::remove(Path);
    Window = FakeWindow();
    // The same dialog opened again after the file is gone must show empty fields and not the
    // earlier values.
    Dialog.Init_Dialog(Window);
    EXPECT_EQ(Window.Texts[ID_SOCKET], "");
    EXPECT_EQ(Window.Texts[ID_DEST_NET], "");
}

TEST_F(SetupDialogTest, EnterElsewhereMovesTheFocusOn)
{
    Dialog = SetupDialog(Path.string());
    Dialog.Init_Dialog(Window);
    // OK would refuse this value, so the absence of a warning at the end shows that moving on does
    // not validate.
    Window.Texts[ID_SOCKET] = "99999";
    // Cancel is the last stop and wraps round to the first control; 0, no focus at all, leads
    // there too.
    struct Step {
        int From, To;
    } steps[] = {{ID_SOCKET, ID_DEST_NET},
                 {ID_DEST_NET, IDOK},
                 {ID_COMPATIBILITY, ID_SOCKET},
                 {IDCANCEL, ID_RESOLUTION_400},
                 {0, ID_RESOLUTION_400}};
    for (const Step& step : steps) {
        Window.FocusId = step.From;
        EXPECT_TRUE(Dialog.Command(Window, IDOK));
        EXPECT_EQ(Window.FocusId, step.To);
    }
    EXPECT_TRUE(Window.Captions.empty());
    EXPECT_TRUE(Window.Quits.empty());
    EXPECT_FALSE(fs::exists(Path));
}

TEST_F(SetupDialogTest, CancelAndCloseWriteNothing)
{
    // Mixed line ends, a missing final one and an unknown resolution make a rewrite by OK visible
    // in the comparison.
    const std::string original = "[Options]\nResolution=7\n\n[Other]\r\nSocket=3";
    Write_Ini(original);
    Dialog = SetupDialog(Path.string());

    Dialog.Init_Dialog(Window);
    Window.Checked[ID_COMPATIBILITY] = true;
    Window.Texts[ID_SOCKET] = "12";
    // The changes above exist only in the window. Cancel ends the dialog with its own id, yet the
    // quit code is 0, the same as after a successful OK.
    EXPECT_TRUE(Dialog.Command(Window, IDCANCEL));
    EXPECT_EQ(Window.Quits, std::vector<int>{0});
    EXPECT_EQ(Window.Ended, std::vector<int>{IDCANCEL});
    EXPECT_EQ(Read_Bytes(Path), original);

    Window = FakeWindow();
    Dialog.Init_Dialog(Window);
    Window.Texts[ID_SOCKET] = "12";
    // Closing the window counts as cancelling: quit code 0 and the changed socket is dropped.
    Dialog.Close(Window);
    EXPECT_EQ(Window.Quits, std::vector<int>{0});
    EXPECT_EQ(Read_Bytes(Path), original);

    // Commands from other controls are reported as not handled.
    EXPECT_FALSE(Dialog.Command(Window, ID_SOCKET));
    EXPECT_FALSE(Dialog.Command(Window, ID_COMPATIBILITY));
}

TEST_F(SetupDialogTest, FailedWriteWarnsAndKeepsTheDialogOpen)
{
    const std::string original = "[Options]\r\nSocket=3\r\n";
    Write_Ini(original);
    // The write has to fail on the read-only mark itself, which works even when the tests run as a
    // superuser.
    fs::permissions(Path, fs::perms::owner_read);
    Dialog = SetupDialog(Path.string());
    Press_Ok("12", "73.0F.2C.8A");
    ASSERT_EQ(Window.Captions.size(), 1u);
    EXPECT_EQ(Window.Captions[0], WriteFailedCaption);
    // The message joins the full path with the reason the profile writer returned.
    EXPECT_EQ(Window.Messages[0], "The settings could not be saved in " + Path.string() + ": it is marked read-only.");
    EXPECT_TRUE(Window.Quits.empty());
    EXPECT_TRUE(Window.Ended.empty());
    // The typed value survives the failure, so the user can try again without entering it anew.
    EXPECT_EQ(Window.Texts[ID_SOCKET], "12");
    EXPECT_EQ(Read_Bytes(Path), original);
    // After a failed save Cancel must still end the dialog and leave the file as it was.
    EXPECT_TRUE(Dialog.Command(Window, IDCANCEL));
    EXPECT_EQ(Window.Ended, std::vector<int>{IDCANCEL});
    EXPECT_EQ(Read_Bytes(Path), original);

    // A folder that is not there says so.
    Window = FakeWindow();
    // The folder is never created, so here the new file itself cannot be made, unlike the
    // read-only case above.
    Dialog = SetupDialog((Dir / "gone" / "KORVANE.INI").string());
    Press_Ok("", "");
    ASSERT_EQ(Window.Messages.size(), 1u);
    EXPECT_NE(Window.Messages[0].find("gone/KORVANE.INI: the folder does not take a new file"), std::string::npos)
        << Window.Messages[0];
    EXPECT_TRUE(Window.Ended.empty());
}

TEST_F(SetupDialogTest, OkKeepsTheRestOfTheFile)
{
    // The section and socket are spelled in another case, and keys the dialog does not know stand
    // between those it does.
    Write_Ini(
        "; written by hand\r\n"
        "[Intro]\r\nPlayIntro=No\r\n\r\n"
        "[OPTIONS]\r\nSlowPalette=0\r\nsocket=12\r\nResolution=0\r\nGameSpeed=3\r\n\r\n"
        "[MultiPlayer]\r\nName=Anne\r\n");
    Dialog = SetupDialog(Path.string());
    Dialog.Init_Dialog(Window);
    Window.Checked[ID_HARDWARE_FILLS] = true;
    Window.Texts[ID_SOCKET] = "";
    Window.FocusId = IDOK;
    Dialog.Command(Window, IDOK);
    // Known keys change where they stand, with the name respelled as the dialog writes it, so
    // socket=12 becomes an empty Socket. The four missing ones follow GameSpeed ahead of the blank
    // line, and the [OPTIONS] header keeps its spelling.
    EXPECT_EQ(Read_Bytes(Path),
              "; written by hand\r\n"
              "[Intro]\r\nPlayIntro=No\r\n\r\n"
              "[OPTIONS]\r\nSlowPalette=0\r\nSocket=\r\nResolution=0\r\nGameSpeed=3\r\n"
              "VideoBackBuffer=0\r\nHardwareFills=1\r\nCompatibility=0\r\nDestNet=\r\n\r\n"
              "[MultiPlayer]\r\nName=Anne\r\n");
}

TEST(SetupTemplate, TabOrderAndDialogUnits)
{
    int expected[] = {ID_RESOLUTION_400, ID_RESOLUTION_480, ID_VIDEO_BACK_BUFFER, ID_HARDWARE_FILLS,
                      ID_COMPATIBILITY,  ID_SOCKET,         ID_DEST_NET,          IDOK,
                      IDCANCEL,          ID_RESOLUTION_400};
    // Starts from no control and feeds each result into the next step, so the last entry checks
    // the wrap from Cancel to the first button.
    int at = 0;
    for (int id : expected) {
        at = Next_Tab_Stop(at);
        EXPECT_EQ(at, id);
    }
    // The second argument turns the direction round; backwards from the first control wraps to
    // Cancel.
    EXPECT_EQ(Next_Tab_Stop(ID_RESOLUTION_400, true), IDCANCEL);
    EXPECT_EQ(Next_Tab_Stop(ID_SOCKET, true), ID_COMPATIBILITY);
    EXPECT_EQ(Next_Tab_Stop(ID_GROUP_OPTIONAL), ID_RESOLUTION_400);  // the groups come before every control

    // 416 pixels over 52 characters give the 8; the second number is the font height, taken as it
    // is.
    BaseUnits units = Base_Units_From_Font(416, 17);  // 8 pixels a character
    EXPECT_EQ(units.X, 8);
    EXPECT_EQ(units.Y, 17);
    const DialogTemplate& layout = Setup_Template();
    // A horizontal unit is a quarter of X and a vertical one an eighth of Y: 176 * 8 / 4 = 352 and
    // 237 * 17 / 8 = 503.625.
    DialogRect client = Dialog_To_Pixels({0, 0, layout.Width, layout.Height}, units);
    EXPECT_EQ(client.Width, 352);
    EXPECT_EQ(client.Height, 504);  // 503.625 rounded
    DialogRect group = Dialog_To_Pixels(layout.Controls[0].Rect, units);
    // Rounding goes to the nearest pixel, so also downwards: a top of 9 units is 19.125 and
    // becomes 19, a height of 43 units is 91.375 and becomes 91.
    EXPECT_EQ(group.X, 24);
    EXPECT_EQ(group.Y, 19);
    EXPECT_EQ(group.Height, 91);
    EXPECT_STREQ(layout.Caption, "HXF Windows 95 Options");
}

TEST(SettingsFile, NameMatchedWithoutRegardToCase)
{
    fs::path dir = setuptest::Scratch_Dir("settings_file_names");
    // With no matching file the upper-case name is returned, the one a first save will create.
    EXPECT_EQ(Settings_File_In(dir.string()), (dir / "KORVANE.INI").string());
    fs::create_directories(dir / "Korvane.ini");  // a directory is no settings file
    EXPECT_EQ(Settings_File_In(dir.string()), (dir / "KORVANE.INI").string());
    // Each temporary stream closes at the end of its statement, so the file is on disk before the
    // next lookup. These names can only stand side by side on a case-sensitive file system.
    std::ofstream(dir / "korvane.ini") << "[Options]\r\n";
    std::ofstream(dir / "korvane.INI") << "[Options]\r\n";
    EXPECT_EQ(Settings_File_In(dir.string()), (dir / "korvane.INI").string());
    std::ofstream(dir / "KORVANE.INI") << "[Options]\r\n";
    // The exact upper-case name wins over the other spellings once it exists.
    EXPECT_EQ(Settings_File_In(dir.string()), (dir / "KORVANE.INI").string());
    // This test has no fixture, so it removes its directory itself.
    fs::remove_all(dir);
}

}  // namespace
