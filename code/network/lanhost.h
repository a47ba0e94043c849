// The LAN host dialog: the scenario and the rules, the players that join,
// refusing one, chat, and the start; every edit and every new player sends
// the game options to all.
#pragma once

#include <cstdint>

#include "code/network/lobby.h"

class ColorList;
class EditBox;
class Gadget;
class Gauge;
class ListBox;
class TextButton;

// 1 when the game starts, 0 when the host cancelled.
int Lan_Host_Dialog();

// Set at program start: the first opening resets the rules.
extern bool HostRulesUnset;

// The unit count's range, by whether bases are on.
int32_t Unit_Lower(bool bases);
int32_t Unit_Upper(bool bases);
// The four rule buttons from the game's settings; capture the flag takes
// the computers' button and turns the computer players off.
void Show_Rule_Toggles(TextButton* bases, TextButton* davezozo, TextButton* crates, TextButton* computers);
// The unit count carried to the same place in the other range.
int32_t Carry_Unit_Count(int32_t count, bool old_bases, bool new_bases);
// A seed 0-32767 from the run-time generator seeded with the time.
uint32_t Host_Seed();

class LanHostDialog : public LobbyHost {
public:
    LanHostDialog() : LobbyHost(4) {}
    ~LanHostDialog();
    void Start();
    bool Pass();
    int Finish();

    void Redraw();
    void Act(uint16_t key);
    void Show_Rule_Buttons();
    void Read_Credits();

    bool Running = true;
    bool Starting = false;
    char Credits[5] = "";
    int32_t LastCredits = -1;

    ColorList* Players = nullptr;
    ListBox* Scenarios = nullptr;
    EditBox* CreditsField = nullptr;
    TextButton* Refuse = nullptr;
    Gauge* Units = nullptr;
    Gauge* Level_ = nullptr;
    TextButton* Bases = nullptr;
    TextButton* Davezozo = nullptr;
    TextButton* Crates = nullptr;
    TextButton* Computers = nullptr;
    TextButton* StartButton = nullptr;
    TextButton* CancelButton = nullptr;
    TextButton* Message = nullptr;
    Gadget* Chain = nullptr;
};
