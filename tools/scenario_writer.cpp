/*
 * Builds a set of small scenarios in code, each an INI text and, for all but one, a binary ground
 * map. Each builder opens a section of a ScenarioText and then adds its keys, so the order of
 * calls is the order of the text. Cells are numbered y * 64 + x throughout, and names tie sections
 * together: triggers name houses and team types, cell triggers name triggers. Scenarios_Command
 * builds them all and writes them to a folder with the mission briefings.
 */
#include "tools/scenario_writer.h"

#include <cstdio>

#include "tools/file_io.h"
#include "tools/house_writer.h"

namespace {

// An empty value leaves the key out altogether rather than writing it blank.
void Key_If(ScenarioText& text, const char* key, const std::string& value)
{
    if (!value.empty()) text.Key(key, value);
}

// Tests whether a number was given, not its value, so a 0 that was set is still written.
void Key_If(ScenarioText& text, const char* key, const std::optional<long>& value)
{
    if (value) text.Key(key, *value);
}

MapGrid Plain_Ground()
{
    // A river across the middle, forded twice.
    MapGrid grid;
    // Row 16, columns 1 to 40, the full width of the 40-cell maps that use it. The gaps at 10 and
    // 30 are the only ways across.
    for (int x = 1; x < 41; ++x) {
        if (x == 10 || x == 30) continue;
        grid[16 * 64 + x] = MapTile{1, 0};
    }
    return grid;
}

// A river from the north edge to the south one between the west and the east
// starts, forded twice.
MapGrid River_Between_Starts()
{
    MapGrid grid;
    // Column 31, rows 1 to 62, with gaps at rows 18 and 44. It fills the height of the 62 x 62
    // map, so west and east meet only there.
    for (int y = 1; y < 63; ++y) {
        if (y == 18 || y == 44) continue;
        grid[y * 64 + 31] = MapTile{1, 0};
    }
    return grid;
}

}  // namespace

// Opens the section itself, so keys added by the caller right after it still land in Basic.
void Add_Basic_Section(ScenarioText& text, const BasicSection& basic)
{
    text.Section("Basic");
    Key_If(text, "Name", basic.Name);
    Key_If(text, "Nam3", basic.Nam3);
    Key_If(text, "Intro", basic.Intro);
    Key_If(text, "Brief", basic.Brief);
    Key_If(text, "Win", basic.Win);
    Key_If(text, "Lose", basic.Lose);
    Key_If(text, "Action", basic.Action);
    Key_If(text, "Theme", basic.Theme);
    Key_If(text, "Player", basic.Player);
    Key_If(text, "BuildLevel", basic.BuildLevel);
    Key_If(text, "CarryOverMoney", basic.CarryOverMoney);
    Key_If(text, "CarryOverCap", basic.CarryOverCap);
}

void Add_Briefing(ScenarioText& text, const std::vector<std::string>& lines, const std::string& section)
{
    text.Section(section);
    // Lines are numbered from 1, not 0.
    for (size_t i = 0; i < lines.size(); ++i) text.Key(std::to_string(i + 1), lines[i]);
}

std::string Missions_Text(const std::vector<std::pair<std::string, std::vector<std::string>>>& missions)
{
    ScenarioText text;
    // Each mission becomes a section of its own, named after the scenario it belongs to, all in
    // one text.
    for (const auto& [name, lines] : missions) Add_Briefing(text, lines, name);
    return text.Text();
}

// The two versions differ only in which house is the player: positions and building types stay the
// same, and the houses swap places, credits and triggers.
WholeScenario Demo_Scenario(bool player_bad)
{
    const char* player = player_bad ? "BadGuy" : "GoodGuy";
    const char* enemy = player_bad ? "GoodGuy" : "BadGuy";
    ScenarioText text;
    BasicSection basic;
    basic.Name = "Tête de pont";
    basic.Player = player;
    Add_Basic_Section(text, basic);
    for (const char* name : HouseSectionNames) {
        HouseSection house;
        house.Name = name;
        // Houses that are neither player nor enemy are still written, with their default credits.
        if (house.Name == player) house.Credits = 50;
        if (house.Name == enemy) house.Credits = 30;
        Add_House_Section(text, house);
    }
    // Win hangs on the enemy house and Lose on the player's, so both follow player_bad.
    text.Section("Triggers")
        .Key("win1", std::string("All Destr.,Win,0,") + enemy + ",None,0")
        .Key("los1", std::string("All Destr.,Lose,0,") + player + ",None,0");
    text.Section("MAP").Key("Theater", "TEMPERATE").Key("X", 1).Key("Y", 1).Key("Width", 40).Key("Height", 30);
    // Waypoint 26 is cell 1281, at (1, 20) on the player's side of the river; 27 is cell 130, at
    // (2, 2) on the enemy's.
    Add_Waypoints(text, {{26, 20 * 64 + 1}, {27, 2 * 64 + 2}});
    // Cells 1609 and 1611 are (9, 25) and (11, 25), south of the river in row 16.
    text.Section("UNITS")
        .Key("0", std::string(player) + ",JEEP,256,1609,0,Guard,None")
        .Key("1", std::string(player) + ",JEEP,256,1611,0,Guard,None");
    // The first two share cell 1545, (9, 24), and differ in the fifth field, 0 and 1.
    text.Section("INFANTRY")
        .Key("0", std::string(player) + ",E1,256,1545,0,Guard,0,None")
        .Key("1", std::string(player) + ",E1,256,1545,1,Guard,0,None")
        .Key("2", std::string(player) + ",E1,256,1546,0,Guard,0,None");
    // The player's building is at cell 1667, (3, 26), and the enemy's at 226 and 230, (34, 3) and
    // (38, 3), so an attack has to cross a ford.
    text.Section("STRUCTURES")
        .Key("0", std::string(player) + ",FACT,256,1667,0,None")
        .Key("1", std::string(enemy) + ",HAND,256,226,0,None")
        .Key("2", std::string(enemy) + ",NUKE,256,230,0,None");
    // Cells (20, 20), (21, 20) and (20, 21), on the player's side of the river.
    text.Section("OVERLAY").Key("1300", "TI1").Key("1301", "TI2").Key("1364", "TI3");
    WholeScenario scenario;
    scenario.Text = text.Text();
    scenario.Map = Plain_Ground().Bytes();
    return scenario;
}

// A scenario with a name, a side, one timed Win trigger and the ground, but no houses, units or
// buildings of its own.
WholeScenario Stub_Scenario(const std::string& name, bool player_bad)
{
    const char* player = player_bad ? "BadGuy" : "GoodGuy";
    ScenarioText text;
    BasicSection basic;
    basic.Name = name;
    basic.Player = player;
    Add_Basic_Section(text, basic);
    text.Section("Triggers").Key("win1", std::string("Time,Win,1,") + player + ",None,0");
    text.Section("MAP").Key("Theater", "TEMPERATE").Key("Width", 40).Key("Height", 30);
    WholeScenario scenario;
    scenario.Text = text.Text();
    scenario.Map = Plain_Ground().Bytes();
    return scenario;
}

WholeScenario Multiplayer_Scenario(int starts)
{
    ScenarioText text;
    BasicSection basic;
    basic.Name = "Vallée des deux rives";
    Add_Basic_Section(text, basic);
    text.Section("MAP").Key("Theater", "TEMPERATE").Key("X", 1).Key("Y", 1).Key("Width", 62).Key("Height", 62);
    std::vector<std::pair<int, int>> waypoints;
    // Starts are handed out in this order, so two starts lie at (5, 5) and (55, 5), with the river
    // between them.
    static constexpr int Corners[6] = {5 * 64 + 5, 5 * 64 + 55, 55 * 64 + 5, 55 * 64 + 55, 30 * 64 + 5, 30 * 64 + 55};
    // A count above 6 is cut to the six places here, and 0 or less gives no waypoints. The overlay
    // loop below needs the same bound.
    for (int n = 0; n < starts && n < 6; ++n) waypoints.push_back({n, Corners[n]});
    Add_Waypoints(text, waypoints);
    // A resource field a few cells inward of each start.
    ScenarioText& overlay = text.Section("OVERLAY");
    for (int n = 0; n < starts && n < 6; ++n) {
        // West starts go right and east ones left, both two rows down: cell 325 at (5, 5) gives
        // 457 at (9, 7), cell 375 at (55, 5) gives 498 at (50, 7). The -5 allows for the field
        // being two cells wide, so both fields lie 4 and 5 columns from their start.
        const int field = Corners[n] + (Corners[n] % 64 < 32 ? 4 : -5) + 2 * 64;
        for (int cell : {field, field + 1, field + 64, field + 65}) overlay.Key(std::to_string(cell), "TI1");
    }
    WholeScenario scenario;
    scenario.Text = text.Text();
    scenario.Map = River_Between_Starts().Bytes();
    return scenario;
}

WholeScenario Template_Scenario()
{
    ScenarioText text;
    BasicSection basic;
    basic.Name = "Ground from the text";
    Add_Basic_Section(text, basic);
    text.Section("MAP").Key("Theater", "TEMPERATE").Key("Width", 40).Key("Height", 30);
    // Cells (10, 5) and (11, 5). Map is left empty below, so the ground comes from this section
    // alone and no BIN file is written.
    text.Section("TEMPLATE").Key("330", "W1").Key("331", "W1");
    WholeScenario scenario;
    scenario.Text = text.Text();
    return scenario;
}

namespace {

std::string Cell_Text(int x, int y) { return std::to_string(y * 64 + x); }
// The top-left corner of the cell, as [Base] places a structure.
unsigned long Corner(int x, int y) { return (unsigned long)(y * 256) << 16 | (unsigned long)(x * 256); }

}  // namespace

WholeScenario Battle_Scenario()
{
    ScenarioText text;
    BasicSection basic;
    basic.Name = "Deux camps";
    basic.Player = "GoodGuy";
    basic.BuildLevel = 7;
    Add_Basic_Section(text, basic);
    TeamTypeLine raid;
    raid.Name = "raid";
    raid.House = "BadGuy";
    raid.Autocreate = 1;
    raid.MaxAllowed = 3;
    raid.Classes = {{"E1", 2}, {"LTNK", 1}};
    raid.Missions = {{"Move", 3}, {"Move", 4}, {"Loop", 0}};
    // The other teams start as copies of raid, so what is not set again carries over: drop keeps
    // the house BadGuy, and both keep MaxAllowed 3. A change to raid reaches them too.
    TeamTypeLine drop = raid;
    drop.Name = "drop";
    drop.Autocreate = 0;
    drop.Classes = {{"E1", 3}, {"BGGY", 1}};
    drop.Missions = {{"Move", 4}, {"Loop", 0}};
    TeamTypeLine ward = raid;
    ward.Name = "ward";
    ward.House = "Multi1";
    ward.Autocreate = 0;
    ward.Classes = {{"E1", 2}};
    ward.Missions = {{"Move", 5}, {"Move", 3}, {"Loop", 0}};
    Add_Team_Types(text, {raid, drop, ward});
    for (const char* name : HouseSectionNames) {
        HouseSection house;
        house.Name = name;
        house.Credits = house.Name == "BadGuy" ? 80 : 60;
        if (house.Name == "BadGuy") house.Edge = "North";
        Add_House_Section(text, house);
    }
    // The team names in the sixth column must match the team types above, and gate must match the
    // cell triggers below.
    Add_Triggers(text, {
                           {"prod", "Time", "Production", 1, "BadGuy", "None", "0"},
                           {"mprd", "Time", "Production", 1, "Multi1", "None", "0"},
                           {"auto", "Time", "Autocreate", 2, "BadGuy", "None", "0"},
                           {"rein", "Time", "Reinforce.", 3, "BadGuy", "drop", "2"},
                           {"ward", "Time", "Create Team", 2, "Multi1", "ward", "2"},
                           {"hunt", "Time", "All to Hunt", 12, "BadGuy", "None", "0"},
                           {"gate", "Player Enters", "Create Team", 0, "BadGuy", "raid", "0"},
                           {"win1", "All Destr.", "Win", 0, "BadGuy", "None", "0"},
                           {"los1", "All Destr.", "Lose", 0, "GoodGuy", "None", "0"},
                       });
    text.Section("MAP").Key("Theater", "TEMPERATE").Key("X", 1).Key("Y", 1).Key("Width", 62).Key("Height", 62);
    // Waypoints 3, 4 and 5 are the numbers used by the Move missions above; 4, at (12, 50), lies
    // close to the player's first units.
    Add_Waypoints(text, {{3, 30 * 64 + 30}, {4, 50 * 64 + 12}, {5, 30 * 64 + 50}, {26, 52 * 64 + 10}});
    // Two neighbouring cells, (20, 40) and (21, 40), share one trigger.
    Add_Cell_Triggers(text, {{40 * 64 + 20, "gate"}, {40 * 64 + 21, "gate"}});
    text.Section("UNITS")
        .Key("0", "GoodGuy,MTNK,256," + Cell_Text(10, 50) + ",0,Guard,None")
        .Key("1", "GoodGuy,JEEP,256," + Cell_Text(12, 48) + ",64,Guard,None")
        .Key("2", "BadGuy,LTNK,256," + Cell_Text(14, 12) + ",128,Guard,None")
        .Key("3", "BadGuy,HARV,256," + Cell_Text(16, 14) + ",0,Harvest,None")
        .Key("4", "Multi1,BGGY,200," + Cell_Text(48, 14) + ",192,Hunt,None");
    text.Section("INFANTRY")
        .Key("0", "GoodGuy,E1,256," + Cell_Text(11, 51) + ",1,Guard,0,None")
        .Key("1", "GoodGuy,E1,256," + Cell_Text(11, 51) + ",2,Guard,0,None")
        .Key("2", "BadGuy,E1,256," + Cell_Text(13, 10) + ",0,Guard,0,None")
        .Key("3", "Multi1,E1,256," + Cell_Text(47, 12) + ",3,Guard,0,None");
    text.Section("STRUCTURES")
        .Key("0", "BadGuy,FACT,256," + Cell_Text(10, 8) + ",0,None")
        .Key("1", "BadGuy,PROC,256," + Cell_Text(14, 8) + ",0,None")
        .Key("2", "BadGuy,HAND,256," + Cell_Text(10, 12) + ",0,None")
        .Key("3", "BadGuy,NUKE,256," + Cell_Text(18, 8) + ",0,None")
        .Key("4", "Multi1,FACT,256," + Cell_Text(50, 8) + ",0,None")
        .Key("5", "Multi1,PYLE,256," + Cell_Text(46, 8) + ",0,None")
        .Key("6", "Multi1,NUKE,256," + Cell_Text(54, 8) + ",0,None")
        .Key("7", "GoodGuy,FACT,256," + Cell_Text(8, 54) + ",0,None");
    // The first four entries repeat BadGuy's buildings above, cell for cell. The second NUKE and
    // the GTWR are listed only here, so they are not standing at the start. Corner holds y in the
    // high 16 bits and x in the low, 256 to a cell: (10, 8) gives 0x08000A00.
    Add_Base(text, {{"FACT", Corner(10, 8)},
                    {"PROC", Corner(14, 8)},
                    {"HAND", Corner(10, 12)},
                    {"NUKE", Corner(18, 8)},
                    {"NUKE", Corner(18, 12)},
                    {"GTWR", Corner(14, 14)}});
    text.Section("OVERLAY");
    for (int y = 16; y < 20; ++y) {
        // A field of 6 x 4 cells whose type runs along the diagonals: (16, 16) sums to 32 and
        // gives TI1, (17, 16) gives TI2, and after TI4 it starts again.
        for (int x = 16; x < 22; ++x) text.Key(Cell_Text(x, y), "TI" + std::to_string(1 + (x + y) % 4));
    }
    WholeScenario scenario;
    scenario.Text = text.Text();
    // A grid with nothing set on it, so no river splits this map.
    scenario.Map = MapGrid().Bytes();
    return scenario;
}

// Two scenarios in one: with computer_wins BadGuy gets a full base, teams and credits against a
// small camp; otherwise six player tanks on Hunt face a gun, a tank and two soldiers.
WholeScenario Endgame_Scenario(bool computer_wins)
{
    ScenarioText text;
    BasicSection basic;
    basic.Name = computer_wins ? "Le camp tombe" : "La chasse";
    basic.Player = "GoodGuy";
    Add_Basic_Section(text, basic);
    std::vector<TeamTypeLine> teams;
    if (computer_wins) {
        TeamTypeLine raid;
        raid.Name = "raid";
        raid.House = "BadGuy";
        raid.Autocreate = 1;
        raid.MaxAllowed = 3;
        raid.Classes = {{"E1", 4}, {"LTNK", 2}};
        raid.Missions = {{"Attack Base", 40}, {"Attack Units", 40}, {"Loop", 0}};
        // tanks and mob copy raid and change only name and classes, so all three share its
        // missions, house and limits.
        TeamTypeLine tanks = raid;
        tanks.Name = "tanks";
        tanks.Classes = {{"LTNK", 3}};
        TeamTypeLine mob = raid;
        mob.Name = "mob";
        mob.Classes = {{"E1", 5}};
        teams = {raid, tanks, mob};
    }
    Add_Team_Types(text, teams);
    for (const char* name : HouseSectionNames) {
        HouseSection house;
        house.Name = name;
        // BadGuy gets 200 or nothing, and every other house gets 10 in both cases.
        house.Credits = house.Name == "BadGuy" ? (computer_wins ? 200 : 0) : 10;
        Add_House_Section(text, house);
    }
    std::vector<TriggerLine> triggers = {
        {"win1", "All Destr.", "Win", 0, "BadGuy", "None", "0"},
        {"los1", "All Destr.", "Lose", 0, "GoodGuy", "None", "0"},
    };
    // Production and team creation are switched on only where BadGuy has the base and teams to use
    // them.
    if (computer_wins) {
        triggers.push_back({"prod", "Time", "Production", 1, "BadGuy", "None", "0"});
        triggers.push_back({"auto", "Time", "Autocreate", 3, "BadGuy", "None", "0"});
    }
    Add_Triggers(text, triggers);
    text.Section("MAP").Key("Theater", "TEMPERATE").Key("X", 1).Key("Y", 1).Key("Width", 62).Key("Height", 62);
    Add_Waypoints(text, {{26, 50 * 64 + 30}});
    text.Section("STRUCTURES");
    int key = 0;
    // Numbers the buildings from 0 in call order and writes to the section last opened, so every
    // call must come before UNITS is opened.
    const auto add = [&](const char* house, const char* type, int x, int y) {
        text.Key(std::to_string(key++), std::string(house) + "," + type + ",256," + Cell_Text(x, y) + ",0,None");
    };
    if (computer_wins) {
        add("BadGuy", "FACT", 10, 6);
        add("BadGuy", "NUKE", 14, 6);
        add("BadGuy", "NUKE", 17, 6);
        add("BadGuy", "NUKE", 20, 6);
        add("BadGuy", "PROC", 10, 10);
        add("BadGuy", "HAND", 15, 10);
        add("BadGuy", "PYLE", 19, 10);
        add("BadGuy", "WEAP", 23, 6);
        add("BadGuy", "AFLD", 24, 11);
        add("BadGuy", "HPAD", 28, 6);
        add("BadGuy", "GUN", 14, 15);
        add("BadGuy", "GUN", 22, 15);
        add("GoodGuy", "FACT", 30, 50);
        add("GoodGuy", "NUKE", 34, 50);
        add("GoodGuy", "PYLE", 30, 54);
    } else {
        // A human's hunters leave unarmed buildings be: the camp is all guns.
        add("BadGuy", "GUN", 31, 41);
        add("GoodGuy", "FACT", 30, 50);
    }
    text.Section("UNITS");
    if (computer_wins) {
        text.Key("0", "BadGuy,HARV,256," + Cell_Text(11, 14) + ",0,Harvest,None");
        text.Key("1", "GoodGuy,JEEP,256," + Cell_Text(33, 54) + ",0,Guard,None");
    } else {
        for (int i = 0; i < 6; ++i) {
            // Six tanks in row 46 at columns 26, 28 and so on to 36, between the player's FACT at
            // (30, 50) and the camp around (31, 41).
            text.Key(std::to_string(i), "GoodGuy,MTNK,256," + Cell_Text(26 + 2 * i, 46) + ",0,Hunt,None");
        }
        text.Key("6", "BadGuy,LTNK,256," + Cell_Text(31, 40) + ",0,Guard,None");
    }
    text.Section("INFANTRY");
    if (computer_wins) {
        text.Key("0", "GoodGuy,E1,256," + Cell_Text(32, 48) + ",0,Guard,0,None");
    } else {
        text.Key("0", "BadGuy,E1,256," + Cell_Text(31, 42) + ",0,Guard,0,None");
        text.Key("1", "BadGuy,E1,256," + Cell_Text(33, 42) + ",0,Guard,0,None");
    }
    if (computer_wins) {
        // The first twelve entries match BadGuy's twelve buildings above, so moving one means
        // changing both lists. The last GUN, at (18, 16), is not placed at the start.
        Add_Base(text, {{"FACT", Corner(10, 6)},
                        {"NUKE", Corner(14, 6)},
                        {"NUKE", Corner(17, 6)},
                        {"NUKE", Corner(20, 6)},
                        {"PROC", Corner(10, 10)},
                        {"HAND", Corner(15, 10)},
                        {"PYLE", Corner(19, 10)},
                        {"WEAP", Corner(23, 6)},
                        {"AFLD", Corner(24, 11)},
                        {"HPAD", Corner(28, 6)},
                        {"GUN", Corner(14, 15)},
                        {"GUN", Corner(22, 15)},
                        {"GUN", Corner(18, 16)}});
        text.Section("OVERLAY");
        for (int y = 18; y < 24; ++y) {
            for (int x = 6; x < 14; ++x) text.Key(Cell_Text(x, y), "TI" + std::to_string(1 + (x + y) % 4));
        }
    }
    WholeScenario scenario;
    scenario.Text = text.Text();
    scenario.Map = MapGrid().Bytes();
    return scenario;
}

// The section names are those of the two Demo_Scenario files written by Scenarios_Command, and
// must change with them.
std::string Demo_Missions_Text()
{
    return Missions_Text({
        {"SCG01EA", {"Établissez une tête de pont au sud-ouest", "et détruisez le camp ennemi."}},
        {"SCB01EA", {"Chassez l'ennemi de la vallée."}},
    });
}

int Scenarios_Command(int argc, char** argv)
{
    if (argc < 1) {
        std::fprintf(stderr, "kvdata scenarios: a folder is needed\n");
        return 2;
    }
    const std::string dir = std::string(argv[0]) + "/";
    // All scenarios are built before the first file is written. SCB02EA and SCB02EB come from the
    // same call and have equal contents.
    const std::pair<std::string, WholeScenario> scenarios[] = {
        {"SCG01EA", Demo_Scenario(false)},     {"SCB01EA", Demo_Scenario(true)},
        {"SCG02EA", Stub_Scenario("Suite")},   {"SCB02EA", Stub_Scenario("Suite", true)},
        {"SCB02EB", Stub_Scenario("Suite", true)},   {"SCM01EA", Multiplayer_Scenario(6)},
        {"SCM02EA", Multiplayer_Scenario(2)},  {"SCM03EA", Template_Scenario()},
        {"SCG04EA", Battle_Scenario()},       {"SCG12EA", Endgame_Scenario(true)},
        {"SCG13EA", Endgame_Scenario(false)},
    };
    std::string error;
    for (const auto& [name, scenario] : scenarios) {
        const std::vector<uint8_t> text(scenario.Text.begin(), scenario.Text.end());
        // The BIN file is written only after its INI and only when there is a map. The first
        // failure ends the command with 1 and leaves the files already written.
        if (!Write_Host_File(dir + name + ".INI", text, error) ||
            (!scenario.Map.empty() && !Write_Host_File(dir + name + ".BIN", scenario.Map, error))) {
            std::fprintf(stderr, "kvdata scenarios: %s\n", error.c_str());
            return 1;
        }
    }
    const std::string missions = Demo_Missions_Text();
    if (!Write_Host_File(dir + "MISSFRE.INI", std::vector<uint8_t>(missions.begin(), missions.end()), error)) {
        std::fprintf(stderr, "kvdata scenarios: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
