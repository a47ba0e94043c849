// Coordinates, cells and facings: their layouts, the conversions between
// them, the direction tables, distances, the cells an image overlaps and
// the table-driven random numbers that every machine of a game shares.
#pragma once

#include <cstdint>

#include "library/types.h"

// A game object that has never been placed.
constexpr Coord COORD_NONE = 0xFFFFFFFF;
constexpr int LEPTONS_PER_CELL = 256;
constexpr int PIXELS_PER_CELL = 24;

// Each half of a Coord is a signed 16-bit number while it is moved.
inline int16_t Coord_X(Coord coord) { return int16_t(coord & 0xFFFF); }
inline int16_t Coord_Y(Coord coord) { return int16_t(coord >> 16); }
inline Coord XY_Coord(int x, int y) { return Coord(uint16_t(x)) | (Coord(uint16_t(y)) << 16); }
inline uint8_t Coord_X_Cell(Coord coord) { return uint8_t(coord >> 8); }
inline uint8_t Coord_Y_Cell(Coord coord) { return uint8_t(coord >> 24); }
inline uint8_t Coord_X_Lepton(Coord coord) { return uint8_t(coord); }
inline uint8_t Coord_Y_Lepton(Coord coord) { return uint8_t(coord >> 16); }

// A half at or above 64 cells, or negative.
inline bool Coord_Off_Map(Coord coord) { return (coord & 0xC000C000) != 0; }
inline CellIndex Coord_Cell(Coord coord)
{
    return CellIndex(uint16_t((uint32_t(coord >> 24) << 6) | ((coord >> 8) & 0xFF)));
}
inline Coord Cell_Coord(CellIndex cell)
{
    return XY_Coord(((cell & 63) << 8) + 0x80, (((cell >> 6) & 63) << 8) + 0x80);
}
inline Coord Coord_Snap(Coord coord) { return (coord & 0xFF00FF00) | 0x00800080; }
inline int Cell_X(CellIndex cell) { return cell & 63; }
inline int Cell_Y(CellIndex cell) { return (cell >> 6) & 63; }
inline CellIndex XY_Cell(int x, int y) { return CellIndex((y << 6) | x); }
// Adds the halves of a step word separately, as moves do.
inline Coord Coord_Add(Coord coord, uint32_t step)
{
    return XY_Coord(Coord_X(coord) + int16_t(step & 0xFFFF), Coord_Y(coord) + int16_t(step >> 16));
}

// Compass directions 0 north to 7 north-west, clockwise.
enum : uint8_t {
    DIR_N = 0,
    DIR_NE,
    DIR_E,
    DIR_SE,
    DIR_S,
    DIR_SW,
    DIR_W,
    DIR_NW,
};
inline uint8_t Facing_Dir(Facing facing) { return uint8_t(((facing + 16) >> 5) & 7); }
inline Facing Dir_Facing(uint8_t dir) { return Facing(dir * 32); }

extern const CellIndex AdjacentCell[8];
// x delta in the low, y delta in the high 16 bits.
extern const uint32_t AdjacentCoord[8];
// Components of a unit step along a Facing, 127 long.
extern const int8_t FacingX[256];
extern const int8_t FacingY[256];
// Pixel p inside a cell is lepton PixelToLepton[p].
extern const uint8_t PixelToLepton[24];
inline int Lepton_To_Pixel(int leptons) { return (leptons * PIXELS_PER_CELL + 128) >> 8; }

// Octagonal, in leptons.
uint16_t Distance(Coord a, Coord b);
void Advance_Point(int16_t& x, int16_t& y, Facing facing, int distance);
Coord Offset_Coord(Coord coord, Facing facing, int distance);
// Off the map the input stays.
Coord Jitter_Coord(Coord coord, int distance, bool snap);
// Ends with CELL_LIST_END; may point at a buffer the next call rewrites.
const CellIndex* Overlap_Offsets(Coord coord, int size);

// The table every machine of one game draws from, and its read index, which
// the front end sets to 0 at each game start.
extern const uint8_t RandomTable[256];
extern uint8_t RandomTableIndex;
uint8_t Table_Random();
// low to high, both included; callers pass low <= high.
int Table_Random_Range(int low, int high);
