/*
 * Moves the player between the game and an external chat program, and turns the text that program
 * sends into the settings of an internet game. Internet_Menu looks for an account in the registry,
 * brings the chat window forward or starts its program through Spawn_QChat, then polls ChatLink
 * until a packet comes or the player cancels. Check_From_QChat takes the server's address from a
 * packet, and Read_Game_Options takes the player and game options from a packet or a file. Results
 * go into shared globals, and SPECIAL_FROM_CHAT among them makes Internet_Menu skip the account
 * check and the launch.
 */
#include "code/network/spawn.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "code/interface/button.h"
#include "code/interface/gadget.h"
#include "code/interface/msgbox.h"
#include "code/interface/printer.h"
#include "code/network/chatlink.h"
#include "code/network/commport.h"
#include "code/network/tcpip.h"
#include "code/shell/cmdline.h"
#include "code/shell/globals.h"
#include "code/shell/ini.h"
#include "code/shell/options.h"
#include "code/shell/picture.h"
#include "code/shell/expansion.h"
#include "library/gamefile.h"
#include "library/keyboard.h"
#include "library/video/ddraw.h"
#include "library/video/drawbuff.h"
#include "library/video/font.h"
#include "library/video/mouse.h"
#include "library/video/palette.h"
#include "platform/dde.h"
#include "platform/file.h"
#include "platform/registry.h"
#include "platform/timer.h"
#include "platform/window.h"

// The timing Read_Game_Options last took, stored beside MaxAhead and SendRate; the starting values
// equal its defaults for missing keys.
int32_t ChatMaxAhead = 9;
int32_t ChatSendRate = 3;

namespace {

constexpr int TEXT_CANCEL = 27;
constexpr int TEXT_OK = 37;
constexpr int TEXT_WAITING = 730;
constexpr int TEXT_NO_ACCOUNT = 731;
constexpr int TEXT_MAKE_ACCOUNT = 732;
constexpr int TEXT_NO_CHAT = 733;

// A key whose value reads "Error" counts as missing.
bool Spawn_Key(const char* section, const char* key, char* buffer, int32_t size, const char* text)
{
    Get_Ini_String(section, key, "Error", buffer, size, text);
    return std::strcmp(buffer, "Error") != 0;
}

// An out-of-range value is replaced by the default, not moved to the nearest limit: a colour of 7
// with range 0 to 5 and default 0 gives 0, not 5.
int32_t Int_Or(const char* section, const char* key, int32_t def, int32_t low, int32_t high, const char* text)
{
    const int32_t value = Get_Ini_Int(section, key, def, text);
    return value < low || value > high ? def : value;
}

// The subkeys one level at a time; NO_KEY when one is missing.
platform::RegistryKey Open_Path(platform::RegistryKey root, const char* const* path, int levels)
{
    platform::RegistryKey key = root;
    for (int level = 0; level < levels && key != platform::NO_KEY; ++level) key = Open_Registry_Subkey(key, path[level], true);
    return key;
}

// Takes over the key and closes it whether or not the value is found, so the result of Open_Path
// can be passed straight in. A missing key leaves the string untouched.
bool Read_Value(platform::RegistryKey key, const char* name, std::string* value)
{
    if (key == platform::NO_KEY) return false;
    const bool found = platform::Registry_Query_String(key, name, value);
    platform::Registry_Close(key);
    // The program reads at most 256 bytes of a value.
    if (found && value->size() > 255) value->resize(255);
    return found;
}

bool Installed_Program(const char* program, std::string* path)
{
    const char* const keys[] = {"SOFTWARE", "Quillmoor", program};
    return Read_Value(Open_Path(platform::Registry_Open_Root(), keys, 3), "InstallPath", path) && !path->empty();
}

// The registry holds Windows paths; the directory is cut at the last backslash.
bool Start_Installed(const std::string& install_path)
{
    const std::string host = platform::Host_Path(install_path.c_str());
    // The cut is made on the Windows form, before Host_Path converts it: "C:\X\Y.EXE" is cut at 4
    // and gives the directory "C:\X". Without a backslash the directory is empty.
    const size_t cut = install_path.find_last_of('\\');
    const std::string directory = cut == std::string::npos ? std::string() : platform::Host_Path(install_path.substr(0, cut).c_str());
    return platform::Start_Process(host.c_str(), directory.c_str());
}

void Blank_Screen()
{
    Install_Palette(BlackPalette);
    VisiblePage.Clear(0);
}

// Waits while the messages go on being pumped.
void Pumped_Wait(int32_t ticks)
{
    const uint64_t start = platform::Clock_Milliseconds();
    for (int32_t tick = 1; tick <= ticks; ++tick) {
        Keyboard::Check();
        // Each deadline counts from the start, not from the tick before, so rounding does not add
        // up: tick 1 ends at 16 ms, tick 3 at 50 and tick 60 at 1000.
        const uint64_t next = start + uint64_t(tick) * 1000 / 60;
        while (platform::Clock_Milliseconds() < next) platform::Clock_Idle();
    }
}

void Title_Picture()
{
    uint8_t palette[768];
    Load_PCX_To_Page("XTITLE.PCX", VisiblePageView, palette);
    Install_Palette(palette);
}

bool Is_Digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Address, port and host are stored one by one, and the first bad one ends the call with the
// earlier ones already kept. SPECIAL_FROM_CHAT is set only after all three pass, so the flag, not
// the address, tells that a packet was complete.
void Check_From_QChat()
{
    const char* text = ChatLink.Take_Packet();
    if (!text) return;
    char value[256];
    // A longer address would be cut into another host's name.
    if (!Spawn_Key("Internet", "Address", value, sizeof value, text) || std::strlen(value) >= sizeof InternetServerText)
        return;
    std::strcpy(InternetServerText, value);
    if (!Spawn_Key("Internet", "Port", value, sizeof value, text)) return;
    char* end = nullptr;
    const long port = std::strtol(value, &end, 10);
    // Text without leading digits leaves end at value. The range check comes before the cast, so
    // the 16-bit port loses nothing.
    if (end == value || port < 1 || port > 65535) return;
    InternetGamePort = uint16_t(port);
    if (!Spawn_Key("Internet", "Host", value, sizeof value, text)) return;
    InternetHost = std::strchr(value, '1') != nullptr;
    SpecialFlags |= SPECIAL_FROM_CHAT;
}

// A null file name means the waiting packet is used. With no source it returns 0 and changes no
// setting; after that, missing keys take their defaults and the result is 1.
int Read_Game_Options(const char* file_name)
{
    std::vector<char> file_text;
    const char* text = nullptr;
    if (file_name) {
        GameFile file(file_name);
        if (!file.Exists_Anywhere() || !file.Open(1)) return 0;
        // One byte more than is read, and all zero, so the text is terminated even when the file
        // fills the buffer. The vector lives outside this branch because text points into it until
        // the last key is read.
        file_text.assign(8192, '\0');
        file.Read(file_text.data(), 8191);
        file.Close();
        text = file_text.data();
    } else {
        text = ChatLink.Take_Packet();
        if (!text) return 0;
    }
    Get_Ini_String("Options", "Handle", "Noname", PlayerName, sizeof PlayerName, text);
    std::memcpy(GameName, PlayerName, sizeof GameName);
    GameName[sizeof GameName - 1] = '\0';
    PreferredColour = Int_Or("Options", "Color", 0, 0, 5, text);
    PlayerColour = uint8_t(PreferredColour);
    PlayerSide = uint8_t(Int_Or("Options", "Side", 0, 0, 1, text));
    MPlayerCredits = Get_Ini_Int("Options", "Credits", 0, text);
    MPlayerBases = Get_Ini_Int("Options", "Bases", 0, text) != 0;
    const int32_t davezozo = Get_Ini_Int("Options", "Davezozo", 0, text);
    MPlayerDavezozo = davezozo != 0;
    MPlayerCrates = Get_Ini_Int("Options", "Crates", 0, text) != 0;
    MPlayerComputers = Get_Ini_Int("Options", "AI", 0, text) != 0;
    // Both travel as bytes.
    BuildLevel = Int_Or("Options", "BuildLevel", 0, 0, 255, text);
    MPlayerUnitCount = Int_Or("Options", "UnitCount", 0, 0, 255, text);
    GameSeed = uint32_t(Get_Ini_Int("Options", "Seed", 0, text));
    // Only the lowest bit counts here, unlike the switches above: 2 turns the flag off, 3 turns it
    // on.
    if (Get_Ini_Int("Options", "CaptureTheFlag", 0, text) & 1) {
        SpecialFlags |= SPECIAL_CAPTURE_FLAG;
    } else {
        SpecialFlags &= ~SPECIAL_CAPTURE_FLAG;
    }
    InternetGameId = uint32_t(Get_Ini_Int("Internet", "GameID", 0, text));
    InternetStartTime = Get_Ini_Int("Internet", "StartTime", 0, text);
    const platform::ForeignWindow found = platform::Find_Top_Window(CHAT_WINDOW_CLASS, CHAT_WINDOW_TITLE);
    // A window handle in the text wins over the one just found by class and title, which serves as
    // the default.
    ChatWindow = Get_Ini_Int("Internet", "HWND", found, text);
    if (davezozo) {
        SpecialFlags |= SPECIAL_DAVEZOZO_BITS;
    } else {
        SpecialFlags &= ~SPECIAL_DAVEZOZO_BITS;
    }
    ScenarioIndex = Get_Ini_Int("Options", "Scenario", 0, text);
    ScenarioNumber = ScenarioIndex;
    Options.GameSpeed = 0;
    // The side sits in the low four bits and the colour above them: side 1 with colour 5 gives 81.
    PlayerId = uint8_t(PlayerSide + 16 * PlayerColour);
    // A look-ahead of 0 would stall the lock step and a send rate of 0 divides.
    int32_t ahead = Get_Ini_Int("Timing", "MaxAhead", 9, text);
    // Too low falls back to the default, too high is clamped: 0 becomes 9, 300 becomes 255.
    if (ahead < 1) ahead = 9;
    if (ahead > 255) ahead = 255;
    int32_t rate = Get_Ini_Int("Timing", "SendRate", 3, text);
    if (rate < 1) rate = 3;
    MaxAhead = ChatMaxAhead = ahead;
    SendRate = ChatSendRate = rate;
    return 1;
}

// The chat program's own entry is tried first and needs both a nick and a password; otherwise the
// UserName value decides. A name that is empty or starts with a digit does not count. The buffer
// is filled only from UserName, so it stays as it was when the first entry is enough.
int Has_Chat_Account(char* buffer, int32_t size)
{
    std::string nick, pass;
    {
        const char* const path[] = {"Qchat", "Nick1", "Nick"};
        const bool got_nick = Read_Value(Open_Path(platform::Registry_Open_Classes_Root(), path, 3), "", &nick);
        const char* const pass_path[] = {"Qchat", "Nick1", "Pass"};
        // Only whether a password is there counts; it is never kept.
        const bool got_pass = Read_Value(Open_Path(platform::Registry_Open_Classes_Root(), pass_path, 3), "", &pass);
        const bool has_pass = got_pass && !pass.empty();
        pass.assign(pass.size(), '\0');
        if (got_nick && has_pass && !nick.empty() && !Is_Digit(nick[0])) return 1;
    }
    const char* const path[] = {"SOFTWARE", "Quillmoor", "Vantry"};
    std::string user;
    if (!Read_Value(Open_Path(platform::Registry_Open_Root(), path, 3), "UserName", &user)) return 0;
    if (buffer && size > 0) {
        const size_t length = user.size() < size_t(size - 1) ? user.size() : size_t(size - 1);
        std::memcpy(buffer, user.data(), length);
        buffer[length] = '\0';
    }
    return !user.empty() && !Is_Digit(user[0]) ? 1 : 0;
}

int Start_Account_Program()
{
    std::string path;
    if (!Installed_Program("Vantry", &path)) return 0;
    return Start_Installed(path) ? 1 : 0;
}

// Returns 1 when an open chat window was brought forward or the program was started. The
// remembered window is preferred if it still exists. With start_if_missing false, nothing is
// launched.
int Spawn_QChat(bool start_if_missing)
{
    platform::ForeignWindow window = platform::Is_Top_Window(ChatWindow) ? ChatWindow : 0;
    if (!window) window = platform::Find_Top_Window(CHAT_WINDOW_CLASS, CHAT_WINDOW_TITLE);
    if (window) {
        Blank_Screen();
        platform::Minimize_Main_Window(true);
        Pumped_Wait(180);
        // The length 5 leaves out the terminator. Internet_Menu clears StatisticsSent before both
        // of its calls, so this greeting is not sent on its paths.
        if (StatisticsSent && !InternetHost) Send_Lobby_Packet("Hello", 5, LOBBY_HELLO);
        platform::Raise_Top_Window(window);
        platform::Show_Top_Window(window, platform::SW_RESTORE);
        return 1;
    }
    if (!start_if_missing) return 0;
    std::string path;
    if (!Installed_Program("QChat", &path)) return 0;
    Blank_Screen();
    platform::Minimize_Main_Window(true);
    Pumped_Wait(180);
    if (Start_Installed(path)) return 1;
    // The launch failed, so the game window comes back. The keyboard is cleared only after the
    // message queue is empty, so input from the wait does not carry over into the next dialog.
    platform::Minimize_Main_Window(false);
    platform::WindowMessage message;
    while (platform::Peek_Message(&message, true)) {
        platform::Translate_Message(message);
        platform::Dispatch_Message(message);
    }
    Keyboard::Clear();
    return 0;
}

// Returns 1 once a packet has arrived, without looking at its text, and 0 when the player cancels,
// has no account or the chat program cannot be started.
int Internet_Menu()
{
    const int32_t text_width = Text_Width(Text_String(TEXT_WAITING));
    const int32_t width = text_width + 50;
    // Centres the box on a 640-pixel screen: a text 300 wide gives a width of 350 and a left edge
    // of 145.
    const int32_t x = (640 - width) / 2;
    if (!(SpecialFlags & SPECIAL_FROM_CHAT) && !ChatLaunched) {
        char name[256] = {};
        if (!Has_Chat_Account(name, sizeof name)) {
            Title_Picture();
            MessageBox box;
            // Either answer ends the menu with 0; the first button also starts the account
            // program.
            if (box.Process_Ids(TEXT_NO_ACCOUNT, TEXT_MAKE_ACCOUNT, TEXT_CANCEL) == 0) {
                VisiblePage.Clear(0);
                Start_Account_Program();
            }
            return 0;
        }
        StatisticsSent = false;
        if (!Spawn_QChat(true)) {
            Title_Picture();
            MessageBox box;
            box.Process_Ids(TEXT_NO_CHAT, TEXT_OK);
            return 0;
        }
    }
    TextButton* cancel = new TextButton(100, TEXT_CANCEL, 0x4016, 270, 240, 100, 18);
    bool redraw = true;
    for (;;) {
        // Restored surfaces have lost their picture, so the whole dialog is drawn again.
        if (SurfaceList.Take_Restored()) redraw = true;
        if (redraw) {
            redraw = false;
            Hide_Cursor();
            Title_Picture();
            Draw_Dialog_Background(x, 120, width, 160);
            Print_Text_Id(TEXT_WAITING, 320, 170, 3, 0, TPF_CENTER | 0x4016);
            cancel->Paint_Chain(true);
            Show_Cursor();
        }
        // Tested before the input, so a packet wins over a cancel in the same pass. Both ways out
        // of the loop must delete the button.
        if (ChatLink.Take_Packet()) {
            delete cancel;
            return 1;
        }
        const KeyCode key = cancel->Input();
        if (key == KN_ESC || key == (100 | KN_BUTTON)) {
            delete cancel;
            Send_Lobby_Packet("Hello", 5, LOBBY_LEFT_SETUP);
            StatisticsSent = false;
            Spawn_QChat(false);
            return 0;
        }
        platform::Clock_Idle();
    }
}
