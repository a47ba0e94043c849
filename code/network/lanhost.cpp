/*
 * Runs the dialog in which the host of a network game picks the scenario and rules, chats, turns
 * players away and starts the game. Lan_Host_Dialog calls Start once, Pass until it returns false,
 * then Finish. Act turns keys and gadget events into changes of the shared MPlayer settings, sets
 * OptionsToSend when the rules change, and raises Level to say how much Redraw must paint.
 * Starting tells Finish whether the dialog ended in a game or was cancelled. The settings are
 * globals and outlive the dialog.
 */
#include "code/network/lanhost.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "code/interface/button.h"
#include "code/interface/editbox.h"
#include "code/interface/gadget.h"
#include "code/interface/listbox.h"
#include "code/interface/msgbox.h"
#include "code/interface/msglist.h"
#include "code/interface/printer.h"
#include "code/interface/slider.h"
#include "code/network/ipxmgr.h"
#include "code/network/lanjoin.h"
#include "code/network/lobby.h"
#include "code/network/mpmenu.h"
#include "code/network/mpsettings.h"
#include "code/network/netstart.h"
#include "code/shell/globals.h"
#include "library/globals.h"
#include "library/random.h"
#include "library/shell.h"
#include "library/timer.h"
#include "library/video/ddraw.h"
#include "library/video/drawbuff.h"
#include "library/video/mouse.h"

// While true, the next Start loads the default rules and clears it; later dialogs then open with
// the rules last chosen.
bool HostRulesUnset = true;

namespace {

enum : int {
    TEXT_CANCEL = 27,
    TEXT_START = 37,
    TEXT_DAVEZOZO_ON = 67,
    TEXT_DAVEZOZO_OFF = 68,
    TEXT_PLAYERS = 262,
    TEXT_CREDITS = 265,
    TEXT_MESSAGE = 257,
    TEXT_TITLE = 279,
    TEXT_REFUSE = 280,
    TEXT_REFUSE_SELF = 281,
    TEXT_REFUSE_NONE = 282,
    TEXT_BASES_ON = 283,
    TEXT_BASES_OFF = 284,
    TEXT_CRATES_ON = 285,
    TEXT_CRATES_OFF = 286,
    TEXT_COMPUTERS_ON = 287,
    TEXT_COMPUTERS_OFF = 288,
    TEXT_SCENARIOS = 289,
    TEXT_NO_PLAYERS = 291,
    TEXT_OK = 292,
    TEXT_MESSAGE_PREFIX = 294,
    TEXT_UNITS = 639,
    TEXT_LEVEL = 640,
    TEXT_CAPTURE = 645,
};
constexpr uint16_t STYLE = 0x4016;
constexpr uint16_t MESSAGE_STYLE = 0x4046;

void Set_Toggle(TextButton* button, bool on, int text)
{
    if (on) button->Switch_On();
    else button->Switch_Off();
    button->Assign_Text(text);
    button->Mark_Dirty();
}

}  // namespace

// The unit count runs from 0 to 12 with bases and from 1 to 50 without.
int32_t Unit_Lower(bool bases) { return bases ? 0 : 1; }
int32_t Unit_Upper(bool bases) { return bases ? 12 : 50; }

// Keeps the count at the same relative place when the range changes, in steps of 1/256. Six of 0
// to 12 gives 6 * 256 / 12 = 128, then 128 * 49 + 128 = 6400, over 256 is 25, plus the lower bound
// 1 makes 26. Going back, 26 gives 6 again.
int32_t Carry_Unit_Count(int32_t count, bool old_bases, bool new_bases)
{
    const int32_t old_lower = Unit_Lower(old_bases), old_upper = Unit_Upper(old_bases);
    const int32_t new_lower = Unit_Lower(new_bases), new_upper = Unit_Upper(new_bases);
    // The count must not be below the old lower bound, since the unsigned difference would wrap to
    // a huge value.
    const uint32_t from = uint32_t(count - old_lower);
    const uint32_t fraction = old_upper > old_lower ? from * 256u / uint32_t(old_upper - old_lower) : from;
    // The added 128 is half of 256 and rounds to the nearest unit; without it the division would
    // cut downwards.
    uint64_t product = uint64_t(fraction) * uint64_t(new_upper - new_lower) + 128u;
    if (product > 0xFFFFFFu) product = 0xFFFFFFu;
    return new_lower + int32_t(product / 256u);
}

uint32_t Host_Seed()
{
    Seed_Random();
    return uint32_t(Runtime_Random());
}

LanHostDialog::~LanHostDialog()
{
    Delete_Gadgets({Players, Scenarios, CreditsField, Refuse, Units, Level_, Bases, Davezozo, Crates, Computers,
                    StartButton, CancelButton, Message});
}

void Show_Rule_Toggles(TextButton* bases, TextButton* davezozo, TextButton* crates, TextButton* computers)
{
    Set_Toggle(bases, MPlayerBases, MPlayerBases ? TEXT_BASES_ON : TEXT_BASES_OFF);
    Set_Toggle(davezozo, MPlayerDavezozo, MPlayerDavezozo ? TEXT_DAVEZOZO_ON : TEXT_DAVEZOZO_OFF);
    Set_Toggle(crates, MPlayerCrates, MPlayerCrates ? TEXT_CRATES_ON : TEXT_CRATES_OFF);
    // One button stands for two settings. While the capture flag is set, computer players are
    // forced off and the button shows as on with the capture text, so this call can change
    // MPlayerComputers as well as paint.
    if (SpecialFlags & SPECIAL_CAPTURE_FLAG) {
        MPlayerComputers = false;
        Set_Toggle(computers, true, TEXT_CAPTURE);
    } else {
        Set_Toggle(computers, MPlayerComputers, MPlayerComputers ? TEXT_COMPUTERS_ON : TEXT_COMPUTERS_OFF);
    }
}

void LanHostDialog::Show_Rule_Buttons() { Show_Rule_Toggles(Bases, Davezozo, Crates, Computers); }

// Builds the gadgets first, then settles the rules, then loads the gadgets from them; the defaults
// have to be in place before the gauges and buttons read them.
void LanHostDialog::Start()
{
    Players = new ColorList(100, 43, 72, 212, 54, STYLE, List_Up_Arrow(), List_Down_Arrow());
    Players->Set_Highlight_Style(3, 140);
    Scenarios = new ListBox(101, 273, 72, 324, 54, STYLE, List_Up_Arrow(), List_Down_Arrow());
    CreditsField = new EditBox(105, Credits, sizeof Credits, STYLE, 324, 166, 64, 18, 7);
    Refuse = new TextButton(102, TEXT_REFUSE, STYLE, 94, 130, 110, 18);
    Units = new Gauge(103, 435, 130, 50, 13);
    Level_ = new Gauge(104, 435, 143, 50, 13);
    Bases = new TextButton(106, TEXT_BASES_OFF, STYLE, 76, 188, 240, 18);
    Davezozo = new TextButton(107, TEXT_DAVEZOZO_OFF, STYLE, 76, 210, 240, 18);
    Crates = new TextButton(108, TEXT_CRATES_OFF, STYLE, 324, 188, 240, 18);
    Computers = new TextButton(109, TEXT_COMPUTERS_OFF, STYLE, 324, 210, 240, 18);
    StartButton = new TextButton(110, TEXT_START, STYLE, 151, 238, 90, 18);
    CancelButton = new TextButton(111, TEXT_CANCEL, STYLE, 394, 238, 100, 18);
    Message = new TextButton(112, TEXT_MESSAGE, STYLE, 240, 338, 160, 18);
    Chain = Players;
    Gadget* rest[] = {Scenarios, CreditsField, Refuse, Units, Level_, Bases, Davezozo, Crates, Computers,
                      StartButton, CancelButton, Message};
    for (Gadget* gadget : rest) gadget->Append_To(*Chain);

    if (HostRulesUnset) {
        HostRulesUnset = false;
        MPlayerDavezozo = MPlayerCrates = MPlayerComputers = false;
        SpecialFlags &= ~SPECIAL_CAPTURE_FLAG;
        MPlayerCredits = 3000;
        MPlayerBases = true;
        // The middle of the range with bases: (0 + 12) / 2 = 6.
        MPlayerUnitCount = (Unit_Lower(true) + Unit_Upper(true)) / 2;
    }
    Show_Rule_Buttons();
    std::snprintf(Credits, sizeof Credits, "%d", int(MPlayerCredits < 0 ? 0 : MPlayerCredits > 9999 ? 9999 : MPlayerCredits));
    CreditsField->Assign_Text(Credits, sizeof Credits);
    // Holds the value before clamping, so stored credits of 12000 differ from the 9999 in the
    // field and the first Pass corrects the setting.
    LastCredits = MPlayerCredits;
    Level_->Set_Range(6);
    // Gauges count from 0 while levels count from 1, so gauge values 0 to 6 stand for levels 1 to
    // 7.
    Level_->Set_Value(BuildLevel - 1);
    Units->Set_Range(Unit_Upper(MPlayerBases) - Unit_Lower(MPlayerBases));
    // The gauge holds the distance from the lower bound: without bases, a count of 1 is gauge
    // value 0.
    Units->Set_Value(MPlayerUnitCount - Unit_Lower(MPlayerBases));
    Follow_Davezozo_Bits();
    for (int32_t i = 0; i < ScenarioNames.Used_Count(); ++i) {
        // Changes the text inside ScenarioNames itself, as the list box entries use those same
        // strings; only a to z are affected.
        for (char* c = ScenarioNames[i]; *c; ++c) {
            if (*c >= 'a' && *c <= 'z') *c = char(*c - 'a' + 'A');
        }
        Scenarios->Append_Entry(ScenarioNames[i]);
    }
    ScenarioIndex = 0;
    std::memset(ColourInUse, 0, sizeof ColourInUse);
    // The host's own colour is taken from the outset; one outside the table falls back to entry 0.
    ColourInUse[PlayerColour < MPLAYER_MAX ? PlayerColour : 0] = 1;
    GameSeed = Host_Seed();
    OnScreenMessages.Init(47, 270, 4, 84, 13);
    char line[48];
    Player_Line(line, 16, PlayerName, PlayerSide);
    // The host's line goes in first and stays row 0, so row n of the list belongs to
    // LobbyPlayers[n - 1].
    Append_Line(Players, line, Player_Text_Colour(PlayerColour));
    Show_Title_Picture();
    Show_Cursor();
}

// Level 1 repaints just the unit count; 2 paints the message box, 3 adds the gadgets, and 4 adds
// the background, labels and numbers. The largest parts are painted first so that the smaller ones
// land on top.
void LanHostDialog::Redraw()
{
    Hide_Cursor();
    ViewPort* old = Select_Drawing_Page(&VisiblePage);
    char number[16];
    std::snprintf(number, sizeof number, "%d", int(MPlayerUnitCount));
    if (Level == 1) {
        // Wipes the old number, since a shorter one would leave digits behind, as when 10 becomes
        // 9.
        Fill_Dialog_Rect(489, 130, 530, 142, 12);
        Print_Text(number, 489, 130, 3, 0, STYLE);
    } else {
        if (Level >= 4) {
            Show_Title_Picture();
            Draw_Dialog_Background(33, 23, 574, 354);
            Draw_Dialog_Title(TEXT_TITLE, 33, 23, 574);
            Print_Text(Text_String(TEXT_PLAYERS), 43 + 106, 61, 3, 0, STYLE | TPF_CENTER);
            Print_Text(Text_String(TEXT_SCENARIOS), 273 + 162, 61, 3, 0, STYLE | TPF_CENTER);
            Print_Text(Text_String(TEXT_UNITS), 430, 130, 3, 0, STYLE | TPF_RIGHT);
            Print_Text(Text_String(TEXT_LEVEL), 430, 143, 3, 0, STYLE | TPF_RIGHT);
            Print_Text(Text_String(TEXT_CREDITS), 318, 166, 3, 0, STYLE | TPF_RIGHT);
            Print_Text(number, 489, 130, 3, 0, STYLE);
            if (BuildLevel > 7) std::snprintf(number, sizeof number, "**");
            else std::snprintf(number, sizeof number, "%d", int(BuildLevel));
            Print_Text(number, 489, 143, 3, 0, STYLE);
        }
        if (Level >= 3) Chain->Paint_Chain(true);
        if (Level >= 2) {
            Draw_Frame_Box(43, 266, 554, 68, 11, true);
            OnScreenMessages.Draw();
        }
    }
    Select_Drawing_Page(old);
    Show_Cursor();
    Level = 0;
}

// Takes the number as typed, without limits; the check in Pass brings it into 0 to 9999. An empty
// field reads as 0.
void LanHostDialog::Read_Credits() { MPlayerCredits = std::atoi(Credits); }

void LanHostDialog::Act(uint16_t key)
{
    const bool typing = OnScreenMessages.Get_Edit_Buf() != nullptr;
    // Raises the pending repaint but does not lower it, so a small change cannot cancel a larger
    // repaint already due.
    auto at_least = [this](int level) {
        if (Level < level) Level = level;
    };
    // While a message is being typed, Escape goes to the message line; it takes another one to
    // leave the dialog.
    if (key == KN_ESC && typing) {
        OnScreenMessages.Input(key);
        at_least(2);
        return;
    }
    switch (key) {
    case KN_ESC:
    // Gadget events arrive as KN_BUTTON combined with the id given to the gadget in Start; 111 is
    // the cancel button.
    case KN_BUTTON | 111:
        Sign_Off(0, false);
        GameName[0] = '\0';
        Running = false;
        return;
    case KN_BUTTON | 101:
        if (Scenarios->Selected_Index() != ScenarioIndex) {
            ScenarioIndex = Scenarios->Selected_Index();
            // Credits typed but not yet taken over are read here, so that the options about to be
            // sent include them.
            Read_Credits();
            OptionsToSend = true;
        }
        return;
    case KN_BUTTON | 102: {
        const int32_t chosen = Players->Selected_Index();
        // Row 0 is the host, who cannot be refused. With two other players rows 1 and 2 are valid,
        // and -1 or 3 gets the message that nobody is chosen.
        if (chosen == 0) {
            MessageBox box;
            box.Process_Ids(TEXT_REFUSE_SELF, TEXT_OK);
            // The message box has covered part of the dialog, so everything is painted again.
            Level = 4;
        } else if (chosen < 0 || chosen > LobbyPlayers.Used_Count()) {
            MessageBox box;
            box.Process_Ids(TEXT_REFUSE_NONE, TEXT_OK);
            Level = 4;
        } else {
            // It leaves the list when its sign-off arrives.
            LobbyPacket.Clear();
            LobbyPacket.Set_Command(NET_REJECT_JOIN);
            Send_To(*LobbyPlayers[chosen - 1]);
        }
        return;
    }
    case KN_BUTTON | 103:
        MPlayerUnitCount = Units->Get_Value() + Unit_Lower(MPlayerBases);
        at_least(1);
        OptionsToSend = true;
        return;
    case KN_BUTTON | 104:
        BuildLevel = Level_->Get_Value() + 1;
        if (BuildLevel > 7) BuildLevel = 7;
        // The level number is printed only in a full repaint, unlike the unit count.
        at_least(4);
        OptionsToSend = true;
        return;
    case KN_BUTTON | 105:
        Read_Credits();
        OptionsToSend = true;
        return;
    case KN_BUTTON | 106: {
        const bool old = MPlayerBases;
        MPlayerBases = !MPlayerBases;
        // Needs both the old and the new bases setting, and must run before the gauge gets its new
        // range and value.
        MPlayerUnitCount = Carry_Unit_Count(MPlayerUnitCount, old, MPlayerBases);
        Show_Rule_Buttons();
        Units->Set_Range(Unit_Upper(MPlayerBases) - Unit_Lower(MPlayerBases));
        Units->Set_Value(MPlayerUnitCount - Unit_Lower(MPlayerBases));
        Read_Credits();
        OptionsToSend = true;
        at_least(1);
        return;
    }
    case KN_BUTTON | 107:
        MPlayerDavezozo = !MPlayerDavezozo;
        Follow_Davezozo_Bits();
        Show_Rule_Buttons();
        Read_Credits();
        OptionsToSend = true;
        return;
    case KN_BUTTON | 108:
        MPlayerCrates = !MPlayerCrates;
        Show_Rule_Buttons();
        Read_Credits();
        OptionsToSend = true;
        return;
    case KN_BUTTON | 109:
        // Each press moves one step round three states: both off, computer players on, capture on,
        // and both off again.
        if (SpecialFlags & SPECIAL_CAPTURE_FLAG) {
            SpecialFlags &= ~SPECIAL_CAPTURE_FLAG;
            MPlayerComputers = false;
        } else if (MPlayerComputers) {
            MPlayerComputers = false;
            SpecialFlags |= SPECIAL_CAPTURE_FLAG;
        } else {
            MPlayerComputers = true;
        }
        Show_Rule_Buttons();
        Read_Credits();
        OptionsToSend = true;
        return;
    case KN_BUTTON | 110: {
        // The players are counted after this wait, so the test goes by the list as it stands at
        // its end.
        Service_Until(LastAccepted, Settle_Ticks(60));
        if (LobbyPlayers.Used_Count() > 0) {
            Starting = true;
            Running = false;
        } else {
            MessageBox box;
            box.Process_Ids(TEXT_NO_PLAYERS, TEXT_OK);
            Level = 4;
        }
        return;
    }
    default: break;
    }
    // These keys open a message line only when none is open; during typing, M falls through and is
    // entered as a letter.
    const bool message_key = key == KEY_M || key == KEY_F4 || key == (KN_BUTTON | 112);
    if (message_key && !typing) {
        OnScreenMessages.Add_Edit(Player_Text_Colour(PlayerColour), MESSAGE_STYLE,
                                  Text_String(TEXT_MESSAGE_PREFIX), 414);
        // Takes the keyboard away from the credits field, so that the typing goes to the message.
        CreditsField->Drop_Focus();
        at_least(2);
        return;
    }
    if (OnScreenMessages.Manage()) at_least(2);
    // With a line already open, the message button acts as Return and so sends the text.
    KeyCode input = key == (KN_BUTTON | 112) ? KeyCode(KN_RETURN) : KeyCode(key);
    switch (OnScreenMessages.Input(input)) {
    // An added letter can be drawn over what is there, but a deleted one needs the box repainted
    // to remove it.
    case MESSAGE_KEY_ADDED: OnScreenMessages.Draw(); break;
    case MESSAGE_KEY_DELETED: at_least(2); break;
    case MESSAGE_KEY_SEND: {
        char text[MESSAGE_EDIT_MAX + 1];
        const char* typed = OnScreenMessages.Get_Edit_Buf();
        std::snprintf(text, sizeof text, "%s", typed ? typed : "");
        Send_Chat_Message(text, PlayerName, 0, 1200);
        at_least(2);
        break;
    }
    default: break;
    }
}

// One turn of the dialog: repaint and input first, then the credits check, then the players. A
// false result ends the loop in Lan_Host_Dialog.
bool LanHostDialog::Pass()
{
    if (!Redraw_And_Act(*this)) return false;
    const int32_t typed = std::atoi(Credits);
    // Compared on each pass, so typing takes effect without Return. Typing 12000 sets both values
    // to 9999 and rewrites the field, so the next pass finds no difference and does not flag the
    // options again.
    if (typed != LastCredits) {
        const int32_t credits = typed < 0 ? 0 : typed > 9999 ? 9999 : typed;
        MPlayerCredits = LastCredits = credits;
        std::snprintf(Credits, sizeof Credits, "%d", int(credits));
        CreditsField->Assign_Text(Credits, sizeof Credits);
        CreditsField->Mark_Dirty();
        OptionsToSend = true;
    }
    Serve_Players(Players, 2, false);
    return Running;
}

// Must run while the gadgets still exist, because it empties both lists before the destructor
// deletes them. Returns 1 if a game is starting and 0 if the host cancelled.
int LanHostDialog::Finish()
{
    if (Starting) Host_Start(false);
    Set_Game_Timing();
    // The scenario lines are ScenarioNames' own texts.
    while (Scenarios->Count() > 0) Scenarios->Remove_Entry(Scenarios->Entry_Text(0));
    Clear_Player_List(Players);
    Show_Title_Picture();
    Show_Cursor();
    return Starting ? 1 : 0;
}

// Finish is called here and not by the destructor, so it runs after a start and after a cancel
// alike.
int Lan_Host_Dialog()
{
    LanHostDialog dialog;
    dialog.Start();
    while (dialog.Pass()) {
    }
    return dialog.Finish();
}
