/*
 * Pins the building type table to values written out by hand, then exercises the rules that read
 * it. The plain table tests fetch a type by id or name and compare its fields, flag bits and cell
 * lists with the tables here. The price, name and bib tests steer shared globals such as
 * SpecialFlags and GameType, which their fixture zeroes before and after. The placement, builder
 * and spawning tests need a world with houses and live objects, supplied by the techno fixture.
 * The art test writes a small archive and must have it cached before the types load their shapes
 * from it.
 */
#include "code/world/buildingtype.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "library/mix.h"
#include "library/video/drawbuff.h"
#include "code/shell/pending.h"
#include "tests/code/world/techno_fixture.h"
#include "tests/support/tempdir.h"
#include "tools/mix_writer.h"

namespace {

// The id must have a record, since the result is dereferenced right after the check. A failed
// check prints the id.
const BuildingType& Type(int id)
{
    const BuildingType* type = BuildingType::Type_Record(id);
    EXPECT_NE(type, nullptr) << id;
    return *type;
}

// Find_By_Name gives -1 for an unknown name, so a misspelt name in a test shows up as a failure
// with id -1 in Type.
const BuildingType& Named(const char* name)
{
    return Type(BuildingType::Find_By_Name(name));
}

// Copies the cells up to the CELL_LIST_END marker, keeping order and duplicates, so the
// comparisons are sensitive to both. A null list comes back empty and compares equal to a list
// holding just the end marker.
std::vector<int> List(const CellIndex* list)
{
    std::vector<int> cells;
    if (!list) return cells;
    for (; *list != CELL_LIST_END; ++list) cells.push_back(*list);
    return cells;
}

// The structures and walls as the table gives them.
struct Expected {
    const char* Name;
    // The rows fill these fields by position, so the order here must match the columns below.
    // Check_Row shows which type field each is compared with: Text with FullName, Multi with
    // MultiBuildLevel, Level with BuildLevel.
    int Text, Size, Strength, Cost, Multi, Level;
    uint32_t Prereq;
    int Owners, Weapon, Armor, Sight, Power, Drain, Storage, Produces, Facing, Points;
};
// Row order is id order: 23 structures from id 0 to STRUCT_MISS, then the five walls. The civilian
// buildings sit between the two groups in the ids and have a test of their own, so a wall's row is
// not its id.
const Expected Rows[] = {
    {"WEAP", 171, 6, 400, 2000, 2, 5, 0x80, 0x3F9, -1, 2, 3, 0, 30, 0, 4, 0, 86},
    {"GTWR", 111, 0, 400, 500, 2, 7, 0x8000, 0x3F9, 1, 1, 3, 0, 10, 0, 0, 0, 25},
    {"ATWR", 172, 2, 600, 1000, 4, 13, 0x10, 0x3F9, 18, 2, 4, 0, 20, 0, 0, 0, 30},
    {"OBLI", 173, 2, 400, 1500, 4, 11, 0x10, 0x3FA, 20, 2, 5, 0, 150, 0, 0, 0, 35},
    {"HQ", 112, 3, 1000, 1000, 2, 3, 0x80, 0x3FB, -1, 1, 10, 0, 40, 0, 0, 160, 20},
    {"GUN", 155, 0, 400, 600, 2, 8, 0x8000, 0x3FA, 12, 3, 5, 0, 20, 0, 0, 208, 26},
    {"FACT", 116, 5, 800, 5000, 99, 1, 0, 0x3FB, -1, 1, 3, 30, 15, 0, 8, 0, 70},
    {"PROC", 117, 6, 900, 2000, 1, 2, 0x1000, 0x3FB, -1, 1, 4, 0, 40, 1000, 0, 0, 55},
    {"SILO", 115, 1, 300, 150, 1, 2, 0x80, 0x3FB, -1, 1, 2, 0, 10, 1500, 0, 0, 16},
    {"HPAD", 113, 3, 800, 1500, 6, 10, 0x8000, 0x3FB, -1, 1, 3, 0, 10, 0, 6, 0, 65},
    {"SAM", 90, 1, 400, 750, 6, 5, 0x8000, 0x3FA, 21, 3, 3, 0, 20, 0, 0, 0, 40},
    {"AFLD", 114, 7, 1000, 2000, 2, 5, 0x80, 0x3FA, -1, 3, 5, 0, 30, 0, 4, 0, 86},
    {"NUKE", 159, 3, 400, 300, 0, 1, 0, 0x3FB, -1, 1, 2, 100, 0, 0, 0, 0, 50},
    {"NUK2", 160, 3, 600, 700, 5, 13, 0x1000, 0x3FB, -1, 1, 2, 200, 0, 0, 0, 0, 75},
    {"HOSP", 161, 3, 400, 500, 99, 99, 0x8000, 0x3FB, -1, 1, 2, 0, 20, 100, 0, 0, 20},
    {"PYLE", 162, 3, 800, 300, 0, 1, 0x1000, 0x3F9, -1, 1, 3, 0, 20, 0, 2, 0, 60},
    {"ARCO", 165, 1, 200, 0, 99, 0, 0x1000, 0x3FC, -1, 1, 2, 0, 0, 0, 0, 0, 1},
    {"FIX", 177, 6, 800, 1200, 5, 8, 0x1000, 0x3FB, -1, 1, 3, 0, 30, 0, 0, 0, 46},
    {"BIO", 174, 3, 600, 500, 99, 99, 0x4000, 0x3FA, -1, 1, 2, 0, 40, 100, 0, 0, 1},
    {"HAND", 175, 4, 800, 300, 0, 2, 0x1000, 0x3FA, -1, 1, 3, 0, 20, 0, 2, 0, 61},
    {"TMPL", 176, 6, 2000, 3000, 7, 13, 0x10, 0x3FA, -1, 2, 4, 0, 150, 0, 0, 0, 20},
    {"EYE", 91, 3, 1000, 2800, 7, 13, 0x10, 0x3F9, -1, 1, 10, 0, 200, 0, 0, 160, 100},
    {"MISS", 154, 5, 400, 1000, 99, 0, 0, 0x3FF, -1, 1, 2, 0, 0, 0, 0, 0, 2},
    {"SBAG", 166, 0, 2, 50, 2, 5, 0, 0x3FB, -1, 2, 0, 0, 0, 0, 0, 0, 0},
    {"CYCL", 167, 0, 2, 75, 5, 9, 0, 0x3FB, -1, 2, 0, 0, 0, 0, 0, 0, 0},
    {"BRIK", 168, 0, 2, 100, 7, 13, 0, 0x3FB, -1, 2, 0, 0, 0, 0, 0, 0, 0},
    {"BARB", 169, 0, 2, 25, 98, 98, 0, 0x3FF, -1, 2, 0, 0, 0, 0, 0, 0, 0},
    {"WOOD", 170, 0, 2, 25, 99, 98, 0, 0x3FD, -1, 2, 0, 0, 0, 0, 0, 0, 0},
};

// Compares one type with its row. The second weapon, ammunition and speed have no column because
// they are expected to be the same for every row.
void Check_Row(const BuildingType& type, const Expected& row)
{
    // Adds the name to failures inside this call, since the loops run the same checks for many
    // types.
    SCOPED_TRACE(row.Name);
    EXPECT_STREQ(type.IniName, row.Name);
    EXPECT_EQ(type.FullName, row.Text);
    EXPECT_EQ(type.Size, row.Size);
    EXPECT_EQ(type.MaxStrength, row.Strength);
    EXPECT_EQ(type.Cost, row.Cost);
    EXPECT_EQ(type.MultiBuildLevel, row.Multi);
    EXPECT_EQ(type.BuildLevel, row.Level);
    EXPECT_EQ(type.Prerequisites, row.Prereq);
    EXPECT_EQ(type.OwnerMask, row.Owners);
    EXPECT_EQ(type.PrimaryWeapon, row.Weapon);
    EXPECT_EQ(type.SecondaryWeapon, WEAPON_NONE);
    EXPECT_EQ(type.Armor, row.Armor);
    EXPECT_EQ(type.SightRange, row.Sight);
    EXPECT_EQ(type.PowerOutput, row.Power);
    EXPECT_EQ(type.PowerDrain, row.Drain);
    EXPECT_EQ(type.Storage, row.Storage);
    EXPECT_EQ(int(type.Produces), row.Produces);
    EXPECT_EQ(type.InitialFacing, row.Facing);
    EXPECT_EQ(type.Points, row.Points);
    EXPECT_EQ(type.MaxAmmo, -1);
    EXPECT_EQ(type.MaxSpeed, 0);
}

// Pads to two digits, so 1 gives V01 and 37 gives V37, the spelling used in the table.
std::string Civilian_Name(int n)
{
    char name[8];
    std::snprintf(name, sizeof name, "V%02d", n);
    return name;
}

// Names from the table's lists: "V01-V18" stands for the range.
std::set<std::string> Names(std::initializer_list<const char*> list)
{
    std::set<std::string> names;
    for (const char* entry : list) {
        std::string text = entry;
        // A range is told from a plain name by its seven characters and the dash at index 3. In
        // "V01-V18" the two numbers are read from positions 1 and 5, and both ends are included.
        if (text.size() == 7 && text[3] == '-') {
            for (int n = std::stoi(text.substr(1, 2)); n <= std::stoi(text.substr(5, 2)); ++n)
                names.insert(Civilian_Name(n));
        } else {
            names.insert(text);
        }
    }
    return names;
}

const std::set<std::string> Walls = Names({"SBAG", "CYCL", "BRIK", "BARB", "WOOD"});

// The first set is taken by value, so the caller's set stays unchanged and calls can be nested.
std::set<std::string> Plus(std::set<std::string> a, const std::set<std::string>& b)
{
    a.insert(b.begin(), b.end());
    return a;
}

// Each type has the bit when and only when the list names it.
void Check_Bit(const char* what, const std::set<std::string>& holders, bool (*has)(const BuildingType&))
{
    for (int id = 0; id < BUILDING_TYPE_COUNT; ++id) {
        const BuildingType& type = Type(id);
        EXPECT_EQ(has(type), holders.count(type.IniName) > 0) << what << " " << type.IniName;
    }
}

// The complement over the whole table, for bits that most types have. With an empty set it gives
// every type.
std::set<std::string> All_But(const std::set<std::string>& out)
{
    std::set<std::string> names;
    for (int id = 0; id < BUILDING_TYPE_COUNT; ++id) {
        if (!out.count(Type(id).IniName)) names.insert(Type(id).IniName);
    }
    return names;
}

TEST(BuildingTypeTable, TheStructuresAndWallsAsTabled)
{
    // Stops the test on a wrong row count, since the loops below index Rows directly.
    ASSERT_EQ(std::size(Rows), 28u);
    for (int id = 0; id <= STRUCT_MISS; ++id) Check_Row(Type(id), Rows[id]);
    // Walls start at row 23, so STRUCT_SBAG reads row 23 and STRUCT_WOOD, four ids later, reads
    // row 27.
    for (int id = STRUCT_SBAG; id <= STRUCT_WOOD; ++id) Check_Row(Type(id), Rows[id - STRUCT_SBAG + 23]);
    for (int id = 0; id < BUILDING_TYPE_COUNT; ++id) {
        EXPECT_EQ(Type(id).TypeId, id);
        // The name must lead back to the same id. Two types sharing a name would fail here, as the
        // lookup can return just one of them.
        EXPECT_EQ(BuildingType::Find_By_Name(Type(id).IniName), id);
        EXPECT_EQ(Type(id).Kind_Of(), ClassKind::StructureType);
    }
}

TEST(BuildingTypeTable, TheCivilianBuildings)
{
    // These sets use the same size codes as the Size column above. Civilians in neither set are
    // expected to have size 0, apart from V37 with 7.
    const std::set<std::string> size3 = Names({"V01-V04", "V20", "V21", "V24", "V25"});
    const std::set<std::string> size1 = Names({"V05-V07", "V22", "V26", "V30-V33"});
    for (int n = 1; n <= 37; ++n) {
        const std::string name = Civilian_Name(n);
        SCOPED_TRACE(name);
        // Relies on the civilian ids being consecutive from STRUCT_V01: n = 37 lands on
        // STRUCT_V37.
        const BuildingType& type = Type(STRUCT_V01 + n - 1);
        EXPECT_EQ(type.IniName, name);
        EXPECT_EQ(type.MultiBuildLevel, 99);
        EXPECT_EQ(type.BuildLevel, 0);
        EXPECT_EQ(type.Prerequisites, 0u);
        EXPECT_EQ(type.Cost, 0);
        EXPECT_EQ(type.PrimaryWeapon, WEAPON_NONE);
        EXPECT_EQ(type.Armor, 1);
        EXPECT_EQ(type.MaxStrength, n == 37 ? 600 : 400);
        // One sum covers three fields: civilians neither make nor use power and store nothing.
        EXPECT_EQ(type.PowerOutput + type.PowerDrain + type.Storage, 0);
        EXPECT_EQ(type.Points, 2);
        // The text numbers run 118 to 135 for V01 to V18 and 136 to 153 for V20 to V37. V19 stands
        // outside both runs with 164.
        EXPECT_EQ(type.FullName, n <= 18 ? 117 + n : (n == 19 ? 164 : 136 + n - 20));
        EXPECT_EQ(type.SightRange, n <= 18 ? 1 : 2);
        EXPECT_EQ(type.OwnerMask, n <= 18 ? 0x3FC : 0x3FD);
        EXPECT_EQ(type.Size, size3.count(name) ? 3 : size1.count(name) ? 1 : n == 37 ? 7 : 0);
    }
}

// Each list names the full set of holders of one flag, so adding a type or moving a bit means
// changing the list here too. The building, techno and object flags are separate groups, checked
// in that order.
TEST(BuildingTypeTable, TheFlagsOfEveryRow)
{
    const std::set<std::string> civilians = Names({"V01-V37"});
    const std::set<std::string> v1_18 = Names({"V01-V18"});
    Check_Bit("bib",
              Names({"WEAP", "HQ", "FACT", "PROC", "SILO", "HPAD", "AFLD", "NUKE", "NUK2", "HOSP", "PYLE", "FIX", "BIO",
                     "HAND", "TMPL", "EYE", "MISS"}),
              [](const BuildingType& t) { return t.Has_Building_Flag(BuildingType::HAS_BIB); });
    Check_Bit("wall", Walls, [](const BuildingType& t) { return t.Is_Wall(); });
    // ARCO carries this bit but is not a wall, so Is_Wall cannot be replaced by a test of this
    // bit.
    Check_Bit("bit 4", Plus(Walls, Names({"ARCO"})),
              [](const BuildingType& t) { return t.Has_Building_Flag(BuildingType::WALL_KIND); });
    // HPAD has a nonzero Produces value of 6 yet is not in this list, so the bit cannot be derived
    // from that field.
    Check_Bit("factory", Names({"WEAP", "FACT", "AFLD", "PYLE", "HAND"}),
              [](const BuildingType& t) { return t.Has_Building_Flag(BuildingType::IS_FACTORY); });
    Check_Bit("simple damage",
              Names({"GTWR", "ATWR", "SILO", "NUKE", "NUK2", "ARCO", "HAND", "TMPL", "MISS", "V01-V18", "V24-V37"}),
              [](const BuildingType& t) { return t.Has_Building_Flag(BuildingType::SIMPLE_DAMAGE); });
    // The holders of a bib without BIO and TMPL.
    Check_Bit("capturable",
              Names({"WEAP", "HQ", "FACT", "PROC", "SILO", "HPAD", "AFLD", "NUKE", "NUK2", "HOSP", "PYLE", "FIX",
                     "HAND", "EYE", "MISS"}),
              [](const BuildingType& t) { return t.Has_Building_Flag(BuildingType::CAPTURABLE); });
    Check_Bit("scaled rate",
              Plus(civilians,
                   Names({"HQ", "AFLD", "NUKE", "NUK2", "HOSP", "PYLE", "ARCO", "FIX", "BIO", "HAND", "EYE", "MISS"})),
              [](const BuildingType& t) { return t.Has_Building_Flag(BuildingType::SCALED_RATE); });

    Check_Bit("techno bit 1", Names({"GTWR", "ATWR", "OBLI", "HQ", "GUN", "MISS"}),
              [](const BuildingType& t) { return t.Has_Flag(TechnoType::TYPE_FLAG_1); });
    Check_Bit("true name", Plus(Plus(civilians, Walls), Names({"ARCO", "BIO", "MISS"})),
              [](const BuildingType& t) { return t.Has_Flag(TechnoType::SHOWS_TRUE_NAME); });
    // V19 is the one civilian left out. The art test below shows what the bit's holders go
    // through: V01 has its image and icon read per theater.
    Check_Bit("theater image", Names({"V01-V18", "V20-V37"}),
              [](const BuildingType& t) { return t.Has_Flag(TechnoType::TYPE_FLAG_3); });
    Check_Bit("turret", Names({"GUN", "SAM"}),
              [](const BuildingType& t) { return t.Has_Flag(TechnoType::HAS_TURRET); });
    Check_Bit("fires twice", Names({"ATWR", "SAM"}),
              [](const BuildingType& t) { return t.Has_Flag(TechnoType::FIRES_TWICE); });
    Check_Bit("repairable", All_But(Plus(Plus(civilians, Walls), Names({"ARCO"}))),
              [](const BuildingType& t) { return t.Has_Flag(TechnoType::REPAIRABLE); });
    // Walls are buildable although they are not repairable. FACT is missing here, which is why the
    // art test expects no icon for it.
    Check_Bit("buildable", All_But(Plus(civilians, Names({"FACT", "MISS", "ARCO"}))),
              [](const BuildingType& t) { return t.Has_Flag(TechnoType::BUILDABLE); });
    Check_Bit("crew escapes", All_But(Plus(Walls, Names({"SILO", "HPAD", "SAM"}))),
              [](const BuildingType& t) { return t.Has_Flag(TechnoType::CREW_ESCAPES); });
    Check_Bit("leader or passengers", {}, [](const BuildingType& t) {
        return t.Has_Flag(TechnoType::SELECTS_AS_LEADER | TechnoType::CARRIES_PASSENGERS);
    });

    Check_Bit("crushable", {}, [](const BuildingType& t) { return t.Is_Crushable(); });
    Check_Bit("type bit 1", v1_18,
              [](const BuildingType& t) { return (t.TypeFlags & ObjectType::IS_STATIONARY) != 0; });
    Check_Bit("selectable", All_But(Walls), [](const BuildingType& t) { return t.Is_Selectable(); });
    Check_Bit("type bit 3", All_But({}),
              [](const BuildingType& t) { return (t.TypeFlags & ObjectType::IS_LEGAL_TARGET) != 0; });
    // V01 to V18 share this bit with the walls; the later civilians do not have it.
    Check_Bit("type bit 4", Plus(v1_18, Walls),
              [](const BuildingType& t) { return (t.TypeFlags & ObjectType::IS_INSIGNIFICANT) != 0; });
    Check_Bit("immune", {}, [](const BuildingType& t) { return t.Is_Immune(); });
    Check_Bit("flammable", Plus(civilians, Names({"ARCO", "MISS"})),
              [](const BuildingType& t) { return t.Is_Flammable(); });
    Check_Bit("logic", All_But({}), [](const BuildingType& t) { return t.Needs_Logic(); });
}

TEST(BuildingTypeTable, CellListsAndExits)
{
    // Types with the same pair of lists share one entry, so a type that changes shape has to move
    // to another entry.
    struct Lists {
        std::vector<const char*> Types;
        std::vector<int> Occupy, Overlap;
    };
    // Cells are offsets from the building's top left cell on a map 64 cells wide: 1 is one to the
    // right, 64 one row down, -64 one row up. PROC thus occupies the middle of its top row and all
    // three cells of the next, and overlaps the two upper corners and the bottom row.
    const std::vector<Lists> table = {
        {{"WEAP", "TMPL"}, {64, 65, 66, 128, 129, 130}, {0, 1, 2}},
        {{"FACT", "MISS"}, {0, 1, 2, 64, 65, 66}, {}},
        {{"PROC"}, {1, 64, 65, 66}, {0, 2, 128, 129, 130}},
        {{"FIX"}, {1, 64, 65, 66, 129}, {0, 2, 128, 130}},
        {{"HQ", "EYE", "NUKE", "NUK2"}, {0, 64, 65}, {1}},
        {{"HPAD", "HOSP", "BIO"}, {0, 1, 65, 64}, {}},
        {{"AFLD"}, {0, 1, 2, 3, 64, 65, 66, 67}, {}},
        {{"HAND"}, {64, 65, 129}, {0, 1, 128, 64}},
        {{"ATWR", "OBLI"}, {64}, {0}},
        {{"PYLE"}, {0, 1}, {64, 65}},
        {{"SAM"}, {0, 1}, {-64, -63}},
        {{"SILO", "ARCO", "V05", "V06", "V07", "V22", "V26", "V30", "V31", "V32", "V33"}, {0, 1}, {}},
        {{"GTWR", "GUN", "SBAG", "CYCL", "BRIK", "BARB", "WOOD", "V08", "V19", "V23", "V36"}, {0}, {}},
        {{"V01", "V02", "V04", "V20", "V24"}, {64, 65}, {0, 1}},
        {{"V03", "V25"}, {1, 64, 65}, {0}},
        {{"V21"}, {0, 1, 65}, {64}},
        {{"V37"}, {1, 2, 3, 65, 66, 67}, {0, 64}},
    };
    for (const Lists& lists : table) {
        for (const char* name : lists.Types) {
            SCOPED_TRACE(name);
            // False asks for the building's own cells without a bib. The order matters: HPAD lists
            // 65 before 64.
            EXPECT_EQ(List(Named(name).Footprint(false)), lists.Occupy);
            EXPECT_EQ(List(Named(name).Overlap_Cells()), lists.Overlap);
        }
    }
    // Exit cells lie around the building and are compared in order. Here 191 is 3 x 64 - 1, three
    // rows down and one column to the left.
    EXPECT_EQ(List(Named("WEAP").ExitList), (std::vector<int>{191, 192, 127, 193, 63, 67, 131, 195, 194}));
    // The repeated -62 is part of the list and must be kept.
    EXPECT_EQ(List(Named("PYLE").ExitList),
              (std::vector<int>{129, 130, 128, 127, -65, -64, -63, -62, -62, -1, 2, 66, 63}));
    EXPECT_EQ(List(Named("HAND").ExitList), (std::vector<int>{194, 193, 192, 130, 191, 127, 0, 1, -1, 2, 66, 63}));
    EXPECT_EQ(List(Named("AFLD").ExitList),
              (std::vector<int>{-65, -1, 63, 127, -64, 128, -63, 129, -62, 130, -61, 131, -60, 4, 68, 132}));
    // Counts non-null pointers directly, because List cannot tell a missing list from an empty
    // one. Four means the four types checked above are the only ones with exits.
    int with_exits = 0;
    for (int id = 0; id < BUILDING_TYPE_COUNT; ++id) with_exits += Type(id).ExitList != nullptr;
    EXPECT_EQ(with_exits, 4);
    // Offsets are in 256ths of a cell, so 416 down is 1 and 160/256 cells below the building's top
    // edge.
    EXPECT_EQ(Named("WEAP").ExitOffset, XY_Coord(234, 416));
    EXPECT_EQ(Named("PYLE").ExitOffset, XY_Coord(320, 352));
    EXPECT_EQ(Named("HAND").ExitOffset, XY_Coord(384, 672));
    EXPECT_EQ(Named("FACT").ExitOffset, 0u);
}

TEST(BuildingTypeTable, LookupsByNameAndId)
{
    // Letter case is ignored, but the whole name has to match: WEAPX does not find WEAP.
    EXPECT_EQ(BuildingType::Find_By_Name("weap"), 0);
    EXPECT_EQ(BuildingType::Find_By_Name("Wood"), STRUCT_WOOD);
    EXPECT_EQ(BuildingType::Find_By_Name("v37"), STRUCT_V37);
    EXPECT_EQ(BuildingType::Find_By_Name("WEAPX"), -1);
    EXPECT_EQ(BuildingType::Find_By_Name(""), -1);
    EXPECT_EQ(BuildingType::Find_By_Name(nullptr), -1);
    // Ids from saved games and peers are checked by the lookup.
    EXPECT_EQ(BuildingType::Type_Record(-1), nullptr);
    // The table holds 28 structures and walls plus 37 civilians, 65 in all, so the last valid id
    // is 64 and this is the first one past it.
    EXPECT_EQ(BuildingType::Type_Record(65), nullptr);
    EXPECT_EQ(BuildingType::Type_Record(127), nullptr);
    // Running the set-up must leave each record under its own id.
    BuildingType::Init_Types();
    EXPECT_EQ(BuildingType::Type_Record(STRUCT_TMPL)->TypeId, STRUCT_TMPL);
}

TEST(BuildingTypeTable, SizesAndPips)
{
    struct Case {
        const char* Name;
        int Width, Height, PixelW, PixelH, CentreX, CentreY, Pips;
    };
    // Pixel sides are 19 a cell plus 1: 20, 39, 58, 77. Centres are 128 a cell, except that two
    // cells give 255 instead of 256, which still falls in the first cell. Pips fit one per 100 of
    // storage with a ceiling of 10: HOSP holds 100 and shows 1, SILO holds 1500 and shows 10.
    const Case cases[] = {
        {"GTWR", 1, 1, 20, 20, 128, 128, 0},  {"SILO", 2, 1, 39, 20, 255, 128, 10}, {"ATWR", 1, 2, 20, 39, 128, 255, 0},
        {"HOSP", 2, 2, 39, 39, 255, 255, 1},  {"HAND", 2, 3, 39, 58, 255, 384, 0},  {"FACT", 3, 2, 58, 39, 384, 255, 0},
        {"PROC", 3, 3, 58, 58, 384, 384, 10}, {"AFLD", 4, 2, 77, 39, 512, 255, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const BuildingType& type = Named(c.Name);
        EXPECT_EQ(type.Width(), c.Width);
        EXPECT_EQ(type.Height(), c.Height);
        int w = 0, h = 0;
        type.Pixel_Size(w, h);
        EXPECT_EQ(w, c.PixelW);
        EXPECT_EQ(h, c.PixelH);
        EXPECT_EQ(type.Centre_Offset(), XY_Coord(c.CentreX, c.CentreY));
        EXPECT_EQ(type.Pip_Capacity(), c.Pips);
    }
    // The low byte of each 16-bit half is cleared, which moves the point to its cell's corner:
    // 0x1234 becomes 0x1200 and 0x5678 becomes 0x5600.
    EXPECT_EQ(Named("WEAP").Adjust_Coord(0x12345678), 0x12005600u);
    EXPECT_EQ(Named("WEAP").Repair_Increment(), 5);
}

// Tests of rules that depend on global settings. These outlive a test, so a value left set would
// change the results of the next one.
class BuildingRules : public ::testing::Test {
protected:
    // Starts from the same zeroes that TearDown leaves, whatever ran before.
    void SetUp() override { TearDown(); }
    void TearDown() override
    {
        SpecialFlags = 0;
        GameType = 0;
        Compatibility = 0;
        ScenarioNumber = 0;
    }
};

TEST_F(BuildingRules, PricesAndRepairPrices)
{
    EXPECT_EQ(Named("HPAD").Price(), 1500);
    SpecialFlags = 1u << 4;  // helipads sold apart from their aircraft
    EXPECT_EQ(Named("HPAD").Price(), 1500 - 1200);
    EXPECT_EQ(Named("HPAD").Base_Price(), 300);
    // The same flag is still set here and must leave other types at their table price.
    EXPECT_EQ(Named("NUKE").Price(), 300);
    SpecialFlags = 0;

    EXPECT_EQ(Named("GUN").Price(), 600);
    // The lower price of 250 needs both this and a nonzero GameType. Either one alone keeps the
    // table price of 600, as the steps below show.
    Compatibility = 1;
    EXPECT_EQ(Named("GUN").Price(), 600);  // only in a network game
    GameType = 1;
    EXPECT_EQ(Named("GUN").Price(), 250);
    EXPECT_EQ(Named("GUN").Base_Price(), 250);
    Compatibility = 0;
    EXPECT_EQ(Named("GUN").Price(), 600);
    GameType = 0;

    // base 2000 x 5 / 400 / 2 = 12 a point; 12 x 102 + 128 over 256.
    EXPECT_EQ(Named("WEAP").Repair_Price(), 5);
    // Never below one credit a step.
    EXPECT_EQ(Named("SBAG").Repair_Price(), 25);
    // A cost of 0 works out as 128 / 256 = 0, which the lower limit raises to 1.
    EXPECT_EQ(Named("ARCO").Repair_Price(), 1);
    EXPECT_EQ(Named("V01").Repair_Price(), 1);
}

TEST_F(BuildingRules, TheRefineryLeavesOutItsHarvester)
{
    // The vehicle table has to be set up first, as the refinery's base price draws on it.
    UnitType::Init_Types();
    const UnitType* harvester = UnitType::Type_Record(10);
    if (!harvester) GTEST_SKIP() << "the vehicle table has not landed";
    // Base_Price comes out 1400 below the table price, while Price keeps the full 2000.
    EXPECT_EQ(Named("PROC").Base_Price(), 600);
    EXPECT_EQ(Named("PROC").Price(), 2000);
}

// Text 650 is a shared name shown in place of the type's own. Which one appears depends on the
// type, on a bit in SpecialFlags, and for MISS on the scenario and game type.
TEST_F(BuildingRules, DisplayNames)
{
    EXPECT_EQ(Named("WEAP").Display_Name_Id(), 171);
    EXPECT_EQ(Named("V01").Display_Name_Id(), 650);
    EXPECT_EQ(Named("ARCO").Display_Name_Id(), 650);
    // These show their own text with no flag set, although V23 and V30 are civilians like V01.
    for (const char* own : {"V23", "V30", "MISS", "BIO", "SBAG", "WOOD"}) {
        EXPECT_EQ(Named(own).Display_Name_Id(), Named(own).FullName) << own;
    }
    // With this bit set, V01 gives up the shared name for its own text, 117 + 1.
    SpecialFlags = 1u << 6;
    EXPECT_EQ(Named("V01").Display_Name_Id(), 118);
    SpecialFlags = 0;
    ScenarioNumber = 3;
    // Scenario 3 gives MISS a special name, but only while GameType is 0; below, GameType 1 brings
    // back its own text 154. V01 is not affected by the scenario.
    EXPECT_EQ(Named("MISS").Display_Name_Id(), 700);
    EXPECT_EQ(Named("V01").Display_Name_Id(), 650);
    GameType = 1;
    EXPECT_EQ(Named("MISS").Display_Name_Id(), 154);
}

TEST_F(BuildingRules, BibsAndPlacementFootprints)
{
    // The bib number is 16 less the width in cells: 14 for two, 13 for three, 12 for four. Types
    // without a bib give -1.
    EXPECT_EQ(Named("HPAD").Bib_Type(), 14);
    // The bib starts on the building's bottom row, (height - 1) x 64: 64 for a height of two, 128
    // for three. Its second row lies below the building.
    EXPECT_EQ(Named("HPAD").Bib_Offset(), 64);
    EXPECT_EQ(Named("WEAP").Bib_Type(), 13);
    EXPECT_EQ(Named("WEAP").Bib_Offset(), 128);
    EXPECT_EQ(Named("AFLD").Bib_Type(), 12);
    EXPECT_EQ(Named("GTWR").Bib_Type(), -1);
    EXPECT_EQ(Named("SAM").Bib_Type(), -1);

    // The bib's two rows, then the building's own cells.
    EXPECT_EQ(List(Named("HPAD").Footprint(true)), (std::vector<int>{64, 65, 128, 129, 0, 1, 65, 64}));
    EXPECT_EQ(List(Named("HPAD").Footprint(false)), (std::vector<int>{0, 1, 65, 64}));
    EXPECT_EQ(List(Named("AFLD").Footprint(true)),
              (std::vector<int>{64, 65, 66, 67, 128, 129, 130, 131, 0, 1, 2, 3, 64, 65, 66, 67}));
    // Without a bib the answer is the same as for Footprint(false).
    EXPECT_EQ(List(Named("SAM").Footprint(true)), (std::vector<int>{0, 1}));
    // Each type's list stays as it was while another type's is asked for.
    const CellIndex* pad = Named("HPAD").Footprint(true);
    Named("WEAP").Footprint(true);
    EXPECT_EQ(List(pad), (std::vector<int>{64, 65, 128, 129, 0, 1, 65, 64}));

    SpecialFlags = 1u << 22;  // no bibs
    EXPECT_EQ(Named("HPAD").Bib_Type(), -1);
    EXPECT_EQ(List(Named("HPAD").Footprint(true)), (std::vector<int>{0, 1, 65, 64}));
    EXPECT_EQ(Named("PROC").Bib_Type(), -1);
    // PROC has no bib now, yet two rows are still kept in front of its own cells. They start at
    // 64, one row higher than the bib offset rule gives for a height of three.
    EXPECT_EQ(List(Named("PROC").Footprint(true)), (std::vector<int>{64, 65, 66, 128, 129, 130, 1, 64, 65, 66}));
    // The same holds for PYLE, whose two rows start at 0 instead of 64. HPAD above falls back to
    // its own cells alone.
    EXPECT_EQ(List(Named("PYLE").Footprint(true)), (std::vector<int>{0, 1, 64, 65, 0, 1}));
}

class BuildingWorld : public technotest::TechnoTest {
protected:
    // Places a building by name at a cell for the given house and returns it, so a test can change
    // its mission, bits or radio contact.
    technotest::Structure* Put(const char* name, House* house, CellIndex cell)
    {
        return Place<technotest::Structure>(Named(name), house, cell);
    }
};

TEST_F(BuildingWorld, PlacementNeedsTheMapAndClearCells)
{
    const BuildingType& pad = Named("HPAD");
    EXPECT_TRUE(pad.Placement_Allowed(XY_Cell(10, 10)));
    EXPECT_FALSE(pad.Placement_Allowed(-1));
    // The map is 64 x 64 cells, so 4096 is the first index past its end.
    EXPECT_FALSE(pad.Placement_Allowed(4096));
    // The bib's lower row would lie on row 63, outside the playable area.
    EXPECT_FALSE(pad.Placement_Allowed(XY_Cell(10, 61)));
    // One row higher, the lower bib row lies on row 62 and the placement is allowed.
    EXPECT_TRUE(pad.Placement_Allowed(XY_Cell(10, 60)));
    // Column 0 is refused although it is a valid cell: the footprint has to lie in the playable
    // area, not just on the map.
    EXPECT_FALSE(pad.Placement_Allowed(XY_Cell(0, 10)));
    // A soldier standing on the bib's cell c + 129.
    Place<technotest::Soldier>(Named("GTWR"), Good, XY_Cell(11, 12));
    EXPECT_FALSE(pad.Placement_Allowed(XY_Cell(10, 10)));
    // Three columns to the right the pad and its bib cover columns 13 and 14, clear of the soldier
    // in column 11.
    EXPECT_TRUE(pad.Placement_Allowed(XY_Cell(13, 10)));
}

TEST_F(BuildingWorld, TheYardThatBuildsAType)
{
    const BuildingType& plant = Named("NUKE");
    EXPECT_EQ(plant.Builder_For(false, false, HOUSE_GOODGUY), nullptr);
    Put("PYLE", Good, XY_Cell(20, 20));  // builds soldiers, not buildings
    EXPECT_EQ(plant.Builder_For(false, false, HOUSE_GOODGUY), nullptr);
    technotest::Structure* first = Put("FACT", Good, XY_Cell(5, 5));
    technotest::Structure* second = Put("FACT", Good, XY_Cell(10, 5));
    // Belongs to the other house and is placed last, so a search from the end that ignored
    // ownership would return it.
    Put("FACT", Bad, XY_Cell(15, 5));
    // The last one in the list is asked first.
    EXPECT_EQ(plant.Builder_For(false, false, HOUSE_GOODGUY), second);
    // A yard being taken down is passed over, and the search goes on to the earlier one.
    second->Mission = MISSION_DECONSTRUCTION;
    EXPECT_EQ(plant.Builder_For(false, false, HOUSE_GOODGUY), first);
    second->Mission = MISSION_GUARD;
    // A yard in limbo is passed over in the same way.
    second->Bits |= GameObject::IN_LIMBO;
    EXPECT_EQ(plant.Builder_For(false, false, HOUSE_GOODGUY), first);
    second->Bits &= ~uint32_t(GameObject::IN_LIMBO);

    // Only in theory while talking on the radio.
    first->Radio = second;
    second->Radio = first;
    EXPECT_EQ(plant.Builder_For(false, false, HOUSE_GOODGUY), nullptr);
    // With the first argument true, radio contact no longer rules a yard out, and the last one
    // wins again.
    EXPECT_EQ(plant.Builder_For(true, false, HOUSE_GOODGUY), second);
    first->Radio = nullptr;
    second->Radio = nullptr;

    // The owner mask is asked of the house the yard acts like.
    EXPECT_EQ(Named("OBLI").Builder_For(false, false, HOUSE_GOODGUY), nullptr);
    // The house argument stays HOUSE_GOODGUY in the next call; changing ActLike alone makes the
    // yard eligible.
    Good->ActLike = HOUSE_BADGUY;
    EXPECT_EQ(Named("OBLI").Builder_For(false, false, HOUSE_GOODGUY), second);
    Good->ActLike = HOUSE_GOODGUY;

    // The houses' production test when legal: no refinery, no silo.
    EXPECT_EQ(plant.Builder_For(false, true, HOUSE_GOODGUY), second);
    EXPECT_EQ(Named("SILO").Builder_For(false, true, HOUSE_GOODGUY), nullptr);
    EXPECT_EQ(Named("SILO").Builder_For(false, false, HOUSE_GOODGUY), second);
}

TEST_F(BuildingWorld, SpawningMakesAndPlacesOrLeavesNothing)
{
    // No house given means the object goes to the neutral house. It has not been placed, and the
    // caller has to delete it.
    GameObject* loose = Named("NUKE").Make_Instance(HOUSE_NONE);
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(loose->Owner(), HOUSE_NEUTRAL);
    delete loose;

    EXPECT_TRUE(Named("NUKE").Spawn_At(XY_Cell(10, 10), HOUSE_GOODGUY));
    // The loose building deleted above must not be counted. Stopping on a wrong count also
    // protects the index below.
    ASSERT_EQ(Buildings.Count(), 1);
    // Placed on the cell's centre, which the type moves to its corner.
    EXPECT_EQ(Buildings[0]->Coord, XY_Coord(10 * 256, 10 * 256));
    // The facing comes from the type, and NUKE's InitialFacing in the table is 0.
    EXPECT_EQ(Buildings[0]->BodyFacing.Current, 0);
    // No cell, or a placement that fails, leaves no building behind.
    EXPECT_FALSE(Named("NUKE").Spawn_At(-5, HOUSE_GOODGUY));
    EXPECT_EQ(Buildings.Count(), 1);
    GameActive = 0;  // nothing goes on the map between games
    EXPECT_FALSE(Named("NUKE").Spawn_At(XY_Cell(20, 20), HOUSE_GOODGUY));
    // An unchanged count shows that the instance made for the failed placement was taken away
    // again.
    EXPECT_EQ(Buildings.Count(), 1);
    // A global that other tests read, so it is put back before leaving.
    GameActive = 1;
}

// Art in a cached archive of the test's own directory.
class BuildingArt : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.Entered());
    }
    void TearDown() override
    {
        // The archive goes first, so that the reload below finds none of its files and drops the
        // old pointers.
        delete Archive;
        // Nothing left pointing into the freed archive.
        BuildingType::Load_Once();
        // Restored last, since a test may have changed it to switch icon names.
        VisiblePageView.Width = ScreenWidthBefore;
    }
    // A shape file header of that many frames; the types read only the count.
    static std::vector<uint8_t> Shape(int frames)
    {
        // Sized as 14 bytes plus 8 for each frame and two spare entries, all zero: 25 frames give
        // 230 bytes. The count goes in the first two bytes, low byte first.
        std::vector<uint8_t> bytes(14 + 8 * (frames + 2), 0);
        bytes[0] = uint8_t(frames);
        bytes[1] = uint8_t(frames >> 8);
        return bytes;
    }
    // Writes the members to disk, opens the file by its bare name from the test's directory and
    // loads it into memory. Must run before the types load their art.
    void Open(const std::vector<MixMember>& members)
    {
        std::string error;
        ASSERT_TRUE(Write_Mix(Dir.Path("ART.MIX"), members, error)) << error;
        Archive = new MixArchive("ART.MIX");
        // The types keep pointers into the cached data, so the archive has to stay alive while
        // they are in use.
        ASSERT_TRUE(Archive->Cache());
    }

    testsupport::WorkingDir Dir;
    MixArchive* Archive = nullptr;
    // The 320-pixel screen is a view 320 wide.
    const int32_t ScreenWidthBefore = VisiblePageView.Width;
};

TEST_F(BuildingArt, BuildUpRatesImagesIconsAndAnimations)
{
    // The rates fit 75 / frames in whole numbers: 25 frames give 3, 75 give 1, and 76 or more give
    // 0. Zero frames give 1 and never reach the division.
    EXPECT_EQ(BuildingType::Build_Up_Rate(0), 1);
    EXPECT_EQ(BuildingType::Build_Up_Rate(25), 3);
    EXPECT_EQ(BuildingType::Build_Up_Rate(75), 1);
    EXPECT_EQ(BuildingType::Build_Up_Rate(76), 0);
    EXPECT_EQ(BuildingType::Build_Up_Rate(100), 0);

    // The MAKE shapes cover the three rate cases with 25, 0 and 100 frames. Other names are left
    // out on purpose, so that missing art can be checked too.
    Open({{"NUKEMAKE.SHP", Shape(25)},
          {"SILOMAKE.SHP", Shape(0)},
          {"GTWRMAKE.SHP", Shape(100)},
          {"NUKE.SHP", Shape(6)},
          {"NUKEICNH.SHP", Shape(1)},
          {"FACTICNH.SHP", Shape(1)},
          {"WEAP2.SHP", Shape(21)},
          {"V01.TEM", Shape(3)},
          {"V01ICNH.TEM", Shape(1)},
          {"NUKEICNH.TEM", Shape(1)}});
    BuildingType::Load_Once();
    const BuildingType& nuke = Named("NUKE");
    EXPECT_NE(nuke.ImageData, nullptr);
    EXPECT_NE(nuke.IconShapes, nullptr);
    // Stops the test if the shape is missing, as the two checks below depend on its frame count.
    ASSERT_NE(nuke.Build_Up_Shapes(), nullptr);
    EXPECT_EQ(nuke.Anims[BSTATE_CONSTRUCTION].Count, 25);
    EXPECT_EQ(nuke.Anims[BSTATE_CONSTRUCTION].Rate, 3);
    EXPECT_EQ(Named("SILO").Anims[BSTATE_CONSTRUCTION].Rate, 1);
    EXPECT_EQ(Named("GTWR").Anims[BSTATE_CONSTRUCTION].Rate, 0);
    // No build-up shape: no construction and no sale.
    EXPECT_EQ(Named("WEAP").Build_Up_Shapes(), nullptr);
    // Without a build-up shape the construction record has a single frame.
    EXPECT_EQ(Named("WEAP").Anims[BSTATE_CONSTRUCTION].Count, 1);
    // The construction yard is not buildable, so its icon is not read.
    EXPECT_EQ(Named("FACT").IconShapes, nullptr);
    EXPECT_NE(BuildingType::FactoryDoorShape, nullptr);

    // The animation records, applied after the shapes.
    EXPECT_EQ(Named("FACT").Anims[BSTATE_ACTIVE].Start, 4);
    EXPECT_EQ(Named("FACT").Anims[BSTATE_ACTIVE].Count, 20);
    EXPECT_EQ(Named("SILO").Anims[BSTATE_IDLE].Count, 0);
    EXPECT_EQ(Named("PROC").Anims[BSTATE_FULL].Start, 6);
    EXPECT_EQ(Named("PROC").Anims[BSTATE_AUX2].Count, 6);
    EXPECT_EQ(Named("TMPL").Anims[BSTATE_ACTIVE].Rate, 1);
    EXPECT_EQ(Named("V23").Anims[BSTATE_IDLE].Count, 3);
    EXPECT_EQ(Named("GTWR").Anims[BSTATE_FULL].Count, 0);
    EXPECT_EQ(Named("GTWR").Anims[BSTATE_AUX1].Count, 1);

    // The theater gives the civilian images and, in this mode, every icon.
    BuildingType::Load_Theater_Images(2);
    EXPECT_NE(Named("V01").ImageData, nullptr);
    EXPECT_NE(Named("V01").IconShapes, nullptr);
    EXPECT_NE(nuke.IconShapes, nullptr);
    // V02.TEM and a WEAP icon are not in the archive; absent files leave null pointers and do not
    // stop the loading.
    EXPECT_EQ(Named("V02").ImageData, nullptr);
    EXPECT_EQ(Named("WEAP").IconShapes, nullptr);
    // The same theater again changes nothing; a bad one is ignored.
    const void* icon = nuke.IconShapes;
    BuildingType::Load_Theater_Images(2);
    BuildingType::Load_Theater_Images(9);
    EXPECT_EQ(nuke.IconShapes, icon);
    // The archive has no files for theater 0, so the pointers from theater 2 must be cleared and
    // not left behind.
    BuildingType::Load_Theater_Images(0);
    EXPECT_EQ(nuke.IconShapes, nullptr);
    EXPECT_EQ(Named("V01").ImageData, nullptr);

    // At this width the icon name ends in ICON instead of ICNH, so NUKEICNH.SHP is passed over
    // although it is still in the archive.
    VisiblePageView.Width = 320;
    BuildingType::Load_Once();
    EXPECT_EQ(nuke.IconShapes, nullptr);  // "NUKEICON.SHP" is not there
}

}  // namespace
