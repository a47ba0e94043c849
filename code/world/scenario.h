// Scenarios: naming a mission's files, reading its sections in their fixed
// order, setting up a network game's houses and starting forces, and the
// life cycle from one mission to the next. The presentation around a
// mission (movies, message boxes, score screens, fades, speech) goes through
// ScenarioCalls, which the shell points at itself and tests at recorders.
#pragma once

#include <cstdint>

#include "library/types.h"

class House;
class GameObject;
class TechnoObject;

constexpr int SCENARIO_TEXT_SIZE = 512;
// The scratch buffer every scenario text is read into.
constexpr int32_t SCENARIO_BUFFER_SIZE = 256 * 1024;

extern char IntroMovie[SCENARIO_TEXT_SIZE];
extern char BriefMovie[SCENARIO_TEXT_SIZE];
extern char WinMovie[SCENARIO_TEXT_SIZE];
extern char LoseMovie[SCENARIO_TEXT_SIZE];
extern char ActionMovie[SCENARIO_TEXT_SIZE];
extern char BriefingText[SCENARIO_TEXT_SIZE];
extern uint8_t ScenarioTheme;
// Share of the last mission's money carried over, x 256 / 100; cap -1 none.
extern int32_t CarryOverPercent;
extern int32_t CarryOverCap;
extern int32_t CarriedMoney;
// Structure type of the last structure a sabotage charge destroyed; 255 none.
extern uint8_t LastSabotagedType;
extern uint8_t ScoreRecord[48];
// The base name of the mission being played, for restarts.
extern char ScenarioName[16];
// Set by a network set-up with computer players: they hunt after a delay.
extern bool TimedHuntFlag;
// The house type each network player was given.
extern HouseTypeId MPlayerHouses[6];

// Presentation and the modules not built yet. Left null, each does nothing
// (or answers as noted).
struct ScenarioServices {
    // The music theme of a name; null: 255, none.
    uint8_t (*Theme_By_Name)(const char* name);
    // first_briefing: the first mission's briefing is being shown.
    void (*Show_Movie)(const char* name, int theme, bool first_briefing);
    // The numbered text with up to two numbered buttons (0 none); answers
    // the index of the button chosen. Null: 0.
    int (*Message_Box)(int text, int button1, int button2);
    // A text of its own, with a numbered caption.
    int (*Text_Box)(const char* text, int caption, int button1, int button2);
    void (*Fade_To_Game_Palette)(int ticks);
    void (*Show_Mouse)(bool shown);
    // The default mouse shape.
    void (*Reset_Mouse)();
    void (*Say)(int speech);
    bool (*Speech_Playing)();
    void (*Request_Theme)(int theme);
    void (*Apply_Options)();
    void (*Clear_Keyboard)();
    void (*Repaint)();
    void (*Close_Message_Input)();
    void (*Score_Screen)();
    void (*Network_Score_Screen)();
    void (*Campaign_End)(int house);
    // The campaign world map: may set ScenarioDirection and ScenarioVariant.
    void (*Choose_Next_Mission)();
    void (*Exit_Program)(int code);
    // The theater art of the [MAP] just read.
    void (*Load_Theater)(const char* text);
    // Makes a vehicle or infantry object of the type (ClassKind::Vehicle or
    // ::Infantry) for the house; null when that kind can't be built.
    TechnoObject* (*Create_Object)(ClassKind kind, int type, House* house);
    // The manual clock the 180-tick waits run on; null: they don't wait.
    void (*Wait_Tick)();
    // Lifts off the first live structure of the type owned by another house
    // than the player's and out of limbo, deletes it and drops the type's
    // first entry of the computer's base list.
    void (*Remove_Sabotaged_Structure)(int type);
    // Every live structure's start-of-scenario operation.
    void (*Refresh_Structures)();
};
extern ScenarioServices ScenarioCalls;

// One section reader of a scenario, in reading order. A reader not built
// yet is null and its section is skipped.
struct ScenarioSection {
    const char* Name;
    void (*Read)(const char* text);
};
// The readers after the houses' settings and the player: [Triggers], the
// display's [Map], [Waypoints] and [CellTriggers].
extern ScenarioSection ScenarioEarlySections[4];
// After the map: [TERRAIN], [UNITS], [INFANTRY], [STRUCTURES], [Base],
// [OVERLAY], [SMUDGE].
extern ScenarioSection ScenarioObjectSections[7];
// Read before the houses: [TeamTypes].
extern ScenarioSection ScenarioTeamTypeSection;

// Points the object readers' trigger look-ups at the Triggers heap and the
// world's entries of ScenarioCalls (objects made, structures refreshed and
// removed) at the heaps; done at start-up, again by whoever reset them.
void Hook_Scenario_Seams();

void Make_Scenario_Name(char* buffer, int number, int side, int direction, int variant);
bool Read_Scenario_INI(const char* name, bool with_map);
// False for network settings outside 1 <= count <= max <= 6.
bool Assign_Houses();
void Remove_Computer_Houses();
void Create_Starting_Forces();
bool Place_Near(TechnoObject* object, int cell);
int Random_Cell_Near(int cell, int radius);
int Cell_In_Direction(int cell, int direction, int distance);
void Order_Start_Positions(int16_t* list, int count, int16_t* out);

void Empty_Scenario();
bool Read_Scenario(const char* name);
void Finish_Scenario_Read();
bool Start_Scenario(const char* name, bool play_briefing);
void Handle_Scenario_Won();
void Handle_Scenario_Lost();
void Restart_Scenario();
int Show_Mission_Briefing(const char* text, int button1, int button2);
