// Writers of whole scenarios: the [Basic], [Waypoints] and [Briefing]
// sections, the mission texts file MISSFRE.INI, and complete scenarios
// (text and map file) for the demo campaign and for network maps.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/map_writer.h"
#include "tools/script_writer.h"

// A key left empty is not written, so the reader takes its default.
struct BasicSection {
    std::string Name;
    std::string Nam3;  // the expansion list's name
    std::string Intro, Brief, Win, Lose, Action, Theme, Player;
    std::optional<long> BuildLevel;
    std::optional<long> CarryOverMoney;
    std::optional<long> CarryOverCap;
};

void Add_Basic_Section(ScenarioText& text, const BasicSection& basic);
// Keys "1", "2", ... of the section, one a line.
void Add_Briefing(ScenarioText& text, const std::vector<std::string>& lines, const std::string& section = "Briefing");

// One section per scenario base name, each with its briefing lines.
std::string Missions_Text(const std::vector<std::pair<std::string, std::vector<std::string>>>& missions);

struct WholeScenario {
    std::string Text;
    std::vector<uint8_t> Map;  // empty: the scenario holds [TEMPLATE] instead
};

// The first mission of a campaign: the player's base in the south-west, the
// enemy camp in the north-east, one resource field, win and lose triggers.
// player_bad mirrors it for the other side.
WholeScenario Demo_Scenario(bool player_bad);
// A next mission that its side's player wins at once, by a "Time" trigger.
WholeScenario Stub_Scenario(const std::string& name, bool player_bad = false);
// A network map with the given number of start waypoints (0 up), west and
// east of a river with two fords, a resource field near each.
WholeScenario Multiplayer_Scenario(int starts);
// A scenario whose ground is its [TEMPLATE] section, with no map file.
WholeScenario Template_Scenario();
// A mission for the determinism check: the player's small camp in the
// south-west, two computer bases in the north (BadGuy's with a base plan,
// Multi1's), teams made by triggers, by autocreation and as reinforcements
// over the north edge, a resource field and a gate of cell triggers.
WholeScenario Battle_Scenario();
// A game that plays to its end with nobody giving orders. computer_wins: a
// computer base in the north (yard, power, refinery and harvester, both
// barracks, weapons factory, airstrip, helipad, guns, a base plan and
// attacking teams) against a human base in the south that sits still;
// otherwise the human's tanks hunt down a small computer camp.
WholeScenario Endgame_Scenario(bool computer_wins);
// The mission texts of the two first missions.
std::string Demo_Missions_Text();

// kvdata scenarios DIR: all of the above (the battle as SCG04EA, the games to
// their end as SCG12EA and SCG13EA), with MISSFRE.INI.
int Scenarios_Command(int argc, char** argv);
