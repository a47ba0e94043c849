// Writers of a scenario's scripting sections: [TeamTypes], [Teams],
// [Triggers], [CellTriggers], [Waypoints] and [Base].
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/map_writer.h"

struct TeamTypeLine {
    std::string Name;
    std::string House = "GoodGuy";
    int Roundabout = 0, Learning = 0, Suicide = 0, Autocreate = 0, Mercenary = 0;
    long Priority = 7;
    long MaxAllowed = 1;
    long InitNum = 0;
    long Fear = 0;
    std::vector<std::pair<std::string, long>> Classes;   // type name, quantity
    std::vector<std::pair<std::string, long>> Missions;  // mission name, argument
    std::string Reinforcable;                            // empty: left to its default
    std::string Prebuilt;
};

struct TriggerLine {
    std::string Name;
    std::string Event;
    std::string Action;
    long Data = 0;
    std::string House = "None";
    std::string Team = "None";
    std::string Persistence;  // empty: not written
};

// The value of a [TeamTypes] line; of a [Teams] line (older form) without missions.
std::string Team_Type_Value(const TeamTypeLine& line);
std::string Old_Team_Value(const TeamTypeLine& line);
std::string Trigger_Value(const TriggerLine& line);

void Add_Team_Types(ScenarioText& text, const std::vector<TeamTypeLine>& lines);
void Add_Old_Teams(ScenarioText& text, const std::vector<TeamTypeLine>& lines);
void Add_Triggers(ScenarioText& text, const std::vector<TriggerLine>& lines);
void Add_Cell_Triggers(ScenarioText& text, const std::vector<std::pair<int, std::string>>& cells);
void Add_Waypoints(ScenarioText& text, const std::vector<std::pair<int, int>>& waypoints);
// Count and the "000", "001", ... keys of "TYPE,COORD".
void Add_Base(ScenarioText& text, const std::vector<std::pair<std::string, unsigned long>>& nodes);
