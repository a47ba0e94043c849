/*
 * Builds two scenarios in memory, each as INI text plus a map whose tiles all keep their default,
 * and returns them by value. Both begin with the same two opening sections, then append to one
 * ScenarioText, where a key lands in whichever section was opened last. Infantry lines take
 * running keys from 0, so the order of the calls fixes their numbers. The cells come from
 * constants in the header, which lets other code look up the same positions.
 */
#include "tools/infantry_scenario.h"

#include <string>

using namespace infantry_scene;

namespace {

void Basics(ScenarioText& text)
{
    text.Section("Basic").Key("Name", "Infantry").Key("Player", "GoodGuy");
    text.Section("MAP").Key("X", 1).Key("Y", 1).Key("Width", 62).Key("Height", 62).Key("Theater", "DESERT");
}

// Joins the eight fields with commas and checks none of them, so the bad lines further down can be
// built with it too. NORTH_WALKER is 11 x 64 + 7 = 711, so the first walker becomes
// "GoodGuy,E1,256,711,0,Guard,64,None".
std::string Line(const char* house, const char* type, int strength, int cell, int spot, const char* mission,
                 int facing = 0, const char* trigger = "None")
{
    return std::string(house) + "," + type + "," + std::to_string(strength) + "," + std::to_string(cell) + "," +
           std::to_string(spot) + "," + mission + "," + std::to_string(facing) + "," + trigger;
}

}  // namespace

WholeScenario Infantry_Specials_Scenario()
{
    ScenarioText text;
    Basics(text);
    text.Section("STRUCTURES")
        .Key("0", "BadGuy,PROC,256," + std::to_string(REFINERY) + ",0,None")
        .Key("1", "BadGuy,NUKE,256," + std::to_string(POWER_PLANT) + ",0,None")
        .Key("2", "BadGuy,HAND,256," + std::to_string(SURVIVORS_BUILDING) + ",0,None");
    text.Section("UNITS")
        .Key("0", "GoodGuy,APC,256," + std::to_string(CARRIER) + ",0,Guard,None")
        .Key("1", "BadGuy,JEEP,256," + std::to_string(JEEP) + ",0,Sleep,None");
    text.Section("INFANTRY");
    int key = 0;
    // The key advances for good and bad lines alike: nine good ones take 0 to 8, eight bad ones 9
    // to 16. GOOD_LINES and BAD_LINES must follow when a line is added or dropped.
    const auto add = [&](const std::string& value) { text.Key(std::to_string(key++), value); };
    add(Line("GoodGuy", "E1", 256, NORTH_WALKER, 0, "Guard", 64));
    add(Line("GoodGuy", "E1", 256, SOUTH_WALKER, 0, "Guard", 64));
    add(Line("BadGuy", "E1", 64, BLOCKERS[0], 0, "Sleep"));
    add(Line("BadGuy", "E1", 64, BLOCKERS[1], 0, "Sleep"));
    add(Line("GoodGuy", "E6", 256, ENGINEER, 0, "Guard"));
    add(Line("GoodGuy", "VRKO", 256, COMMANDO, 0, "Guard"));
    add(Line("GoodGuy", "E1", 256, RIFLE_BY_DAVEZOZO, 0, "Guard"));
    add(Line("GoodGuy", "E5", 256, CHEM_BY_DAVEZOZO, 0, "Guard"));
    add(Line("GoodGuy", "E1", 256, PASSENGER, 0, "Guard"));
    // Skipped: spots 5 and -1, cells 5000 and -3, a short line, unknown
    // names, a strength that is no number.
    add(Line("GoodGuy", "E1", 256, Cell(3, 3), 5, "Guard"));
    add(Line("GoodGuy", "E1", 256, Cell(3, 3), -1, "Guard"));
    add(Line("GoodGuy", "E1", 256, 5000, 0, "Guard"));
    add(Line("GoodGuy", "E1", 256, -3, 0, "Guard"));
    // Written out by hand, because Line cannot leave a field out.
    add("GoodGuy,E1,256,200");
    add(Line("Nobody", "E1", 256, Cell(3, 3), 0, "Guard"));
    add(Line("GoodGuy", "E99", 256, Cell(3, 3), 0, "Guard"));
    add("GoodGuy,E1,lots,200,0,Guard,0,None");
    text.Section("OVERLAY");
    for (int x = 1; x <= 62; ++x) {
        for (int row : {NORTH_ROW, SOUTH_ROW}) {
            if (row == NORTH_ROW && (x < CORRIDOR_WEST || x > CORRIDOR_EAST)) continue;
            // For row 11 the bags lie on rows 8, 9, 10 and 13, 14, 15, which keeps rows 11 and 12
            // open.
            for (int y : {row - 3, row - 2, row - 1, row + 2, row + 3, row + 4}) text.Key(std::to_string(Cell(x, y)), "SBAG");
        }
    }
    text.Key(std::to_string(WALL), "BRIK");
    text.Key(std::to_string(DAVEZOZO), "TI1");
    WholeScenario scenario;
    scenario.Text = text.Text();
    scenario.Map = MapGrid().Bytes();
    return scenario;
}

WholeScenario Infantry_Battle_Scenario()
{
    static const char* const Names[] = {"E1", "E2", "E3", "E4", "E5", "E6", "VRKO", "C1", "C2", "C3",
                                        "C4", "C5", "C6", "C7", "C8", "C9", "C10", "TERNIAN", "ORSELL", "WELK"};
    ScenarioText text;
    Basics(text);
    text.Section("INFANTRY");
    int key = 0;
    for (int side = 0; side < 2; ++side) {
        const char* house = side == 0 ? "GoodGuy" : "BadGuy";
        // The bound must match the length of Names. Rows hold five soldiers: n = 7 on the first
        // side stands at x 24, y 27.
        for (int n = 0; n < 20; ++n) {
            // Camps ten cells apart, so that they meet within a few hundred frames.
            const int x = (side == 0 ? 20 : 34) + (n % 5) * 2;
            const int y = 24 + (n / 5) * 3;
            const char* mission = n % 3 == 0 ? "Guard" : "Hunt";
            // The mask keeps the facing within 0 to 255: n = 7 gives 259, stored as 3. Keys run on
            // across both sides, 0 to 39.
            text.Key(std::to_string(key++), Line(house, Names[n], 256, Cell(x, y), n % 5, mission, (n * 37) & 255));
        }
    }
    WholeScenario scenario;
    scenario.Text = text.Text();
    scenario.Map = MapGrid().Bytes();
    return scenario;
}
