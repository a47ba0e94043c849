// Scenarios: naming a mission's files, reading its sections in their fixed
// order, setting up a network game's houses and starting forces, and the
// life cycle from one mission to the next. The presentation around a
// mission (movies, message boxes, score screens, fades, speech) goes through
// the tables of the modules still to come (code/shell/pending.h).
#pragma once

#include <cstdint>

#include "library/types.h"

class House;
class GameObject;
class TechnoObject;

constexpr int SCENARIO_TEXT_SIZE = 512;
// The SpecialFlags bit of a capture-the-flag game.
constexpr uint32_t CAPTURE_THE_FLAG = 1u << 8;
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
// The mission's tallies for the score screen: 48 bytes in a saved game,
// twelve little-endian words in this order.
struct MissionScore {
    int32_t Word0;
    int32_t UnitsLostBadGuy;
    int32_t UnitsLostGoodGuy;
    int32_t UnitsLostNeutral;
    int32_t BuildingsLostBadGuy;
    int32_t BuildingsLostGoodGuy;
    int32_t BuildingsLostNeutral;
    int32_t HarvestedBadGuy;
    int32_t HarvestedGoodGuy;
    int32_t Word9;
    // 3600 counts show as one minute; a game frame adds 4.
    int32_t MissionTime;
    int32_t Word11;
};
// The words in their file order.
inline constexpr int32_t MissionScore::*SCORE_WORDS[] = {
    &MissionScore::Word0,           &MissionScore::UnitsLostBadGuy,      &MissionScore::UnitsLostGoodGuy,
    &MissionScore::UnitsLostNeutral, &MissionScore::BuildingsLostBadGuy, &MissionScore::BuildingsLostGoodGuy,
    &MissionScore::BuildingsLostNeutral, &MissionScore::HarvestedBadGuy, &MissionScore::HarvestedGoodGuy,
    &MissionScore::Word9,           &MissionScore::MissionTime,          &MissionScore::Word11,
};
extern MissionScore ScoreRecord;
// The base name of the mission being played, for restarts.
extern char ScenarioName[16];
// Set by a network set-up with computer players: they hunt after a delay.
extern bool TimedHuntFlag;
// The house type each network player was given.
extern HouseTypeId MPlayerHouses[6];

// One section reader of a scenario, in reading order.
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
