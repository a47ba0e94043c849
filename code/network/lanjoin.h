// The LAN join dialog: the player's name, side and colour, the games heard
// on the network with their players, chat, joining one of them or choosing
// to host; and Remote_Connect, which runs it with the host dialog.
#pragma once

#include <cstdint>

#include "library/keyboard.h"
#include "library/video/ddraw.h"

class ColorList;
class EditBox;
class ListBox;
class TextButton;
class Gadget;

// 1 when a network game is about to start, 0 when the player left.
int Remote_Connect();
// -1 the player left, 0 the host started the game, 1 the player hosts.
int Lan_Join_Dialog();

enum : KeyCode {
    KEY_M = 0x1000 | 'M',
    KEY_F4 = 0x1000 | 0x73,
};
enum : uint32_t { GAME_EXPIRY_TICKS = 400 };

// The list arrows: a running game's, or the front end's.
const void* List_Up_Arrow();
const void* List_Down_Arrow();
// The settings a joined player was sent, in the area between the lists and
// the buttons.
void Draw_Settings_Summary();

// The start of a LAN dialog's pass: the redraw its level asks for, then the
// key of its gadgets acted on; false once that ended the dialog.
template <class Dialog>
bool Redraw_And_Act(Dialog& dialog)
{
    if (SurfaceList.Take_Restored()) dialog.Level = 4;
    if (dialog.Level > 0) dialog.Redraw();
    dialog.Act(dialog.Chain->Input());
    return dialog.Running;
}

class LanJoinDialog {
public:
    ~LanJoinDialog();
    void Start();
    // False once the dialog has ended.
    bool Pass();
    int Finish();

    void Redraw();
    void Rebuild_Gadgets();
    void Act(KeyCode key);
    void Cancel();
    void Replies();
    void Expire_Games();
    void Ask_Selected_Players(bool force);
    bool Browsing() const { return JoinState == 0 || JoinState == -1; }

    int8_t JoinState = 0;
    int32_t Selected = -1;
    int32_t Joined = -1;
    int Level = 4;
    bool OptionsReceived = false;
    int Result = -1;  // until the dialog ends otherwise
    bool Running = true;
    char Name[12] = "";

    EditBox* NameField = nullptr;
    TextButton* Side0 = nullptr;
    TextButton* Side1 = nullptr;
    ListBox* Games = nullptr;
    ColorList* Players = nullptr;
    TextButton* Join = nullptr;
    TextButton* CancelButton = nullptr;
    TextButton* NewGame = nullptr;
    TextButton* Message = nullptr;
    Gadget* Chain = nullptr;
};
