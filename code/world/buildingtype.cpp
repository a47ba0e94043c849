/*
 * Defines the building types as static records and answers questions about them: size, footprint,
 * price, name, placement and which building can produce them. Constant rows are selected by id
 * through Row_Of, turned into BuildingType records when the program starts, and reached afterwards
 * through the shared Pointers table. Load_Once then attaches shapes and animation ranges, and
 * Load_Theater_Images replaces some of those with theater versions, so it has to run after
 * Load_Once. Placement_Allowed tests the cells that Footprint builds from the blocked cells and
 * the bib.
 */
#include "code/world/buildingtype.h"

#include <cstdio>
#include <utility>

#include "code/interface/mouse.h"
#include "code/shell/globals.h"
#include "code/shell/picture.h"
#include "code/world/aircrafttype.h"
#include "code/world/building.h"
#include "code/world/cell.h"
#include "code/world/house.h"
#include "code/shell/pending.h"
#include "code/world/smudge.h"
#include "code/world/typefiles.h"
#include "code/world/unit.h"
#include "library/misc.h"

// Null until Load_Once fetches WEAP2.SHP; one shape shared by the whole class rather than held per
// type.
const void* BuildingType::FactoryDoorShape = nullptr;
const CellIndex BuildingType::OneCell[2] = {0, CELL_LIST_END};

namespace {

// The loops over these lists stop only at this value, so each list must end with it.
constexpr CellIndex END = CELL_LIST_END;

// The cells a building blocks, from its top-left cell.
constexpr CellIndex OccupyWeap[] = {64, 65, 66, 128, 129, 130, END};
// Offsets are relative to the top-left cell and a map row is 64 cells, so this one is two full
// rows of three: 0 to 2, then 64 to 66.
constexpr CellIndex OccupyFact[] = {0, 1, 2, 64, 65, 66, END};
constexpr CellIndex OccupyProc[] = {1, 64, 65, 66, END};
// A cross: the top middle cell, the whole middle row and the bottom middle cell. OverlapFix holds
// the four corners, so the two lists together fill the 3 by 3 square without sharing a cell.
constexpr CellIndex OccupyFix[] = {1, 64, 65, 66, 129, END};
constexpr CellIndex OccupyHq[] = {0, 64, 65, END};
constexpr CellIndex OccupyNuke[] = {0, 64, 65, END};
constexpr CellIndex OccupyHpad[] = {0, 1, 65, 64, END};
constexpr CellIndex OccupyAfld[] = {0, 1, 2, 3, 64, 65, 66, 67, END};
constexpr CellIndex OccupyHand[] = {64, 65, 129, END};
constexpr CellIndex OccupyTower[] = {64, END};
constexpr CellIndex OccupyWide[] = {0, 1, END};
constexpr CellIndex OccupyOne[] = {0, END};
constexpr CellIndex OccupyLowPair[] = {64, 65, END};
constexpr CellIndex OccupyV03[] = {1, 64, 65, END};
constexpr CellIndex OccupyV21[] = {0, 1, 65, END};
constexpr CellIndex OccupyV37[] = {1, 2, 3, 65, 66, 67, END};

// The cells its image covers without blocking them.
constexpr CellIndex OverlapWeap[] = {0, 1, 2, END};
constexpr CellIndex OverlapProc[] = {0, 2, 128, 129, 130, END};
constexpr CellIndex OverlapFix[] = {0, 2, 128, 130, END};
constexpr CellIndex OverlapHq[] = {1, END};
constexpr CellIndex OverlapNuke[] = {1, END};
constexpr CellIndex OverlapTower[] = {0, END};
constexpr CellIndex OverlapHand[] = {0, 1, 128, 64, END};
constexpr CellIndex OverlapPyle[] = {64, 65, END};
// Negative offsets reach the row above the building's own top-left cell, here the two cells
// directly over a building two cells wide.
constexpr CellIndex OverlapSam[] = {-64, -63, END};
constexpr CellIndex OverlapTopPair[] = {0, 1, END};
constexpr CellIndex OverlapV03[] = {0, END};
constexpr CellIndex OverlapV21[] = {64, END};
constexpr CellIndex OverlapV37[] = {0, 64, END};

// Where produced objects leave. The barracks' list names -62 twice.
constexpr CellIndex ExitWeap[] = {191, 192, 127, 193, 63, 67, 131, 195, 194, END};
// Offsets may lie outside the footprint on any side: -65 is one row up and one cell left, while
// 129 is two rows down and one cell right.
constexpr CellIndex ExitPyle[] = {129, 130, 128, 127, -65, -64, -63, -62, -62, -1, 2, 66, 63, END};
constexpr CellIndex ExitHand[] = {194, 193, 192, 130, 191, 127, 0, 1, -1, 2, 66, 63, END};
// The sixteen cells form the complete ring around the 4 by 2 footprint: -65 to -60 above, -1 and
// 4, then 63 and 68 at the sides, and 127 to 132 below.
constexpr CellIndex ExitAfld[] = {-65, -1, 63, 127, -64, 128, -63, 129, -62, 130, -61, 131, -60, 4, 68, 132, END};

// TechnoTypeFlags.
constexpr uint32_t T1 = TechnoType::TYPE_FLAG_1;
constexpr uint32_t TRUE_NAME = TechnoType::SHOWS_TRUE_NAME;
constexpr uint32_t T3 = TechnoType::TYPE_FLAG_3;
constexpr uint32_t TURRET = TechnoType::HAS_TURRET;
constexpr uint32_t TWICE = TechnoType::FIRES_TWICE;
constexpr uint32_t REP = TechnoType::REPAIRABLE;
constexpr uint32_t BUILD = TechnoType::BUILDABLE;
constexpr uint32_t CREW = TechnoType::CREW_ESCAPES;

// BuildingFlags.
constexpr uint32_t BIB = BuildingType::HAS_BIB;
constexpr uint32_t WALL = BuildingType::IS_WALL;
constexpr uint32_t FACTORY = BuildingType::IS_FACTORY;
constexpr uint32_t SIMPLE = BuildingType::SIMPLE_DAMAGE;
constexpr uint32_t B4 = BuildingType::WALL_KIND;
constexpr uint32_t CAPT = BuildingType::CAPTURABLE;
constexpr uint32_t SCALED = BuildingType::SCALED_RATE;

// ObjectType flags: every building needs logic and is a legal target.
constexpr uint32_t O_STATIONARY = ObjectType::IS_STATIONARY;
constexpr uint32_t O_SELECT = ObjectType::IS_SELECTABLE;
constexpr uint32_t O_INSIGNIFICANT = ObjectType::IS_INSIGNIFICANT;
constexpr uint32_t O_FLAMMABLE = ObjectType::IS_FLAMMABLE;
constexpr uint32_t O_BASE = ObjectType::IS_LEGAL_TARGET | ObjectType::NEEDS_LOGIC;
// Adds selection to the base flags. The wall rows use O_BASE instead and so cannot be selected.
constexpr uint32_t O_PLAIN = O_BASE | O_SELECT;

constexpr ClassKind NONE = ClassKind::None;
constexpr ClassKind MAKES_INFANTRY = ClassKind::InfantryType;
constexpr ClassKind MAKES_UNITS = ClassKind::VehicleType;
constexpr ClassKind MAKES_AIRCRAFT = ClassKind::AircraftType;
constexpr ClassKind MAKES_BUILDINGS = ClassKind::StructureType;

// Packs a lepton pair into one coordinate, x in the low 16 bits and y in the high 16. Both must
// lie in 0 to 65535, since a negative x would set the bits of y. Centre_Offset uses it as well as
// the exit offsets.
constexpr Coord Exit_At(int x, int y)
{
    return Coord(uint32_t(x) | (uint32_t(y) << 16));
}

using R = BuildingType::Row;

// The structures and walls, by id.
// clang-format off
constexpr R Structures[] = {
    // id, name, text, size, strength, cost, multi, level, prereq, owners, weapon, armor, sight,
    // power, drain, storage, produces, facing, points, building flags, techno flags, type flags,
    // exit offset, exits, occupy, overlap
    {STRUCT_WEAP, "WEAP", 171, 6, 400, 2000, 2, 5, 0x80, 0x3F9, -1, 2, 3, 0, 30, 0, MAKES_UNITS, 0, 86,
     BIB | FACTORY | CAPT, REP | BUILD | CREW, O_PLAIN, Exit_At(234, 416), ExitWeap, OccupyWeap, OverlapWeap},
    {STRUCT_GTWR, "GTWR", 111, 0, 400, 500, 2, 7, 0x8000, 0x3F9, 1, 1, 3, 0, 10, 0, NONE, 0, 25,
     SIMPLE, T1 | REP | BUILD | CREW, O_PLAIN, 0, nullptr, OccupyOne, nullptr},
    {STRUCT_ATWR, "ATWR", 172, 2, 600, 1000, 4, 13, 0x10, 0x3F9, 18, 2, 4, 0, 20, 0, NONE, 0, 30,
     SIMPLE, T1 | TWICE | REP | BUILD | CREW, O_PLAIN, 0, nullptr, OccupyTower, OverlapTower},
    {STRUCT_OBLI, "OBLI", 173, 2, 400, 1500, 4, 11, 0x10, 0x3FA, 20, 2, 5, 0, 150, 0, NONE, 0, 35,
     0, T1 | REP | BUILD | CREW, O_PLAIN, 0, nullptr, OccupyTower, OverlapTower},
    {STRUCT_HQ, "HQ", 112, 3, 1000, 1000, 2, 3, 0x80, 0x3FB, -1, 1, 10, 0, 40, 0, NONE, 160, 20,
     BIB | CAPT | SCALED, T1 | REP | BUILD | CREW, O_PLAIN, 0, nullptr, OccupyHq, OverlapHq},
    {STRUCT_GUN, "GUN", 155, 0, 400, 600, 2, 8, 0x8000, 0x3FA, 12, 3, 5, 0, 20, 0, NONE, 208, 26,
     0, T1 | TURRET | REP | BUILD | CREW, O_PLAIN, 0, nullptr, OccupyOne, nullptr},
    {STRUCT_FACT, "FACT", 116, 5, 800, 5000, 99, 1, 0, 0x3FB, -1, 1, 3, 30, 15, 0, MAKES_BUILDINGS, 0, 70,
     BIB | FACTORY | CAPT, REP | CREW, O_PLAIN, 0, nullptr, OccupyFact, nullptr},
    {STRUCT_PROC, "PROC", 117, 6, 900, 2000, 1, 2, 0x1000, 0x3FB, -1, 1, 4, 0, 40, 1000, NONE, 0, 55,
     BIB | CAPT, REP | BUILD | CREW, O_PLAIN, 0, nullptr, OccupyProc, OverlapProc},
    {STRUCT_SILO, "SILO", 115, 1, 300, 150, 1, 2, 0x80, 0x3FB, -1, 1, 2, 0, 10, 1500, NONE, 0, 16,
     BIB | SIMPLE | CAPT, REP | BUILD, O_PLAIN, 0, nullptr, OccupyWide, nullptr},
    {STRUCT_HPAD, "HPAD", 113, 3, 800, 1500, 6, 10, 0x8000, 0x3FB, -1, 1, 3, 0, 10, 0, MAKES_AIRCRAFT, 0, 65,
     BIB | CAPT, REP | BUILD, O_PLAIN, 0, nullptr, OccupyHpad, nullptr},
    {STRUCT_SAM, "SAM", 90, 1, 400, 750, 6, 5, 0x8000, 0x3FA, 21, 3, 3, 0, 20, 0, NONE, 0, 40,
     0, TURRET | TWICE | REP | BUILD, O_PLAIN, 0, nullptr, OccupyWide, OverlapSam},
    {STRUCT_AFLD, "AFLD", 114, 7, 1000, 2000, 2, 5, 0x80, 0x3FA, -1, 3, 5, 0, 30, 0, MAKES_UNITS, 0, 86,
     BIB | FACTORY | CAPT | SCALED, REP | BUILD | CREW, O_PLAIN, 0, ExitAfld, OccupyAfld, nullptr},
    {STRUCT_NUKE, "NUKE", 159, 3, 400, 300, 0, 1, 0, 0x3FB, -1, 1, 2, 100, 0, 0, NONE, 0, 50,
     BIB | SIMPLE | CAPT | SCALED, REP | BUILD | CREW, O_PLAIN, 0, nullptr, OccupyNuke, OverlapNuke},
    {STRUCT_NUK2, "NUK2", 160, 3, 600, 700, 5, 13, 0x1000, 0x3FB, -1, 1, 2, 200, 0, 0, NONE, 0, 75,
     BIB | SIMPLE | CAPT | SCALED, REP | BUILD | CREW, O_PLAIN, 0, nullptr, OccupyNuke, OverlapNuke},
    {STRUCT_HOSP, "HOSP", 161, 3, 400, 500, 99, 99, 0x8000, 0x3FB, -1, 1, 2, 0, 20, 100, NONE, 0, 20,
     BIB | CAPT | SCALED, REP | BUILD | CREW, O_PLAIN, 0, nullptr, OccupyHpad, nullptr},
    {STRUCT_PYLE, "PYLE", 162, 3, 800, 300, 0, 1, 0x1000, 0x3F9, -1, 1, 3, 0, 20, 0, MAKES_INFANTRY, 0, 60,
     BIB | FACTORY | CAPT | SCALED, REP | BUILD | CREW, O_PLAIN, Exit_At(320, 352), ExitPyle, OccupyWide, OverlapPyle},
    {STRUCT_ARCO, "ARCO", 165, 1, 200, 0, 99, 0, 0x1000, 0x3FC, -1, 1, 2, 0, 0, 0, NONE, 0, 1,
     SIMPLE | B4 | SCALED, TRUE_NAME | CREW, O_PLAIN | O_FLAMMABLE, 0, nullptr, OccupyWide, nullptr},
    {STRUCT_FIX, "FIX", 177, 6, 800, 1200, 5, 8, 0x1000, 0x3FB, -1, 1, 3, 0, 30, 0, NONE, 0, 46,
     BIB | CAPT | SCALED, REP | BUILD | CREW, O_PLAIN, 0, nullptr, OccupyFix, OverlapFix},
    {STRUCT_BIO, "BIO", 174, 3, 600, 500, 99, 99, 0x4000, 0x3FA, -1, 1, 2, 0, 40, 100, NONE, 0, 1,
     BIB | SCALED, TRUE_NAME | REP | BUILD | CREW, O_PLAIN, 0, nullptr, OccupyHpad, nullptr},
    {STRUCT_HAND, "HAND", 175, 4, 800, 300, 0, 2, 0x1000, 0x3FA, -1, 1, 3, 0, 20, 0, MAKES_INFANTRY, 0, 61,
     BIB | FACTORY | SIMPLE | CAPT | SCALED, REP | BUILD | CREW, O_PLAIN, Exit_At(384, 672), ExitHand, OccupyHand, OverlapHand},
    {STRUCT_TMPL, "TMPL", 176, 6, 2000, 3000, 7, 13, 0x10, 0x3FA, -1, 2, 4, 0, 150, 0, NONE, 0, 20,
     BIB | SIMPLE, REP | BUILD | CREW, O_PLAIN, 0, nullptr, OccupyWeap, OverlapWeap},
    {STRUCT_EYE, "EYE", 91, 3, 1000, 2800, 7, 13, 0x10, 0x3F9, -1, 1, 10, 0, 200, 0, NONE, 160, 100,
     BIB | CAPT | SCALED, REP | BUILD | CREW, O_PLAIN, 0, nullptr, OccupyHq, OverlapHq},
    {STRUCT_MISS, "MISS", 154, 5, 400, 1000, 99, 0, 0, 0x3FF, -1, 1, 2, 0, 0, 0, NONE, 0, 2,
     BIB | SIMPLE | CAPT | SCALED, T1 | TRUE_NAME | REP | CREW, O_PLAIN | O_FLAMMABLE, 0, nullptr, OccupyFact, nullptr},
};

// Row_Of finds a wall by its distance from STRUCT_SBAG, so these rows must stay in id order
// without gaps. The same holds for Structures, which is indexed by the id itself.
constexpr R Walls[] = {
    {STRUCT_SBAG, "SBAG", 166, 0, 2, 50, 2, 5, 0, 0x3FB, -1, 2, 0, 0, 0, 0, NONE, 0, 0,
     WALL | B4, TRUE_NAME | BUILD, O_BASE | O_INSIGNIFICANT, 0, nullptr, OccupyOne, nullptr},
    {STRUCT_CYCL, "CYCL", 167, 0, 2, 75, 5, 9, 0, 0x3FB, -1, 2, 0, 0, 0, 0, NONE, 0, 0,
     WALL | B4, TRUE_NAME | BUILD, O_BASE | O_INSIGNIFICANT, 0, nullptr, OccupyOne, nullptr},
    {STRUCT_BRIK, "BRIK", 168, 0, 2, 100, 7, 13, 0, 0x3FB, -1, 2, 0, 0, 0, 0, NONE, 0, 0,
     WALL | B4, TRUE_NAME | BUILD, O_BASE | O_INSIGNIFICANT, 0, nullptr, OccupyOne, nullptr},
    {STRUCT_BARB, "BARB", 169, 0, 2, 25, 98, 98, 0, 0x3FF, -1, 2, 0, 0, 0, 0, NONE, 0, 0,
     WALL | B4, TRUE_NAME | BUILD, O_BASE | O_INSIGNIFICANT, 0, nullptr, OccupyOne, nullptr},
    {STRUCT_WOOD, "WOOD", 170, 0, 2, 25, 99, 98, 0, 0x3FD, -1, 2, 0, 0, 0, 0, NONE, 0, 0,
     WALL | B4, TRUE_NAME | BUILD, O_BASE | O_INSIGNIFICANT, 0, nullptr, OccupyOne, nullptr},
};
// clang-format on

constexpr const char* CivilianNames[37] = {"V01", "V02", "V03", "V04", "V05", "V06", "V07", "V08", "V09", "V10",
                                           "V11", "V12", "V13", "V14", "V15", "V16", "V17", "V18", "V19", "V20",
                                           "V21", "V22", "V23", "V24", "V25", "V26", "V27", "V28", "V29", "V30",
                                           "V31", "V32", "V33", "V34", "V35", "V36", "V37"};

// Civilian building n (1..37) follows a few rules by number.
// clang-format off
constexpr R Civilian(int n)
{
    // Starts from the common case, a single blocked cell with size code 0, and the code below
    // changes only what differs. The id counts up from STRUCT_V01, so n = 1 gives STRUCT_V01
    // itself.
    R row = {int8_t(STRUCT_V01 + n - 1), CivilianNames[n - 1], 0, 0, 400, 0, 99, 0, 0, 0x3FD, -1, 1, 2, 0, 0, 0,
             NONE, 0, 2, SCALED, TRUE_NAME | CREW, O_PLAIN | O_FLAMMABLE, 0, nullptr, OccupyOne, nullptr};
    if (n <= 18) {
        // Text numbers run on from 118, so n = 1 gives 118 and n = 18 gives 135.
        row.Text = 118 + n - 1;
        row.Sight = 1;
        row.Owners = 0x3FC;
        row.TypeFlags |= O_STATIONARY | O_INSIGNIFICANT;
    } else if (n == 19) {
        // Number 19 has a text outside both runs, which is why the next run begins at 136 for n =
        // 20 and ends at 153 for n = 37.
        row.Text = 164;
    } else {
        row.Text = 136 + n - 20;
    }
    // This flag makes Load_Theater_Images fetch the image under the theater's suffix. Number 19
    // lacks it and keeps the plain .SHP image from Load_Once.
    if (n != 19) row.TechnoFlags |= T3;
    if (n <= 18 || n >= 24) row.BuildingFlags |= SIMPLE;
    if (n == 37) row.Strength = 600;
    // Size, Occupy and Overlap have to change together, because Size sets the width and height
    // while the lists name cells inside that area. Numbers without a case keep the single cell.
    switch (n) {
    case 1: case 2: case 4: case 20: case 24:
        row.Size = 3;
        row.Occupy = OccupyLowPair;
        row.Overlap = OverlapTopPair;
        break;
    case 3: case 25:
        row.Size = 3;
        row.Occupy = OccupyV03;
        row.Overlap = OverlapV03;
        break;
    case 21:
        row.Size = 3;
        row.Occupy = OccupyV21;
        row.Overlap = OverlapV21;
        break;
    case 5: case 6: case 7: case 22: case 26: case 30: case 31: case 32: case 33:
        row.Size = 1;
        row.Occupy = OccupyWide;
        break;
    case 37:
        // Size code 7 is four cells by two. The leftmost column, cells 0 and 64, is covered by the
        // image but not blocked.
        row.Size = 7;
        row.Occupy = OccupyV37;
        row.Overlap = OverlapV37;
        break;
    default:
        break;
    }
    return row;
}
// clang-format on

constexpr R Row_Of(int id)
{
    // The three id ranges are consecutive: structures up to STRUCT_MISS, then the civilian
    // buildings, then the walls from STRUCT_SBAG. Ids are not range checked here, so the caller
    // must pass one that exists. Civilian numbers start at 1, hence the added one.
    if (id <= STRUCT_MISS) return Structures[id];
    if (id >= STRUCT_SBAG) return Walls[id - STRUCT_SBAG];
    return Civilian(id - STRUCT_V01 + 1);
}

// The order the records are made in.
constexpr int8_t MakeOrder[BUILDING_TYPE_COUNT] = {
    STRUCT_TMPL, STRUCT_EYE,  STRUCT_WEAP, STRUCT_GTWR, STRUCT_ATWR, STRUCT_OBLI, STRUCT_GUN,  STRUCT_FACT, STRUCT_PROC,
    STRUCT_SILO, STRUCT_HPAD, STRUCT_HQ,   STRUCT_SAM,  STRUCT_AFLD, STRUCT_NUKE, STRUCT_NUK2, STRUCT_HOSP, STRUCT_BIO,
    STRUCT_PYLE, STRUCT_HAND, STRUCT_ARCO, STRUCT_FIX,  23,          24,          25,          26,          27,
    28,          29,          30,          31,          32,          33,          34,          35,          36,
    37,          38,          39,          40,          41,          42,          43,          44,          45,
    46,          47,          48,          49,          50,          51,          52,          53,          54,
    55,          56,          57,          58,          59,          STRUCT_MISS, STRUCT_SBAG, STRUCT_CYCL, STRUCT_BRIK,
    STRUCT_BARB, STRUCT_WOOD,
};

// Expands a pack of positions into an array with one constructed record for each. The array is
// filled from a braced list because its elements are built in place from their rows, left to
// right, which makes MakeOrder the construction order.
template <size_t... I>
struct Table {
    BuildingType Records[sizeof...(I)] = {BuildingType(Row_Of(MakeOrder[I]))...};
};

// The positions must run from 0 to one less than BUILDING_TYPE_COUNT. Leaving one out would leave
// that type without a record and its entry in Pointers null.
Table<0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30,
      31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58,
      59, 60, 61, 62, 63, 64>
    Types;
// Maps an id to its record, since the records themselves lie in MakeOrder. It is zeroed before any
// constructor runs, so the entries written while Types is being built survive even though the
// table is defined after it.
BuildingType* Pointers[BUILDING_TYPE_COUNT];

// One animation range: the frames from Start on, Count of them, at Rate. Load_Once copies it into
// the type's Anims at index State.
struct AnimRecord {
    int8_t Type;
    uint8_t State;
    int32_t Start;
    int32_t Count;
    int32_t Rate;
};
// Several states of one type share one shape file by taking consecutive frames. STRUCT_PROC uses 0
// to 5 for state 1, 6 to 11 for state 3, 12 to 18 for state 2, 19 to 23 for state 4 and 24 to 29
// for state 5. The order of the rows does not matter unless a type and state are repeated, when
// the later row wins.
constexpr AnimRecord AnimRecords[] = {
    {STRUCT_OBLI, 2, 0, 4, 15},   {STRUCT_NUK2, 1, 0, 4, 15}, {STRUCT_AFLD, 1, 0, 16, 3}, {STRUCT_PYLE, 2, 0, 10, 3},
    {STRUCT_PYLE, 1, 0, 10, 3},   {STRUCT_FACT, 2, 4, 20, 3}, {STRUCT_FACT, 1, 0, 4, 3},  {STRUCT_EYE, 1, 0, 16, 4},
    {STRUCT_SILO, 2, 0, 7, 4},    {STRUCT_SILO, 1, 0, 0, 0},  {STRUCT_HOSP, 1, 0, 4, 3},  {STRUCT_NUKE, 1, 0, 4, 15},
    {STRUCT_V19, 1, 0, 14, 4},    {STRUCT_HQ, 1, 0, 16, 4},   {STRUCT_PROC, 2, 12, 7, 4}, {STRUCT_PROC, 4, 19, 5, 4},
    {STRUCT_PROC, 5, 24, 6, 4},   {STRUCT_PROC, 1, 0, 6, 4},  {STRUCT_PROC, 3, 6, 6, 4},  {STRUCT_FIX, 2, 0, 7, 2},
    {STRUCT_FIX, 1, 0, 1, 0},     {STRUCT_TMPL, 1, 0, 1, 0},  {STRUCT_V20, 1, 0, 3, 3},   {STRUCT_V20 + 1, 1, 0, 3, 3},
    {STRUCT_V20 + 2, 1, 0, 3, 3}, {STRUCT_V23, 1, 0, 3, 3},   {STRUCT_WEAP, 2, 0, 1, 0},  {STRUCT_WEAP, 1, 0, 1, 0},
    {STRUCT_TMPL, 2, 0, 5, 1},
};

// Footprint sizes by size code: width, height, centre offset in leptons.
struct SizeRow {
    uint8_t Width;
    uint8_t Height;
    int16_t X;
    int16_t Y;
};
// A cell is 256 leptons wide, so 128 is the middle of one cell and 384 the middle of three. Two
// cells use 255 instead of 256, which keeps the centre inside the first cell rather than on the
// edge of the second.
constexpr SizeRow Sizes[9] = {
    {1, 1, 128, 128}, {2, 1, 255, 128}, {1, 2, 128, 255}, {2, 2, 255, 255}, {2, 3, 255, 384},
    {3, 2, 384, 255}, {3, 3, 384, 384}, {4, 2, 512, 255}, {5, 5, 640, 640},
};
// An unknown size code is treated as a single cell, so Width and Height are never zero and the
// lookup cannot leave the table.
constexpr const SizeRow& Size_Of(uint8_t size)
{
    return Sizes[size < 9 ? size : 0];
}

constexpr int SMUDGE_BIB1 = 12;
constexpr int SMUDGE_BIB2 = 13;
constexpr int SMUDGE_BIB3 = 14;
// The special rules read here.
constexpr uint32_t SPECIAL_SEPARATE_HELIPAD = 1u << 4;
constexpr uint32_t SPECIAL_TRUE_NAMES = 1u << 6;
constexpr uint32_t SPECIAL_NO_BIBS = 1u << 22;
constexpr int TEXT_CIVILIAN_BUILDING = 650;
constexpr int TEXT_TECH_CENTRE_SCENARIO_3 = 700;
// Replaces the table cost of 600 for STRUCT_GUN when Multiplayer_Compatible holds.
constexpr int COMPAT_GUN_PRICE = 250;
constexpr int AIRCRAFT_FREE_WITH_PAD = 4;
constexpr int UNIT_FREE_WITH_REFINERY = 10;

// Both settings must be non-zero. Price and Base_Price both ask this, so the gun's price and the
// repair price derived from it change together.
bool Multiplayer_Compatible()
{
    return GameType != 0 && Compatibility != 0;
}


}  // namespace

// Unpacks the row's type flags into the separate booleans the base class takes, and drops the
// leader and passenger flags whatever the row says. The second weapon is fixed to none.
BuildingType::BuildingType(const Row& row)
    : TechnoType((row.TypeFlags & NEEDS_LOGIC) != 0, (row.TypeFlags & IS_FLAMMABLE) != 0, false,
                 (row.TypeFlags & IS_STATIONARY) != 0, (row.TypeFlags & IS_SELECTABLE) != 0,
                 (row.TypeFlags & IS_LEGAL_TARGET) != 0, (row.TypeFlags & IS_INSIGNIFICANT) != 0,
                 (row.TypeFlags & IS_IMMUNE) != 0, row.Text, row.Name, row.Armor, row.Strength,
                 row.TechnoFlags & ~uint32_t(SELECTS_AS_LEADER | CARRIES_PASSENGERS), row.Sight, row.Cost, row.Level,
                 row.MultiLevel, row.Prerequisites, row.Points, 0, -1, row.Owners, row.Weapon, WEAPON_NONE),
      BuildingFlags(row.BuildingFlags),
      Produces(row.Produces),
      ExitOffset(row.ExitOffset),
      ExitList(row.Exits),
      TypeId(row.Id),
      InitialFacing(row.Facing),
      Storage(row.Storage),
      PowerOutput(row.Power),
      PowerDrain(row.Drain),
      Size(row.Size),
      OccupyList(row.Occupy),
      OverlapList(row.Overlap)
{
    // Applied after the base class has set its flags, so no row can make a building that lacks
    // logic or can be crushed.
    TypeFlags |= NEEDS_LOGIC;
    TypeFlags &= ~uint32_t(IS_CRUSHABLE);
    // Registers the record under its id; an id outside the table is left unregistered instead of
    // writing past its end.
    if (TypeId >= 0 && TypeId < BUILDING_TYPE_COUNT) Pointers[TypeId] = this;
}

void BuildingType::Init_Types()
{
    // Repeats the registration done by the constructors, so calling it again gives the same table.
    for (BuildingType& type : Types.Records) Pointers[type.TypeId] = &type;
}

BuildingType* BuildingType::Record(int id)
{
    // Ids outside the table give null, and callers use that: both loaders skip the type when they
    // get it.
    if (id < 0 || id >= BUILDING_TYPE_COUNT) return nullptr;
    return Pointers[id];
}

const BuildingType* BuildingType::Type_Record(int id)
{
    return Record(id);
}

int BuildingType::Find_By_Name(const char* name)
{
    // The comparison ignores case and the ids are tried upwards, so the lowest matching id is
    // returned. A null or unknown name gives -1.
    if (!name) return -1;
    for (int id = 0; id < BUILDING_TYPE_COUNT; ++id) {
        if (Pointers[id] && Compare_No_Case(name, Pointers[id]->IniName) == 0) return id;
    }
    return -1;
}

int BuildingType::Width() const
{
    return Size_Of(Size).Width;
}
int BuildingType::Height() const
{
    return Size_Of(Size).Height;
}
Coord BuildingType::Centre_Offset() const
{
    return Exit_At(Size_Of(Size).X, Size_Of(Size).Y);
}

int32_t BuildingType::Display_Name_Id() const
{
    // Checked first, because this one scenario overrides both the generic civilian name and the
    // type's own text.
    if (TypeId == STRUCT_MISS && GameType == 0 && ScenarioNumber == 3) return TEXT_TECH_CENTRE_SCENARIO_3;
    // Types flagged to show their true name are reported under the generic civilian text until the
    // special rule is on. Walls and the ids listed here keep their own names either way.
    if (Has_Flag(SHOWS_TRUE_NAME) && !(SpecialFlags & SPECIAL_TRUE_NAMES) && !Is_Wall() && TypeId != STRUCT_V23 &&
        TypeId != STRUCT_V30 && TypeId != STRUCT_MISS && TypeId != STRUCT_BIO) {
        return TEXT_CIVILIAN_BUILDING;
    }
    return FullName;
}

int BuildingType::Pip_Capacity() const
{
    // One pip per 100 units of storage, held to 0 to 10: STRUCT_PROC with 1000 gets 10, and
    // STRUCT_SILO with 1500 would get 15 but is also cut to 10.
    int pips = Storage / 100;
    return pips < 0 ? 0 : (pips > 10 ? 10 : pips);
}

void BuildingType::Pixel_Size(int& width, int& height) const
{
    width = Width() * PIXELS_PER_CELL;
    // Takes off a fifth, rounded down. With cells of 24 pixels, for example, two cells give 48 - 9
    // = 39.
    width -= width / 5;
    height = Height() * PIXELS_PER_CELL;
    height -= height / 5;
}

GameObject* BuildingType::Make_Instance(HouseTypeId house) const
{
    // A building needs an owner, so no house becomes the neutral one. The caller owns the new
    // object until it is placed on the map.
    if (house == HOUSE_NONE) house = HOUSE_NEUTRAL;
    return new Building(TypeId, house);
}

bool BuildingType::Spawn_At(CellIndex cell, HouseTypeId house) const
{
    if (cell < 0 || cell >= MAP_CELL_TOTAL) return false;
    GameObject* object = Make_Instance(house);
    if (!object) return false;
    // Success leaves the building on the map, and the caller gets only the result, not the object.
    if (object->Put_On_Map(Cell_Coord(cell), 0)) return true;
    // Not left in limbo for ever.
    delete object;
    return false;
}

int32_t BuildingType::Price() const
{
    // With separate helipads the aircraft is not part of the purchase, so its cost is taken off.
    // Otherwise the helipad goes through the general pricing with its full cost.
    if (TypeId == STRUCT_HPAD && (SpecialFlags & SPECIAL_SEPARATE_HELIPAD)) return Base_Price();
    if (TypeId == STRUCT_GUN && Multiplayer_Compatible()) return COMPAT_GUN_PRICE;
    return TechnoType::Price();
}

int32_t BuildingType::Base_Price() const
{
    // Returns before the table cost is read, so repairs of the gun are also reckoned from the
    // lower price.
    if (TypeId == STRUCT_GUN && Multiplayer_Compatible()) return COMPAT_GUN_PRICE;
    int32_t price = Cost;
    // The free aircraft and harvester are not the building's.
    if (TypeId == STRUCT_HPAD) {
        // If the aircraft type has no record nothing is deducted and the full cost stands; the
        // refinery below works the same way.
        if (const AircraftType* free = AircraftType::Type_Record(AIRCRAFT_FREE_WITH_PAD)) price -= free->Cost;
    }
    if (TypeId == STRUCT_PROC) {
        if (const UnitType* free = UnitType::Type_Record(UNIT_FREE_WITH_REFINERY)) price -= free->Cost;
    }
    return price;
}

int32_t BuildingType::Repair_Price() const
{
    // Works in whole numbers, so each division rounds down. STRUCT_WEAP costs 2000 with strength
    // 400: 10000 / 400 = 25, halved to 12. Zero strength gives 1 instead of dividing by zero.
    int32_t per_point = MaxStrength ? Base_Price() * 5 / int32_t(MaxStrength) / 2 : 1;
    if (per_point < 1) per_point = 1;
    // Scales by 102/256, about two fifths, and the added 128 rounds to the nearest whole number.
    // For 12 that is 1352 / 256 = 5. A result of 0 is raised to 1, so a repair step is not free.
    int32_t price = (per_point * 102 + 128) / 256;
    return price < 1 ? 1 : price;
}

int BuildingType::Bib_Type() const
{
    // A result of -1 means no bib, either because the type has none or because the special rule
    // removes them all. Bib_Offset and Footprint both rely on that value.
    if (!Has_Building_Flag(HAS_BIB) || (SpecialFlags & SPECIAL_NO_BIBS)) return -1;
    // The bib is chosen by width alone, so it spans the building exactly. Widths other than 2, 3
    // and 4 have none.
    switch (Width()) {
        case 2:
            return SMUDGE_BIB3;
        case 3:
            return SMUDGE_BIB2;
        case 4:
            return SMUDGE_BIB1;
        default:
            return -1;
    }
}

int BuildingType::Bib_Offset() const
{
    // The bib begins on the building's bottom row, so one of its two rows lies under the building
    // and the other sticks out below. A building three cells high gives an offset of two rows.
    return Bib_Type() < 0 ? -1 : (Height() - 1) * MAP_CELL_W;
}

const CellIndex* BuildingType::Footprint(bool placement) const
{
    // Without placement the result is the type's own list. With it, the result may point into
    // Combined, which a later placement call on this type overwrites, so it must be read before
    // asking again and never freed.
    if (!placement) return OccupyList;
    int bib = Bib_Type();
    int offset = Bib_Offset();
    // Without bibs the barracks and the refinery still keep their aprons clear.
    if (bib < 0 && (SpecialFlags & SPECIAL_NO_BIBS)) {
        // The offsets are smaller than the usual bib's, so the reserved rows stay within the
        // building's own height: rows 0 and 1 for the two-row barracks, rows 1 and 2 for the
        // three-row refinery.
        if (TypeId == STRUCT_PYLE) {
            bib = SMUDGE_BIB3;
            offset = 0;
        } else if (TypeId == STRUCT_PROC) {
            bib = SMUDGE_BIB2;
            offset = MAP_CELL_W;
        }
    }
    if (bib < 0) return OccupyList;

    int n = 0;
    // One entry is held back so that the end marker written after the lists has room.
    const int capacity = int(sizeof Combined / sizeof Combined[0]) - 1;
    const SmudgeType* smudge = SmudgeType::Type_Record(bib);
    if (smudge) {
        // The smudge's offsets start from its own top-left cell, and adding the bib offset makes
        // them relative to the building.
        for (const CellIndex* list = smudge->Footprint(false); *list != CELL_LIST_END && n < capacity; ++list) {
            Combined[n++] = CellIndex(*list + offset);
        }
    } else {
        // The bib smudges are two rows of their own width.
        int width = bib == SMUDGE_BIB1 ? 4 : (bib == SMUDGE_BIB2 ? 3 : 2);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < width; ++x) Combined[n++] = CellIndex(offset + y * MAP_CELL_W + x);
        }
    }
    // Cells in both lists appear twice, which does no harm to a test of each cell. For STRUCT_NUKE
    // with a plain two-row bib the result is 64, 65, 128, 129, 0, 64, 65.
    for (const CellIndex* list = OccupyList; *list != CELL_LIST_END && n < capacity; ++list) Combined[n++] = *list;
    Combined[n] = CELL_LIST_END;
    return Combined;
}

const CellIndex* BuildingType::Overlap_Cells() const
{
    // A null list in the row means that the type has no overlap of its own, and the base class
    // answers instead.
    return OverlapList ? OverlapList : ObjectType::Overlap_Cells();
}

bool BuildingType::Placement_Allowed(CellIndex cell) const
{
    if (cell < 0 || cell >= MAP_CELL_TOTAL) return false;
    // Bib cells count too, so a building can be refused for something standing just below it.
    for (const CellIndex* list = Footprint(true); *list != CELL_LIST_END; ++list) {
        int at = cell + *list;
        // The map test must come first, because an offset can lead off the map and Cell may only
        // be asked for a cell on it. One bad cell is enough to refuse.
        if (!MapScreen.In_Map(at) || !MapScreen.Cell(at).Is_Clear_To_Build()) return false;
    }
    return true;
}

Building* BuildingType::Builder_For(bool in_theory, bool legal, HouseTypeId house) const
{
    // Searches from the newest index down and returns the first building that passes every test,
    // so with several suitable ones the highest index wins. Null means that the house has none.
    for (int i = Buildings.Count() - 1; i >= 0; --i) {
        Building* building = Buildings[i];
        if (!building || building->In_Limbo() || building->Owner() != house) continue;
        const BuildingType& type = static_cast<const BuildingType&>(building->Type_Of());
        // A construction building that is being taken down no longer counts as a producer.
        if (type.Produces != ClassKind::StructureType || building->Mission == MISSION_DECONSTRUCTION) continue;
        HouseTypeId act_like = Building_Act_Like(building, house);
        // The range check keeps the shift within the sixteen owner bits. With an owner mask of
        // 0x3F9, house 0 passes and house 1 does not; 0x3FA is the reverse.
        if (act_like < 0 || act_like >= 16 || !(OwnerMask & (1u << act_like))) continue;
        // The house's own build rules are consulted only on request, so a caller can ask about the
        // building alone.
        if (legal && !building->House->Can_Build(this, act_like)) continue;
        // Radio contact counts as being busy. A question in theory ignores it, since it asks
        // whether a builder exists and not whether one is free now.
        if (!in_theory && building->In_Radio_Contact()) continue;
        return building;
    }
    return nullptr;
}

int32_t BuildingType::Build_Up_Rate(int frames)
{
    // Shares 75 among the frames so that build-ups of different lengths take about the same time:
    // 15 frames give a rate of 5 and 25 give 3. Without frames it returns 1 and avoids dividing by
    // zero.
    return frames > 0 ? 75 / frames : 1;
}

namespace {
// The theater whose images are in place, or -1 for none; it lets Load_Theater_Images skip a
// repeated load.
int LoadedTheater = -1;
}  // namespace

void BuildingType::Load_Once()
{
    // The icons read here are the generic ones: a theater's come again.
    LoadedTheater = -1;
    char name[32];
    for (int id = 0; id < BUILDING_TYPE_COUNT; ++id) {
        BuildingType* type = Record(id);
        if (!type) continue;
        // Only types that can be built get a sidebar icon here; the others keep whatever
        // IconShapes already holds.
        if (type->Has_Flag(BUILDABLE)) {
            std::snprintf(name, sizeof name, Is_High_Resolution() ? "%sICNH.SHP" : "%sICON.SHP", type->IniName);
            type->IconShapes = Fetch_Type_File(name);
        }
        std::snprintf(name, sizeof name, "%sMAKE.SHP", type->IniName);
        int32_t size = 0;
        type->BuildUpShape = Fetch_Type_File(name, &size);
        // Loading again without the shape forgets what an earlier one set.
        type->Anims[BSTATE_CONSTRUCTION] = {0, 1, 0};
        if (type->BuildUpShape) {
            // The frame count comes from the shape and its file size, so a build-up of another
            // length needs no change in the code.
            int frames = Shape_Frame_Count(type->BuildUpShape, size);
            type->Anims[BSTATE_CONSTRUCTION] = {0, frames, Build_Up_Rate(frames)};
        }
        std::snprintf(name, sizeof name, "%s.SHP", type->IniName);
        type->ImageData = Fetch_Type_File(name);
    }
    FactoryDoorShape = Fetch_Type_File("WEAP2.SHP");
    // Runs after the loop over the types, so a range given here replaces one set there for the
    // same type and state.
    for (const AnimRecord& anim : AnimRecords) {
        if (BuildingType* type = Record(anim.Type)) type->Anims[anim.State] = {anim.Start, anim.Count, anim.Rate};
    }
}

void BuildingType::Load_Theater_Images(int theater)
{
    const char* suffix = Theater_Suffix(theater);
    // An unknown theater or the one already in place changes nothing. Load_Once resets the stored
    // theater, so the next call after it does the work again.
    if (!suffix || theater == LoadedTheater) return;
    LoadedTheater = theater;
    char name[32];
    for (int id = 0; id < BUILDING_TYPE_COUNT; ++id) {
        BuildingType* type = Record(id);
        if (!type) continue;
        // Replaces the plain image set by Load_Once for the types whose look depends on the
        // theater.
        if (type->Has_Flag(TYPE_FLAG_3)) {
            std::snprintf(name, sizeof name, "%s.%s", type->IniName, suffix);
            type->ImageData = Fetch_Type_File(name);
        }
        if (Is_High_Resolution()) {
            // At most four letters of the name are used, which with ICNH keeps the file name to
            // eight characters before the dot.
            std::snprintf(name, sizeof name, "%.4sICNH.%s", type->IniName, suffix);
            type->IconShapes = Fetch_Type_File(name);
        }
    }
}
