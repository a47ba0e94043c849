/*
 * Runs the host's and the joiner's waiting dialogs. Connect prepares the network settings and runs
 * one of them: Start builds the gadgets, Pass repeats until it returns false, and Finish starts
 * the game or cleans up. Level says how much the next Pass repaints and is cleared once it has.
 * The lists are kept off the screen as working storage for the shared lobby routines. LobbyManager
 * must exist before either dialog runs, since it is dereferenced unchecked.
 */
#include "code/network/internet.h"

#include <cstdio>
#include <cstring>

#include "code/interface/button.h"
#include "code/interface/gadget.h"
#include "code/interface/listbox.h"
#include "code/interface/msgbox.h"
#include "code/interface/printer.h"
#include "code/network/ipxmgr.h"
#include "code/network/lanhost.h"
#include "code/network/lanjoin.h"
#include "code/network/lobby.h"
#include "code/network/mpmenu.h"
#include "code/network/mpsettings.h"
#include "code/network/netstart.h"
#include "code/network/chatlink.h"
#include "code/network/serialgame.h"
#include "code/network/spawn.h"
#include "code/shell/cmdline.h"
#include "code/shell/globals.h"
#include "library/globals.h"
#include "library/keyboard.h"
#include "library/shell.h"
#include "library/timer.h"
#include "library/video/ddraw.h"
#include "library/video/drawbuff.h"
#include "library/video/font.h"
#include "library/video/mouse.h"

namespace {

enum : int {
    TEXT_CANCEL = 27,
    TEXT_GAME_OVER = 270,
    TEXT_NO_PLAYERS = 291,
    TEXT_OK = 292,
    TEXT_WAITING = 730,
};
constexpr uint16_t STYLE = 0x4016;
// Beyond the 640-pixel width used for layout: a list placed here still holds its lines and
// selection but is not seen.
constexpr int32_t OFF_SCREEN = 1000;
constexpr uint32_t FOCUS_TICKS = 300;

IpxManager& Net() { return *LobbyManager; }
uint32_t Now() { return uint32_t(SystemClock.Time()); }

// The chat program hears that the match is off, and has the screen back.
void Tell_Chat_Program()
{
    // Five characters with no closing zero, so the length has to be passed along.
    static const char hello[5] = {'H', 'e', 'l', 'l', 'o'};
    Send_Lobby_Packet(hello, 5, 4);
    Spawn_QChat(0);
}

// Straight onto the visible page, the cursor kept off it.
void Paint_On_Screen(Gadget* gadget)
{
    // The cursor is hidden before the page changes and shown after the old page is back, so that
    // drawing does not run across it.
    Hide_Cursor();
    ViewPort* old = Select_Drawing_Page(&VisiblePage);
    gadget->Paint_Chain(true);
    Select_Drawing_Page(old);
    Show_Cursor();
}

}  // namespace

void Await_Focus()
{
    uint32_t countdown = Now();
    // Keyboard and Call_Back must keep running in here, or the program would stop answering while
    // it waits.
    while (!GameInFocus) {
        Keyboard::Check();
        Call_Back();
        if (Now() - countdown >= FOCUS_TICKS) countdown = Now();
    }
    // Forgets restores that happened during the wait; the dialogs paint the screen anew after this
    // returns.
    SurfaceList.SurfacesRestored = 0;
}

void Draw_Waiting_Box(int text)
{
    Print_Text(nullptr, 0, 0, 0, 0, STYLE);
    char wrapped[PRINT_BUFFER_SIZE];
    // Wrapping is done in a local copy, leaving the shared text table untouched.
    std::snprintf(wrapped, sizeof wrapped, "%s", Text_String(text));
    int32_t widest = 0, tall = 0;
    Wrap_Text(wrapped, 640, &widest, &tall, int32_t(sizeof wrapped));
    // Leaves 25 pixels on each side: text 200 wide gives a box of 250 from x 195, with the text at
    // 220.
    const int32_t width = widest + 50;
    Hide_Cursor();
    ViewPort* old = Select_Drawing_Page(&VisiblePage);
    Draw_Dialog_Background(320 - width / 2, 120, width, 160);
    Print_Format("%s", 320 - widest / 2, 170, 3, 0, STYLE, wrapped);
    Select_Drawing_Page(old);
    Show_Cursor();
}

// The dialog owns its gadgets; they live until it is destroyed, after Finish has used them.
InternetHostDialog::~InternetHostDialog() { Delete_Gadgets({CancelButton, Players}); }

void InternetHostDialog::Start()
{
    CancelButton = new TextButton(100, TEXT_CANCEL, STYLE, 270, 240, 100, 18);
    Players = new ColorList(101, OFF_SCREEN, 0, 212, 54, STYLE, nullptr, nullptr);
    Follow_Davezozo_Bits();
    std::memset(ColourInUse, 0, sizeof ColourInUse);
    // The colour indexes two tables, so one out of range falls back to 0. It is marked as taken
    // before any player can join.
    const uint8_t colour = PlayerColour < MPLAYER_MAX ? PlayerColour : 0;
    ColourInUse[colour] = 1;
    GameSeed = Host_Seed();
    char line[48];
    Player_Line(line, 16, PlayerName, PlayerSide);
    Append_Line(Players, line, MultiplayerColours[colour]);
    Await_Focus();
    Show_Title_Picture();
    Show_Cursor();
}

bool InternetHostDialog::Pass()
{
    if (SurfaceList.Take_Restored()) Level = 3;
    // Level 3 paints box and button, 2 the button alone, 0 nothing. The box goes first because it
    // would cover the button.
    if (Level >= 3) Draw_Waiting_Box(TEXT_WAITING);
    if (Level >= 2) Paint_On_Screen(CancelButton);
    Level = 0;
    const KeyCode key = CancelButton->Input();
    // 100 is the cancel button's id. Starting stays false on this path, so Finish returns 0.
    if (key == KN_ESC || key == (KN_BUTTON | 100)) {
        Sign_Off(0, false);
        GameName[0] = '\0';
        Running = false;
        Tell_Chat_Program();
        return false;
    }
    if (LobbyPlayers.Used_Count() > 0) {
        // The first player starts the count and it is not restarted, so one who joins later gets
        // only what is left of the 180 ticks.
        if (!CountdownStarted) {
            CountdownStarted = true;
            CountdownStart = Now();
        }
        // Unsigned subtraction keeps this right when the clock wraps.
        if (Now() - CountdownStart >= HOST_JOIN_TICKS) {
            // The round trip is asked again each time: it may change while we wait.
            while (Now() - LastAccepted < Settle_Ticks(INTERNET_SETTLE_TICKS)) {
                Net().Service();
                Call_Back();
            }
            // Tested again after the wait. With nobody left, a message is shown and Level 3
            // repaints the box it covered.
            if (LobbyPlayers.Used_Count() > 0) {
                Starting = true;
                Running = false;
                return false;
            }
            MessageBox box;
            box.Process_Ids(TEXT_NO_PLAYERS, TEXT_OK);
            Level = 3;
        }
    }
    Serve_Players(Players, 1, true);
    return Running;
}

int InternetHostDialog::Finish()
{
    // Timing is set and the list cleared on cancel too; only the start itself and the wait for
    // focus depend on Starting.
    if (Starting) Host_Start(true);
    Set_Game_Timing();
    Clear_Player_List(Players);
    Show_Title_Picture();
    Show_Cursor();
    if (Starting) Await_Focus();
    return Starting ? 1 : 0;
}

int Internet_Host_Dialog()
{
    InternetHostDialog dialog;
    dialog.Start();
    while (dialog.Pass()) {
    }
    return dialog.Finish();
}

InternetJoinDialog::~InternetJoinDialog() { Delete_Gadgets({CancelButton, Games, Players}); }

void InternetJoinDialog::Start()
{
    CancelButton = new TextButton(100, TEXT_CANCEL, STYLE, 270, 240, 100, 18);
    Games = new ListBox(101, OFF_SCREEN, 0, 320, 54, STYLE, nullptr, nullptr);
    Players = new ColorList(102, OFF_SCREEN, 60, 212, 54, STYLE, nullptr, nullptr);
    Send_Join_Queries(-1, true, false);
    Await_Focus();
    Show_Title_Picture();
    Show_Cursor();
}

void InternetJoinDialog::Cancel()
{
    // Once joined, our own line and entry are the first in their lists, as Pass put them there;
    // they are removed before signing off. In any other state the sign-off is broadcast instead.
    if (JoinState == JOIN_JOINED) {
        Remove_Line(Players, 0);
        if (LobbyPlayers.Used_Count() > 0) {
            delete LobbyPlayers[0];
            LobbyPlayers.Remove_At(0);
        }
        Sign_Off(0, true);
    } else {
        Broadcast_Sign_Off();
    }
    Tell_Chat_Program();
    Result = -1;
    Running = false;
}

bool InternetJoinDialog::Pass()
{
    if (SurfaceList.Take_Restored()) Level = 4;
    if (Level >= 4) {
        Show_Title_Picture();
        Draw_Waiting_Box(Text);
    }
    if (Level >= 3) Paint_On_Screen(CancelButton);
    Level = 0;
    const KeyCode key = CancelButton->Input();
    if (key == KN_ESC || key == (KN_BUTTON | 100)) {
        Cancel();
        return false;
    }
    // The first game heard of is joined without asking. If the request fails the state stays
    // JOIN_BROWSING, so the next pass tries again.
    if (JoinState == JOIN_BROWSING && LobbyGames.Used_Count() > 0) {
        Games->Select_Index(0);
        Joined = 0;
        if (Ask_To_Join(PlayerName, Joined, Players, PlayerSide, PlayerColour)) JoinState = JOIN_ASKED;
        else Level = 4;
    }
    Send_Join_Queries(Games->Count() > 0 ? Games->Selected_Index() : -1, false, false);
    if (Process_Join_Replies(JoinState, Games, Players, Joined) == 1) {
        if (JoinState == JOIN_STARTED) {
            Result = 0;
            Running = false;
            return false;
        }
        if (JoinState == JOIN_JOINED) {
            // The list is rebuilt with ourselves first, an order that Cancel relies on.
            Clear_Player_List(Players);
            char line[48];
            Player_Line(line, 16, PlayerName, PlayerSide);
            Append_Line(Players, line, Player_Text_Colour(PlayerColour));
            LobbyEntry* self = new LobbyEntry{};
            std::memcpy(self->Name, PlayerName, sizeof self->Name);
            self->Side = PlayerSide;
            self->Colour = PlayerColour;
            // The list takes ownership only if the append succeeds.
            if (!LobbyPlayers.Append(self)) delete self;
            Send_Join_Queries(0, false, true);
        }
    }
    Net().Service();
    const uint32_t now = Now();
    // The index moves on only when a game is kept, since a removal shifts the next one into its
    // place. The visible lines in Games are removed in step with LobbyGames.
    for (int32_t i = 0; i < LobbyGames.Used_Count();) {
        if (now - LobbyGames[i]->LastHeard <= GAME_EXPIRY_TICKS) {
            ++i;
            continue;
        }
        // Worked out before the entry goes, because afterwards the index names another game.
        const bool ours = i == Joined && JoinState != JOIN_BROWSING && JoinState != JOIN_LEFT;
        delete LobbyGames[i];
        LobbyGames.Remove_At(i);
        Remove_Line(Games, i);
        if (i == Games->Selected_Index() || ours) Clear_Player_List(Players);
        if (ours) {
            JoinState = JOIN_LEFT;
            GameName[0] = '\0';
        }
    }
    // Refused, or the host went: there is no other game to wait for.
    if (JoinState == JOIN_LEFT) {
        // Cancel then sees JOIN_LEFT, not JOIN_JOINED, so it broadcasts the sign-off and sets
        // Result to -1.
        Text = TEXT_GAME_OVER;
        Draw_Waiting_Box(Text);
        Cancel();
        return false;
    }
    Call_Back();
    return Running;
}

int InternetJoinDialog::Finish()
{
    if (Result == 0) {
        // Needs Players still filled, so the lists are cleared later. A failed start turns into
        // -1, but the network is served for the settling time either way.
        if (!Join_Start(true, Players)) Result = -1;
        Service_Until(Now(), Settle_Ticks(INTERNET_SETTLE_TICKS));
    }
    Set_Game_Timing();
    Clear_Game_List(Games);
    Clear_Player_List(Players);
    Show_Title_Picture();
    if (Result != -1) Await_Focus();
    return Result;
}

int Internet_Join_Dialog()
{
    InternetJoinDialog dialog;
    dialog.Start();
    while (dialog.Pass()) {
    }
    return dialog.Finish();
}

namespace {

int Connect(bool hosting)
{
    Net().Set_Retry_Timing(30, uint32_t(-1), 600);
    // Stealth is off only while the dialog runs; the saved value is put back whatever the outcome.
    const int32_t stealth = Stealth;
    Stealth = 0;
    LobbyOpen = 1;
    Load_Multiplayer_Setup();
    // The two dialogs report differently: the host's 1 or 0 passes through, while the joiner's -1
    // becomes 0 and its 0 becomes 1.
    const int result = hosting ? Internet_Host_Dialog() : (Internet_Join_Dialog() == -1 ? 0 : 1);
    Store_Multiplayer_Setup();
    Stealth = stealth;
    LobbyOpen = 0;
    return result;
}

}  // namespace

int Server_Remote_Connect() { return Connect(true); }

int Client_Remote_Connect() { return Connect(false); }
