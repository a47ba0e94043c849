/*
 * Runs the LAN join screen and the loop that alternates it with the host dialog. Each pass redraws
 * what Level asks for, acts on the gadgets' input, asks the network for games and for the selected
 * game's players, takes at most one reply and drops games gone silent. JoinState decides which
 * gadgets are live and how a reply is taken. Selected and Joined index both the Games list and
 * LobbyGames, so a removal in one must be matched in the other. Start comes first, then Pass until
 * it returns false, then Finish, which still needs the gadgets.
 */
#include "code/network/lanjoin.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "code/interface/button.h"
#include "code/interface/editbox.h"
#include "code/interface/gadget.h"
#include "code/interface/listbox.h"
#include "code/interface/msgbox.h"
#include "code/interface/msglist.h"
#include "code/interface/printer.h"
#include "code/network/ipxmgr.h"
#include "code/network/lanhost.h"
#include "code/network/lobby.h"
#include "code/network/mpmenu.h"
#include "code/network/mpsettings.h"
#include "code/network/netstart.h"
#include "code/shell/cmdline.h"
#include "code/shell/globals.h"
#include "code/shell/picture.h"
#include "library/globals.h"
#include "library/shell.h"
#include "library/timer.h"
#include "library/video/ddraw.h"
#include "library/video/drawbuff.h"
#include "library/video/mouse.h"

namespace {

enum : int {
    TEXT_CANCEL = 27,
    TEXT_OK = 37,
    TEXT_ON = 189,
    TEXT_OFF = 190,
    TEXT_SIDE_0 = 241,
    TEXT_SIDE_1 = 242,
    TEXT_TITLE = 254,
    TEXT_NEW_GAME = 255,
    TEXT_JOIN = 256,
    TEXT_MESSAGE = 257,
    TEXT_NAME = 258,
    TEXT_SIDE = 259,
    TEXT_COLOUR = 260,
    TEXT_GAMES = 261,
    TEXT_PLAYERS = 262,
    TEXT_SCENARIO = 263,
    TEXT_NO_SCENARIO = 264,
    TEXT_CREDITS = 265,
    TEXT_BASES = 266,
    TEXT_DAVEZOZO = 267,
    TEXT_CRATES = 268,
    TEXT_COMPUTERS = 269,
    TEXT_GAME_OVER = 270,
    TEXT_NO_NAME = 273,
    TEXT_MESSAGE_PREFIX = 294,
    TEXT_UNITS = 639,
    TEXT_LEVEL = 640,
    TEXT_NAME_IN_USE = 665,
    TEXT_CAPTURE = 673,
};
constexpr uint16_t STYLE = 0x4016;
constexpr uint16_t MESSAGE_STYLE = 0x4046;
// The corner of the colour row, used by Redraw to draw the squares and by Act to find the clicked
// one, so that both agree.
constexpr int32_t ROW_X = 300;
constexpr int32_t ROW_Y = 82;
// Redraw indexes this by colour number up to MPLAYER_MAX, so each player colour needs an entry.
constexpr uint8_t SQUARE_COLOURS[6] = {5, 127, 135, 26, 4, 202};

IpxManager& Net() { return *LobbyManager; }

void Print_Label(const char* label, const char* value, int32_t x, int32_t y, int colour, uint16_t align)
{
    char line[120];
    std::snprintf(line, sizeof line, "%s %s", label, value);
    Print_Text(line, x, y, colour, 0, STYLE | align);
}

const char* On_Off(bool on) { return Text_String(on ? TEXT_ON : TEXT_OFF); }

}  // namespace

const void* List_Up_Arrow() { return Hires_Shape(GameActive ? "BTN-UP.SHP" : "BTN-UP2.SHP"); }
const void* List_Down_Arrow() { return Hires_Shape(GameActive ? "BTN-DN.SHP" : "BTN-DN2.SHP"); }

void Draw_Settings_Summary()
{
    char number[16];
    if (ScenarioIndex >= 0 && ScenarioIndex < ScenarioNames.Used_Count()) {
        Print_Label(Text_String(TEXT_SCENARIO), ScenarioNames[ScenarioIndex], 320, 187, 3, TPF_CENTER);
    } else {
        Print_Label(Text_String(TEXT_NO_SCENARIO), "", 320, 187, 8, TPF_CENTER);
    }
    std::snprintf(number, sizeof number, "%d", int(MPlayerCredits));
    Print_Label(Text_String(TEXT_CREDITS), number, 320, 200, 3, TPF_CENTER);
    std::snprintf(number, sizeof number, "%d", int(MPlayerUnitCount));
    Print_Label(Text_String(TEXT_UNITS), number, 176, 213, 3, TPF_RIGHT);
    // A level of 7 prints as 7, while 8 and above print as two asterisks.
    if (BuildLevel > 7) std::snprintf(number, sizeof number, "**");
    else std::snprintf(number, sizeof number, "%d", int(BuildLevel));
    Print_Label(Text_String(TEXT_LEVEL), number, 464, 213, 3, TPF_RIGHT);
    Print_Label(Text_String(TEXT_BASES), On_Off(MPlayerBases), 176, 226, 3, TPF_RIGHT);
    Print_Label(Text_String(TEXT_CRATES), On_Off(MPlayerCrates), 464, 226, 3, TPF_RIGHT);
    Print_Label(Text_String(TEXT_DAVEZOZO), On_Off(MPlayerDavezozo), 176, 239, 3, TPF_RIGHT);
    // Capture the flag and the computer players share one place on the screen, so only one of the
    // two lines is printed.
    if (SpecialFlags & SPECIAL_CAPTURE_FLAG) Print_Label(Text_String(TEXT_CAPTURE), On_Off(true), 464, 239, 3, TPF_RIGHT);
    else Print_Label(Text_String(TEXT_COMPUTERS), On_Off(MPlayerComputers), 464, 239, 3, TPF_RIGHT);
}

LanJoinDialog::~LanJoinDialog()
{
    // Chain is left out because it only points at CancelButton, and deleting it as well would free
    // that button twice.
    Delete_Gadgets({NameField, Side0, Side1, Games, Players, Join, CancelButton, NewGame, Message});
}

void LanJoinDialog::Start()
{
    // The field edits this copy. PlayerName takes it over only on joining or hosting, so a player
    // who leaves while browsing keeps the old name.
    std::memcpy(Name, PlayerName, sizeof Name);
    Name[sizeof Name - 1] = '\0';
    NameField = new EditBox(100, Name, sizeof Name, STYLE, 300, 38, 140, 18, 7);
    Side0 = new TextButton(101, TEXT_SIDE_0, STYLE, 300, 60, 60, 18);
    Side1 = new TextButton(102, TEXT_SIDE_1, STYLE, 360, 60, 60, 18);
    Games = new ListBox(103, 43, 123, 320, 54, STYLE, List_Up_Arrow(), List_Down_Arrow());
    Players = new ColorList(104, 385, 123, 212, 54, STYLE, List_Up_Arrow(), List_Down_Arrow());
    Join = new TextButton(105, TEXT_JOIN, STYLE, 88, 262);
    CancelButton = new TextButton(106, TEXT_CANCEL, STYLE, 270, 262, 100, 18);
    NewGame = new TextButton(107, TEXT_NEW_GAME, STYLE, 471, 262, 80, 18);
    Message = new TextButton(108, TEXT_MESSAGE, STYLE, 240, 362, 160, 18);
    // A preferred colour outside the range falls back to 0.
    PlayerColour = uint8_t(PreferredColour >= 0 && PreferredColour < MPLAYER_MAX ? PreferredColour : 0);
    NameField->Colour = Player_Text_Colour(PlayerColour);
    (PlayerSide ? Side1 : Side0)->Switch_On();
    OnScreenMessages.Init(45, 292, 4, 84, 13);
    // Index -1 asks for games only, and the forced query goes out at once instead of waiting for
    // its interval.
    Send_Join_Queries(-1, true, false);
    Show_Title_Picture();
    Show_Cursor();
}

// Links the gadgets that suit JoinState behind CancelButton. Cancel and the two lists are linked
// in every state; browsing adds the name, side, join and new game gadgets, and a joined player
// gets the message button instead.
void LanJoinDialog::Rebuild_Gadgets()
{
    Gadget* all[] = {CancelButton, Games, Players, NameField, Side0, Side1, Join, NewGame, Message};
    // All are unlinked first, since some may still hang in the chain of the previous state.
    for (Gadget* gadget : all) gadget->Unlink();
    Chain = CancelButton;
    Games->Append_To(*Chain);
    Players->Append_To(*Chain);
    if (Browsing()) {
        for (Gadget* gadget : {static_cast<Gadget*>(NameField), static_cast<Gadget*>(Side0),
                               static_cast<Gadget*>(Side1), static_cast<Gadget*>(Join), static_cast<Gadget*>(NewGame)}) {
            gadget->Append_To(*Chain);
        }
    } else if (JoinState == JOIN_JOINED) {
        Message->Append_To(*Chain);
    }
}

// Draws by Level, each level including those below it: 4 the whole dialog with a new gadget chain,
// 3 the gadgets, 2 the colour squares, 1 the messages and the settings area. Level drops to 0 at
// the end, so callers raise it and do not lower it while a larger redraw is pending.
void LanJoinDialog::Redraw()
{
    Hide_Cursor();
    ViewPort* old = Select_Drawing_Page(&VisiblePage);
    if (Level >= 4) {
        Show_Title_Picture();
        Draw_Dialog_Background(33, 2, 574, 396);
        Draw_Dialog_Title(TEXT_TITLE, 33, 2, 574);
        Print_Text(Text_String(TEXT_NAME), 290, 38, 3, 0, STYLE | TPF_RIGHT);
        Print_Text(Text_String(TEXT_SIDE), 290, 60, 3, 0, STYLE | TPF_RIGHT);
        Print_Text(Text_String(TEXT_COLOUR), 290, 82, 3, 0, STYLE | TPF_RIGHT);
        Print_Text(Text_String(TEXT_GAMES), 43 + 160, 112, 3, 0, STYLE | TPF_CENTER);
        Print_Text(Text_String(TEXT_PLAYERS), 385 + 106, 112, 3, 0, STYLE | TPF_CENTER);
        if (!Browsing()) {
            Print_Text(PlayerName, 300, 38, Player_Text_Colour(PlayerColour), 0, STYLE);
            Print_Text(Text_String(PlayerSide ? TEXT_SIDE_1 : TEXT_SIDE_0), 300, 60, 3, 0, STYLE);
        }
        // Chain is null until this has run once. Level starts at 4, so it runs before the first
        // Paint_Chain and before the first Input.
        Rebuild_Gadgets();
    }
    if (Level >= 3) Chain->Paint_Chain(true);
    if (Level >= 2) {
        for (int i = 0; i < MPLAYER_MAX; ++i) {
            const int32_t x = ROW_X + 20 * i;
            Fill_Dialog_Rect(x, ROW_Y, x + 19, ROW_Y + 17, SQUARE_COLOURS[i]);
            Draw_Frame_Box(x, ROW_Y, 20, 18, i == PlayerColour ? 7 : 6, false);
        }
    }
    if (Level >= 1) {
        Draw_Frame_Box(43, 290, 554, 68, 11, true);
        OnScreenMessages.Draw();
        // The area is blanked each time, so settings or the closing text of an earlier state do
        // not stay on the screen.
        Fill_Dialog_Rect(43, 185, 597, 252, 12);
        if (JoinState == JOIN_JOINED && OptionsReceived) Draw_Settings_Summary();
        if (JoinState == JOIN_LEFT) Print_Text(Text_String(TEXT_GAME_OVER), 320, 213, 3, 0, STYLE | TPF_CENTER);
    }
    Select_Drawing_Page(old);
    Show_Cursor();
    Level = 0;
}

// Empties the player list and asks who is in the game now selected; the answers refill it through
// Replies. With force the query skips its interval.
void LanJoinDialog::Ask_Selected_Players(bool force)
{
    Clear_Player_List(Players);
    Selected = Games->Selected_Index();
    // An index past the end, as after the last line was removed, counts as no selection, and no
    // player query is sent.
    if (Selected >= Games->Count()) Selected = -1;
    Send_Join_Queries(Selected, false, force);
}

// Leaves the joined game and returns to browsing, or ends the dialog with -1 when no game has been
// joined yet.
void LanJoinDialog::Cancel()
{
    const bool joined = JoinState == JOIN_JOINED;
    if (joined) {
        // Our own entry is the first in both lists, because Replies cleared them and put it there
        // when the host confirmed.
        Remove_Line(Players, 0);
        if (LobbyPlayers.Used_Count() > 0) {
            delete LobbyPlayers[0];
            LobbyPlayers.Remove_At(0);
        }
    }
    // Before joining no one but the network at large hears of it.
    if (joined) Sign_Off(0, true);
    else Broadcast_Sign_Off();
    if (!joined) {
        Running = false;
        Result = -1;
        return;
    }
    GameName[0] = '\0';
    JoinState = JOIN_BROWSING;
    Level = 4;
}

// Handles one input: colour squares first, then Escape, the buttons, and last the chat line, which
// gets what the others did not take.
void LanJoinDialog::Act(KeyCode key)
{
    const bool typing = OnScreenMessages.Get_Edit_Buf() != nullptr;
    if (key == KN_LMOUSE && Browsing()) {
        const int32_t x = GadgetMouseX, y = GadgetMouseY;
        if (x > ROW_X && x < ROW_X + 20 * MPLAYER_MAX && y > ROW_Y && y < ROW_Y + 18) {
            // The row starts at 300 and each square is 20 wide, so a click at x 345 gives 45 / 20,
            // colour 2.
            PreferredColour = (x - ROW_X) / 20;
            PlayerColour = uint8_t(PreferredColour);
            NameField->Colour = Player_Text_Colour(PlayerColour);
            NameField->Mark_Dirty();
            if (Level < 2) Level = 2;
        }
        return;
    }
    // While a chat line is open Escape goes to that line and does not cancel the dialog.
    if (key == KN_ESC && typing) {
        OnScreenMessages.Input(key);
        if (Level < 1) Level = 1;
        return;
    }
    switch (key) {
    case KN_ESC:
    case KN_BUTTON | 106: Cancel(); return;
    case KN_BUTTON | 101:
    case KN_BUTTON | 102:
        PlayerSide = key == (KN_BUTTON | 101) ? 0 : 1;
        (PlayerSide ? Side0 : Side1)->Switch_Off();
        (PlayerSide ? Side1 : Side0)->Switch_On();
        return;
    case KN_BUTTON | 103:
        if (JoinState == JOIN_JOINED) {
            // A joined player cannot browse other games, so the list is set back to the selection
            // it had.
            Games->Select_Index(Selected);
        } else if (Games->Selected_Index() != Selected) {
            Ask_Selected_Players(true);
        }
        return;
    case KN_BUTTON | 105:
        NameField->Drop_Focus();
        OptionsReceived = false;
        Joined = Games->Selected_Index();
        // Success means only that the request was sent; the host's answer arrives later through
        // Replies. A refusal has shown a message box, hence the full redraw.
        if (Ask_To_Join(Name, Joined, Players, PlayerSide, PlayerColour)) JoinState = JOIN_ASKED;
        else Level = 4;
        return;
    case KN_BUTTON | 107: {
        if (!Name[0]) {
            MessageBox box;
            box.Process_Ids(TEXT_NO_NAME, TEXT_OK);
            Level = 4;
            return;
        }
        // A game is known by its host's name, so a name already in the list is turned down,
        // whatever its case.
        for (int32_t i = 0; i < LobbyGames.Used_Count(); ++i) {
            if (strcasecmp(LobbyGames[i]->Name, Name) == 0) {
                MessageBox box;
                box.Process_Ids(TEXT_NAME_IN_USE, TEXT_OK);
                Level = 4;
                return;
            }
        }
        // Both names are set alike: while the lobby is open, Answer_Join_Queries answers for a
        // game only when the two match.
        std::memcpy(PlayerName, Name, sizeof Name);
        std::memcpy(GameName, Name, sizeof Name);
        NameField->Drop_Focus();
        Result = 1;
        Running = false;
        return;
    }
    default: break;
    }
    // M opens the chat line only for a joined player, since the name field may want the letter
    // while browsing. The button and F4 work in either state.
    const bool message_key = (key == KEY_M && JoinState == JOIN_JOINED) || key == (KN_BUTTON | 108) || key == KEY_F4;
    if (message_key && !typing) {
        OnScreenMessages.Add_Edit(Player_Text_Colour(PlayerColour), MESSAGE_STYLE, Text_String(TEXT_MESSAGE_PREFIX),
                                  414);
        if (Browsing()) NameField->Drop_Focus();
        if (Level < 1) Level = 1;
        return;
    }
    if (OnScreenMessages.Manage() && Level < 1) Level = 1;
    if (!OnScreenMessages.Get_Edit_Buf()) return;
    // With a chat line already open, the message button stands for Return.
    KeyCode input = key == (KN_BUTTON | 108) ? KeyCode(KN_RETURN) : key;
    switch (OnScreenMessages.Input(input)) {
    case MESSAGE_KEY_ADDED: OnScreenMessages.Draw(); break;
    case MESSAGE_KEY_DELETED:
        if (Level < 1) Level = 1;
        break;
    case MESSAGE_KEY_SEND: {
        char text[MESSAGE_EDIT_MAX + 1];
        const char* typed = OnScreenMessages.Get_Edit_Buf();
        // The text is copied out of the edit buffer before it is sent, and a null buffer becomes
        // an empty text.
        std::snprintf(text, sizeof text, "%s", typed ? typed : "");
        if (JoinState == JOIN_JOINED) Send_Chat_Message(text, Name, 1, 600);
        else Send_Chat_Message(text, Name, 0, 0);
        if (Level < 1) Level = 1;
        break;
    }
    default: break;
    }
}

// Takes one packet through Process_Join_Replies and brings the dialog in line with its result.
// Results 3 and 4 need nothing here, as the lists were already changed there.
void LanJoinDialog::Replies()
{
    const int result = Process_Join_Replies(JoinState, Games, Players, Joined);
    switch (result) {
    case 1:
        Level = 4;
        if (JoinState == JOIN_STARTED) {
            Running = false;
            Result = 0;
        } else if (JoinState == JOIN_JOINED) {
            // The list starts afresh with ourselves at index 0, and the forced query below brings
            // in the others. Process_Join_Replies skips answers bearing our own name, so we are
            // not listed twice.
            Clear_Player_List(Players);
            char line[48];
            Player_Line(line, 16, PlayerName, PlayerSide);
            Append_Line(Players, line, Player_Text_Colour(PlayerColour));
            LobbyEntry* self = new LobbyEntry{};
            std::memcpy(self->Name, PlayerName, sizeof self->Name);
            self->Side = PlayerSide;
            self->Colour = PlayerColour;
            if (!LobbyPlayers.Append(self)) delete self;
            Send_Join_Queries(Selected, false, true);
        } else if (JoinState == JOIN_LEFT) {
            if (Players->Count() > 0) Remove_Line(Players, 0);
            if (LobbyPlayers.Used_Count() > 0) {
                delete LobbyPlayers[0];
                LobbyPlayers.Remove_At(0);
            }
            OnScreenMessages.Init(45, 292, 4, 84, 13);
        }
        break;
    case 2:
        // The first game to appear is selected for the player, and its players are asked for at
        // once.
        if (Games->Count() == 1) {
            Games->Select_Index(0);
            Ask_Selected_Players(true);
        }
        break;
    case 5:
        if (JoinState != JOIN_JOINED) {
            Games->Mark_Dirty();
            Ask_Selected_Players(true);
        } else {
            // A game at or before the selection is gone, so the indices move down by one with the
            // lines. Losing the joined game itself gives result 1 instead.
            --Joined;
            --Selected;
            Games->Select_Index(Joined);
        }
        break;
    case 6:
        OptionsReceived = true;
        if (Level < 1) Level = 1;
        break;
    case 7:
        if (Level < 1) Level = 1;
        break;
    default: break;
    }
}

// Drops games not heard from for more than 400 ticks. Game queries go out about every 120 ticks,
// so a game has missed some three rounds by then.
void LanJoinDialog::Expire_Games()
{
    const uint32_t now = uint32_t(SystemClock.Time());
    for (int32_t i = 0; i < LobbyGames.Used_Count();) {
        // The unsigned difference stays right when the clock wraps. The index advances only past a
        // kept game, since a removal moves the next one into its place.
        if (now - LobbyGames[i]->LastHeard <= GAME_EXPIRY_TICKS) {
            ++i;
            continue;
        }
        // A vanished game we belong to counts as its sign-off: we are out,
        // and our own entry goes with the membership.
        const bool ours = i == Joined && (JoinState == JOIN_ASKED || JoinState == JOIN_JOINED || JoinState == JOIN_STARTED);
        delete LobbyGames[i];
        LobbyGames.Remove_At(i);
        Remove_Line(Games, i);
        if (ours) {
            JoinState = JOIN_LEFT;
            GameName[0] = '\0';
            Joined = -1;
            Level = 4;
        } else if (Joined > i) {
            --Joined;
        }
        // The selection may now name another game, so the players shown are asked for again.
        if (i <= Selected) {
            Games->Mark_Dirty();
            Ask_Selected_Players(true);
        }
    }
}

// One turn of the dialog. Redrawing comes before input, and a reply that starts the game ends the
// pass before any more network work.
bool LanJoinDialog::Pass()
{
    if (!Redraw_And_Act(*this)) return false;
    Send_Join_Queries(Selected, false, false);
    Replies();
    if (!Running) return false;
    Net().Service();
    Expire_Games();
    Call_Back();
    return Running;
}

// Clears the lists and returns Result. Join_Start comes first because it is handed the player
// list, which is emptied further down.
int LanJoinDialog::Finish()
{
    if (Result == 0) {
        if (!Join_Start(false, Players)) Result = -1;
        // The network is served for at least 60 ticks, or twice the latency if that is longer,
        // whether or not the start succeeded.
        Service_Until(uint32_t(SystemClock.Time()), Settle_Ticks(60));
    }
    Set_Game_Timing();
    Clear_Game_List(Games);
    Clear_Player_List(Players);
    Show_Title_Picture();
    Show_Cursor();
    return Result;
}

int Lan_Join_Dialog()
{
    LanJoinDialog dialog;
    dialog.Start();
    while (dialog.Pass()) {
    }
    return dialog.Finish();
}

// Alternates the two dialogs: a player who chose to host and then cancelled comes back to a new
// join dialog. The setup is stored only when a game starts.
int Remote_Connect()
{
    Net().Set_Retry_Timing(30, uint32_t(-1), 600);
    // Stealth would keep Answer_Join_Queries silent, so it is off during the lobby and gets its
    // old value back on the way out.
    const int32_t stealth = Stealth;
    Stealth = 0;
    GameName[0] = '\0';
    LobbyOpen = 1;
    Load_Multiplayer_Setup();
    int result = 0;
    for (;;) {
        const int joined = Lan_Join_Dialog();
        if (joined == -1) break;
        if (joined == 0) {
            Store_Multiplayer_Setup();
            result = 1;
            break;
        }
        if (Lan_Host_Dialog()) {
            Store_Multiplayer_Setup();
            result = 1;
            break;
        }
    }
    Stealth = stealth;
    LobbyOpen = 0;
    return result;
}
