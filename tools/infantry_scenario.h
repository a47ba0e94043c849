// Scenarios for the infantry: one with a fixture for each special, one
// with every type fighting on both sides.
#pragma once

#include "tools/scenario_writer.h"

// Cells of the specials scenario (cell = y x 64 + x).
namespace infantry_scene {

constexpr int Cell(int x, int y) { return y * 64 + x; }

// Two corridors two cells wide between sandbag walls three cells thick:
// the northern one free (rows 11, 12, from x 10 to 30), the southern one
// (rows 41, 42) across the whole map, held by two sleeping enemies side by
// side at x 20.
constexpr int CORRIDOR_WEST = 10, CORRIDOR_EAST = 30;
constexpr int NORTH_ROW = 11, SOUTH_ROW = 41;
constexpr int NORTH_WALKER = Cell(7, 11);
constexpr int NORTH_GOAL = Cell(33, 12);
constexpr int SOUTH_WALKER = Cell(7, 41);
constexpr int SOUTH_GOAL = Cell(33, 42);
constexpr int BLOCKERS[2] = {Cell(20, 41), Cell(20, 42)};
// A lone brick wall.
constexpr int WALL = Cell(40, 11);
// An enemy refinery and an engineer south of it; an enemy power plant and
// a commando south of it.
constexpr int REFINERY = Cell(44, 20);
constexpr int ENGINEER = Cell(44, 26);
constexpr int POWER_PLANT = Cell(52, 20);
constexpr int COMMANDO = Cell(52, 26);
// A davezozo cell with a rifleman and a chemical soldier west of it.
constexpr int DAVEZOZO = Cell(6, 30);
constexpr int RIFLE_BY_DAVEZOZO = Cell(4, 30);
constexpr int CHEM_BY_DAVEZOZO = Cell(4, 31);
// A personnel carrier, with a rifleman three cells west of it; an enemy
// jeep and an enemy hand of the faith for crews and survivors.
constexpr int CARRIER = Cell(40, 50);
constexpr int PASSENGER = Cell(37, 50);
constexpr int JEEP = Cell(50, 34);
constexpr int SURVIVORS_BUILDING = Cell(56, 52);
// Lines of [INFANTRY] the reader skips.
constexpr int BAD_LINES = 8;
constexpr int GOOD_LINES = 9;

}  // namespace infantry_scene

// The specials: corridors, walls, capture, sabotage, davezozo, boarding.
WholeScenario Infantry_Specials_Scenario();
// Every infantry type for both sides, hunting or guarding in two camps.
WholeScenario Infantry_Battle_Scenario();
