/*
 * Holds the infantry type records to literal values: the attribute table, name lookup, shown
 * names, animation tables, frame selection, spawning, the choice of the building that produces a
 * type, and the loading of images and icons. The plain tests fetch records by id through one
 * helper, and the table of expected rows is indexed by the same id. Records and flags are global,
 * so a test that changes SpecialFlags or loads art has to put things back before it ends. Spawning
 * and production run on a world fixture because they need houses, map cells and placed structures.
 */
#include "code/world/infantrytype.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <set>

#include "library/mix.h"
#include "tests/code/world/techno_fixture.h"
#include "tests/support/tempdir.h"
#include "tools/mix_writer.h"

namespace {

// The id must have a record: the expectation only logs the id of a missing one and does not end
// the test, so the reference is valid just for ids within the table.
const InfantryType& Type(int id)
{
    const InfantryType* type = InfantryType::Type_Record(id);
    EXPECT_NE(type, nullptr) << id;
    return *type;
}

// The rows below are filled by position, so their values must follow the order of these fields.
// Leader and TrueName are not fields of a record; the table test turns them into bits of Flags.
struct Expected {
    const char* Name;
    int Text, Multi, Level;
    uint32_t Prereq;
    int Strength, Cost, Sight, Speed, Points, Owners, Weapon, Ammo, Fire, Prone;
    uint32_t Flags;
    bool Leader, TrueName;
};
// The bits of InfantryFlags are written out here and not taken from the type's header, so a
// renumbered bit there fails the table test.
constexpr uint32_t F0 = 1, F1 = 2, F2 = 4, F3 = 8, F4 = 16;
// Row order is id order: row 5 is E6, row 17 TERNIAN, row 19 the last. A larger
// INFANTRY_TYPE_COUNT would leave zeroed rows with a null name, which the name check reports; a
// smaller one would not compile.
const Expected Rows[INFANTRY_TYPE_COUNT] = {
    {"E1", 101, 1, 1, 0, 50, 100, 1, 8, 10, 0x3FB, 3, -1, 2, 2, F1, true, false},
    {"E2", 102, 1, 3, 0, 50, 160, 1, 10, 10, 0x3F9, 8, -1, 14, 6, F1, true, false},
    {"E3", 103, 2, 3, 0, 25, 300, 2, 6, 10, 0x3FB, 4, -1, 3, 3, F1, true, false},
    {"E4", 104, 1, 5, 0, 70, 200, 1, 10, 10, 0x3FA, 5, -1, 2, 0, F1, true, false},
    {"E5", 105, 7, 99, 0x200000, 70, 300, 1, 8, 10, 0x3FA, 7, -1, 2, 0, F1 | F3, true, false},
    {"E6", 600, 3, 2, 0, 25, 500, 2, 8, 75, 0x3FB, -1, -1, 3, 3, F2, false, false},
    {"VRKO", 106, 7, 98, 0x200000, 80, 1000, 5, 10, 75, 0x3FB, 0, -1, 2, 2, F1 | F2, true, false},
    {"C1", 218, 99, 99, 0, 25, 10, 0, 10, 1, 0x3FF, 2, 10, 2, 0, F3 | F4, true, true},
    {"C2", 219, 99, 99, 0, 5, 10, 0, 10, 1, 0x3FF, -1, 0, 2, 0, F3 | F4, false, true},
    {"C3", 220, 99, 99, 0, 5, 10, 0, 10, 1, 0x3FF, -1, 0, 2, 0, F0 | F3 | F4, false, true},
    {"C4", 221, 99, 99, 0, 5, 10, 0, 10, 1, 0x3FF, -1, 0, 2, 0, F0 | F3 | F4, false, true},
    {"C5", 222, 99, 99, 0, 5, 10, 0, 10, 1, 0x3FF, -1, 0, 2, 0, F3 | F4, false, true},
    {"C6", 223, 99, 99, 0, 5, 10, 0, 10, 1, 0x3FF, -1, 0, 2, 0, F3 | F4, false, true},
    {"C7", 224, 99, 99, 0, 5, 10, 0, 10, 1, 0x3FF, 2, 10, 2, 0, F3 | F4, true, true},
    {"C8", 225, 99, 99, 0, 5, 10, 0, 10, 1, 0x3FF, -1, 0, 2, 0, F3 | F4, false, true},
    {"C9", 226, 99, 99, 0, 5, 10, 0, 10, 1, 0x3FF, -1, 0, 2, 0, F3 | F4, false, true},
    {"C10", 644, 99, 99, 0, 50, 10, 0, 10, 1, 0x3FF, -1, 0, 2, 0, F3 | F4, false, true},
    {"TERNIAN", 227, 99, 99, 0, 50, 10, 0, 10, 10, 0x3FF, -1, 0, 0, 0, F3 | F4, false, true},
    {"ORSELL", 656, 99, 99, 0, 25, 10, 0, 10, 0, 0x3FD, 2, 10, 2, 0, F3 | F4, false, true},
    {"WELK", 674, 99, 99, 0, 25, 10, 0, 10, 1, 0x3FD, -1, 10, 2, 0, F3 | F4, false, true},
};

// What all records have in common is stated in the loop and not in the rows: no second weapon,
// armour 0, one set of TypeFlags, a size of 12 x 16 and a footprint of a single cell.
TEST(InfantryTypeTable, TheTwentyRecordsAsTabled)
{
    for (int id = 0; id < INFANTRY_TYPE_COUNT; ++id) {
        const Expected& row = Rows[id];
        // The expectations below do not print the id, so the row's name is added to each failure
        // from here.
        SCOPED_TRACE(row.Name);
        const InfantryType& type = Type(id);
        EXPECT_EQ(type.TypeId, id);
        EXPECT_STREQ(type.IniName, row.Name);
        EXPECT_EQ(type.FullName, row.Text);
        EXPECT_EQ(type.MultiBuildLevel, row.Multi);
        EXPECT_EQ(type.BuildLevel, row.Level);
        EXPECT_EQ(type.Prerequisites, row.Prereq);
        EXPECT_EQ(type.MaxStrength, row.Strength);
        EXPECT_EQ(type.Cost, row.Cost);
        EXPECT_EQ(type.SightRange, row.Sight);
        EXPECT_EQ(type.MaxSpeed, row.Speed);
        EXPECT_EQ(type.Points, row.Points);
        EXPECT_EQ(type.OwnerMask, row.Owners);
        EXPECT_EQ(type.PrimaryWeapon, row.Weapon);
        EXPECT_EQ(type.SecondaryWeapon, WEAPON_NONE);
        EXPECT_EQ(type.MaxAmmo, row.Ammo);
        EXPECT_EQ(type.FireLaunch, row.Fire);
        EXPECT_EQ(type.ProneLaunch, row.Prone);
        EXPECT_EQ(type.InfantryFlags, row.Flags);
        EXPECT_EQ(type.Armor, 0);
        // The whole word is compared, so a stray bit fails as well as a missing one. E1 adds only
        // the leader bit, C2 only the true-name bit, and E6 neither.
        uint32_t flags = TechnoType::TYPE_FLAG_1 | TechnoType::BUILDABLE;
        if (row.Leader) flags |= TechnoType::SELECTS_AS_LEADER;
        if (row.TrueName) flags |= TechnoType::SHOWS_TRUE_NAME;
        EXPECT_EQ(type.Flags, flags);
        EXPECT_EQ(type.TypeFlags,
                  uint32_t(ObjectType::IS_CRUSHABLE | ObjectType::IS_STATIONARY | ObjectType::IS_SELECTABLE |
                           ObjectType::IS_LEGAL_TARGET | ObjectType::NEEDS_LOGIC));
        EXPECT_EQ(type.Kind_Of(), ClassKind::InfantryType);
        int w = 0, h = 0;
        type.Pixel_Size(w, h);
        EXPECT_EQ(w, 12);
        EXPECT_EQ(h, 16);
        // A footprint is a list of cell offsets closed by CELL_LIST_END. One variant is checked
        // for its first offset, 0, the other for the end mark right after it.
        EXPECT_EQ(type.Footprint(true)[0], 0);
        EXPECT_EQ(type.Footprint(false)[1], CELL_LIST_END);
    }
    // Weapon 3 (15 x (512 >> 4) / 20) for the rifleman.
    EXPECT_EQ(Type(INFANTRY_E1).ThreatValue, 24);
}

// Names match whatever their case, and an unknown or null name gives -1. Ids on either side of 0
// to 19 give null, not a neighbouring record.
TEST(InfantryTypeTable, Lookups)
{
    EXPECT_EQ(InfantryType::Find_By_Name("e6"), 5);
    EXPECT_EQ(InfantryType::Find_By_Name("Ternian"), INFANTRY_TERNIAN);
    EXPECT_EQ(InfantryType::Find_By_Name("C11"), -1);
    EXPECT_EQ(InfantryType::Find_By_Name(nullptr), -1);
    EXPECT_EQ(InfantryType::Type_Record(-1), nullptr);
    EXPECT_EQ(InfantryType::Type_Record(20), nullptr);
    // Records have been read by now; a call to the set-up at this point must leave the last id
    // where it was.
    InfantryType::Init_Types();
    EXPECT_EQ(InfantryType::Type_Record(19)->TypeId, 19);
}

// With SpecialFlags clear, C1 and WELK show text 35 in place of their own 218 and 674. C10,
// TERNIAN and ORSELL keep their own although their rows set TrueName too, so that flag alone does
// not decide it.
TEST(InfantryTypeTable, DisplayNames)
{
    EXPECT_EQ(Type(INFANTRY_C1).Display_Name_Id(), 35);
    EXPECT_EQ(Type(INFANTRY_WELK).Display_Name_Id(), 35);
    EXPECT_EQ(Type(INFANTRY_C10).Display_Name_Id(), 644);
    EXPECT_EQ(Type(INFANTRY_TERNIAN).Display_Name_Id(), 227);
    EXPECT_EQ(Type(INFANTRY_ORSELL).Display_Name_Id(), 656);
    EXPECT_EQ(Type(INFANTRY_E1).Display_Name_Id(), 101);
    // Bit 6 lifts the substitution, so each type gives the text of its row. The flag is global and
    // outlives the test, hence the reset after the loop.
    SpecialFlags = 1u << 6;
    for (int id = 0; id < INFANTRY_TYPE_COUNT; ++id) EXPECT_EQ(Type(id).Display_Name_Id(), Rows[id].Text) << id;
    SpecialFlags = 0;
}

// Rate and flags sit in one table indexed by sequence, apart from the frame tables of the types,
// so a change to an entry touches all infantry at once.
TEST(InfantryTypeTable, SequenceTimingIsShared)
{
    const int rates[DO_COUNT] = {0, 0, 0, 2, 1, 2, 2, 3, 1, 2, 2, 2, 2, 2, 2, 2, 2,
                                 1, 2, 2, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    const std::set<int> interruptible = {0, 1, 2, 3, 4, 6, 8, 9, 10, 12, 31, 32, 33};
    for (int i = 0; i < DO_COUNT; ++i) {
        EXPECT_EQ(DoInfo[i].Rate, rates[i]) << i;
        // count() is 1 for a listed sequence and 0 for the others, so a surplus interruptible bit
        // fails just as a missing one does.
        EXPECT_EQ((DoInfo[i].Flags & DO_INTERRUPTIBLE) != 0, interruptible.count(i) > 0) << i;
    }
}

// Each triple is the first frame, the number of stages and the step from one direction to the
// next. Sequences may share frames: entries 2 and 8 both start at 192, and entries 23 and 24 are
// equal.
TEST(InfantryTypeTable, TheRiflemansSequences)
{
    const int table[DO_COUNT][3] = {
        {0, 1, 1},   {8, 1, 1},   {192, 1, 8},  {16, 6, 6},   {64, 8, 8},   {128, 2, 2},  {144, 4, 4},
        {176, 2, 2}, {192, 6, 8}, {256, 16, 0}, {272, 16, 0}, {288, 13, 0}, {292, 10, 0}, {301, 2, 0},
        {303, 6, 0}, {309, 2, 0}, {311, 4, 0},  {315, 5, 0},  {319, 2, 0},  {321, 4, 0},  {325, 5, 0},
        {330, 5, 0}, {382, 8, 0}, {398, 8, 0},  {398, 8, 0},  {406, 12, 0}, {418, 18, 0}, {436, 3, 3},
        {460, 3, 3}, {484, 3, 3}, {508, 3, 3},  {0, 1, 1},    {0, 1, 1},    {0, 1, 1},
    };
    const DoControl* e1 = Type(INFANTRY_E1).DoControls;
    for (int i = 0; i < DO_COUNT; ++i) {
        EXPECT_EQ(e1[i].Frame, table[i][0]) << i;
        EXPECT_EQ(e1[i].Count, table[i][1]) << i;
        EXPECT_EQ(e1[i].Jump, table[i][2]) << i;
    }
    // The highest frame belongs to entry 30: it starts at 508 and has eight directions of 3
    // frames, so 508 + 24 = 532 frames are needed.
    EXPECT_EQ(Do_Frames_Needed(e1), 532);
}

// The other tables are checked against the rifleman's. A longer firing sequence pushes all that
// comes after it further back, which is where the offsets below come from.
TEST(InfantryTypeTable, TheOtherTablesKeepWhatIsFixed)
{
    const DoControl* e1 = E1Controls;
    const DoControl* e2 = Type(INFANTRY_E2).DoControls;
    EXPECT_EQ(e2[DO_FIRE].Frame, 64);
    EXPECT_EQ(e2[DO_FIRE].Count, 20);
    EXPECT_EQ(e2[DO_FIRE].Jump, 20);
    EXPECT_EQ(e2[DO_FIRE_PRONE].Frame, 288);
    EXPECT_EQ(e2[DO_FIRE_PRONE].Jump, 12);
    EXPECT_EQ(e2[DO_WALK].Frame, e1[DO_WALK].Frame);
    // Eight directions of fire take 160 frames against 64, which moves prone fire from 192 to 288.
    // Prone fire then takes 96 against 64, so what follows lies 96 + 32 = 128 later.
    EXPECT_EQ(e2[DO_IDLE1].Frame, e1[DO_IDLE1].Frame + 128);
    EXPECT_EQ(e2[DO_GESTURE_30].Frame, e1[DO_GESTURE_30].Frame + 128);

    const DoControl* e3 = Type(INFANTRY_E3).DoControls;
    EXPECT_EQ(e3[DO_FIRE_PRONE].Count, 10);
    // Prone fire with 10 frames a direction against the rifleman's 8 adds 8 x 2 = 16.
    EXPECT_EQ(e3[DO_DEATH_26].Frame, e1[DO_DEATH_26].Frame + 16);

    // Pointers are compared, not contents: both types use one table, so an edit meant for one
    // changes the other.
    EXPECT_EQ(Type(INFANTRY_E4).DoControls, Type(INFANTRY_E5).DoControls);
    const DoControl* e4 = Type(INFANTRY_E4).DoControls;
    EXPECT_EQ(e4[DO_FIRE].Count, 16);
    // Fire with 16 frames a direction takes 128 against 64, so prone fire begins at 192 + 64 =
    // 256.
    EXPECT_EQ(e4[DO_FIRE_PRONE].Frame, 256);
    EXPECT_EQ(e4[DO_IDLE2].Frame, e1[DO_IDLE2].Frame + 128);

    // A count of 0 is a legal entry, and Frame_Of still has to answer for it; the frame cases in
    // the next test cover that.
    EXPECT_EQ(Type(INFANTRY_E6).DoControls[DO_FIRE].Count, 0);
    EXPECT_EQ(Type(INFANTRY_E6).DoControls[DO_FIRE_PRONE].Count, 0);
    EXPECT_EQ(Type(INFANTRY_VRKO).DoControls[DO_FIRE].Count, 4);
    EXPECT_EQ(Type(INFANTRY_VRKO).DoControls[DO_FIRE_PRONE].Count, 4);

    for (int id : {INFANTRY_C1, INFANTRY_C2, INFANTRY_C10, INFANTRY_ORSELL}) {
        EXPECT_EQ(Type(id).DoControls, Type(INFANTRY_C1).DoControls) << id;
    }
    EXPECT_EQ(Type(INFANTRY_TERNIAN).DoControls, Type(INFANTRY_WELK).DoControls);
    EXPECT_NE(Type(INFANTRY_TERNIAN).DoControls, Type(INFANTRY_C1).DoControls);
    const DoControl* c1 = Type(INFANTRY_C1).DoControls;
    EXPECT_EQ(c1[DO_WALK].Frame, 56);
    EXPECT_EQ(c1[DO_FIRE].Frame, 205);
    EXPECT_EQ(c1[DO_FIRE_PRONE].Count, 4);
    EXPECT_EQ(c1[DO_CRAWL].Frame, 8);
    EXPECT_EQ(c1[DO_SINGLE_31].Frame, 199);
    EXPECT_EQ(c1[DO_SINGLE_32].Count, 40);
    EXPECT_EQ(c1[DO_SINGLE_33].Frame, 277);
    for (int gesture = DO_GESTURE_27; gesture <= DO_GESTURE_30; ++gesture) EXPECT_EQ(c1[gesture].Count, 0);
    EXPECT_EQ(Do_Frames_Needed(c1), 283);
}

// The frame is the first frame plus direction times step plus the stage modulo the count. For E2
// prone in direction 7 that is 288 + 7 x 12, and stage 9 wraps to 1, giving 373.
TEST(InfantryTypeTable, FramesByDirectionAndStage)
{
    struct Case {
        int Type, Sequence, Direction, Stage, Frame;
    };
    const Case cases[] = {
        {INFANTRY_E1, DO_WALK, 0, 0, 16},
        {INFANTRY_E1, DO_WALK, 3, 2, 16 + 18 + 2},
        {INFANTRY_E1, DO_WALK, 7, 6, 16 + 42},  // the stage wraps at the count
        {INFANTRY_E1, DO_FIRE_PRONE, 2, 5, 213},
        {INFANTRY_E1, DO_IDLE1, 5, 3, 259},  // stride 0: every way alike
        {INFANTRY_E1, DO_STAND_READY, 6, 9, 6},
        {INFANTRY_E6, DO_FIRE, 4, 3, 4},  // count 0 counts as 1
        {INFANTRY_E6, DO_FIRE_PRONE, 1, 0, 200},
        {INFANTRY_C1, DO_GESTURE_27, 0, 2, 0},
        {INFANTRY_E2, DO_FIRE_PRONE, 7, 9, 288 + 84 + 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Type(c.Type).Frame_Of(c.Sequence, c.Direction, c.Stage), c.Frame)
            << c.Type << " " << c.Sequence << " " << c.Direction << " " << c.Stage;
    }
    // A sequence outside 0 to DO_COUNT - 1 gives frame 0, with no entry read beyond the table.
    EXPECT_EQ(Type(INFANTRY_E1).Frame_Of(DO_COUNT, 0, 0), 0);
    EXPECT_EQ(Type(INFANTRY_E1).Frame_Of(-1, 0, 0), 0);
}

class InfantryWorld : public technotest::TechnoTest {
protected:
    // The name has to be one the building types know, since the record found is dereferenced
    // without a check.
    technotest::Structure* Put(const char* name, House* house, CellIndex cell)
    {
        return Place<technotest::Structure>(*BuildingType::Type_Record(BuildingType::Find_By_Name(name)), house, cell);
    }
};

// A refused spawn must leave the infantry count as it was, so an object made before the refusal
// may not stay in the heap.
TEST_F(InfantryWorld, SpawningTakesAFreeSpot)
{
    const CellIndex cell = XY_Cell(10, 10);
    EXPECT_TRUE(Type(INFANTRY_E1).Spawn_At(cell, HOUSE_GOODGUY));
    ASSERT_EQ(Infantry.Count(), 1);
    EXPECT_EQ(Coord_Cell(Infantry[0]->Coord), cell);
    EXPECT_EQ(Infantry[0]->BodyFacing.Current, 64);
    // With the five spots taken nothing is left behind.
    MapScreen[cell].OccupyFlags |= OCCUPY_SPOTS;
    EXPECT_FALSE(Type(INFANTRY_E1).Spawn_At(cell, HOUSE_GOODGUY));
    EXPECT_EQ(Infantry.Count(), 1);
    // Cells run from 0 to 4095, so these two are the nearest numbers outside the grid.
    EXPECT_FALSE(Type(INFANTRY_E1).Spawn_At(-1, HOUSE_GOODGUY));
    EXPECT_FALSE(Type(INFANTRY_E1).Spawn_At(4096, HOUSE_GOODGUY));
    EXPECT_EQ(Infantry.Count(), 1);
}

// The choice is narrowed step by step: the asking house's own barracks, not being taken down, free
// on the radio, with the leader preferred over the others.
TEST_F(InfantryWorld, ThePrimaryBarracksBuilds)
{
    const InfantryType& rifle = Type(INFANTRY_E1);
    EXPECT_EQ(rifle.Builder_For(false, false, HOUSE_GOODGUY), nullptr);
    technotest::Structure* first = Put("PYLE", Good, XY_Cell(5, 5));
    technotest::Structure* second = Put("PYLE", Good, XY_Cell(10, 5));
    // This and the enemy barracks are placed after the second one, so an answer of "second" cannot
    // come from simply taking the last structure.
    Put("FACT", Good, XY_Cell(20, 5));
    Put("PYLE", Bad, XY_Cell(15, 5));
    // Without a primary one, the last found.
    EXPECT_EQ(rifle.Builder_For(false, false, HOUSE_GOODGUY), second);
    first->Flags |= TechnoObject::IS_LEADER;
    EXPECT_EQ(rifle.Builder_For(false, false, HOUSE_GOODGUY), first);
    // A structure being taken down is passed over even if it is the leader, so the choice falls
    // back to the other one.
    first->Mission = MISSION_DECONSTRUCTION;
    EXPECT_EQ(rifle.Builder_For(false, false, HOUSE_GOODGUY), second);
    first->Mission = MISSION_GUARD;
    // Busy on the radio: only in theory.
    first->Radio = second;
    second->Radio = first;
    EXPECT_EQ(rifle.Builder_For(false, false, HOUSE_GOODGUY), nullptr);
    // With both barracks in contact none can build now. A true first argument disregards that, and
    // the leader is found again.
    EXPECT_EQ(rifle.Builder_For(true, false, HOUSE_GOODGUY), first);
    first->Radio = nullptr;
    second->Radio = nullptr;
    // E4 is not for the house the barracks act like.
    EXPECT_EQ(Type(INFANTRY_E4).Builder_For(false, false, HOUSE_GOODGUY), nullptr);
    // Below the type's build level the houses' production test refuses it.
    BuildLevel = 0;
    // The rifleman's build level is 1, so 0 is too low. The second argument asks for the
    // production test; with false it is skipped and the same barracks is found.
    EXPECT_EQ(rifle.Builder_For(false, true, HOUSE_GOODGUY), nullptr);
    EXPECT_EQ(rifle.Builder_For(false, false, HOUSE_GOODGUY), first);
}

// An image goes by the full name, TERNIAN.SHP, while an icon takes at most four letters before
// ICNH, as in TERNICNH.SHP. The shorter E1 is used whole.
TEST(InfantryTypeArt, ImagesAndIconsByTheirFourLetterNames)
{
    testsupport::TempDir dir;
    char here[4096];
    // Archive and look-ups use names relative to the working directory, so the test moves into its
    // own directory and must return to the old one at the end.
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    const std::vector<uint8_t> shape(30, 1);
    std::string error;
    ASSERT_TRUE(Write_Mix(
        dir.Path("ART.MIX"),
        {{"TERNIAN.SHP", shape}, {"TERNICNH.SHP", shape}, {"E1ICNH.SHP", shape}, {"E1ICNH.DES", shape}}, error))
        << error;
    {
        // Entries can be found only while this object lives, which is why the types are loaded
        // again once the block has closed it.
        MixArchive archive("ART.MIX");
        ASSERT_TRUE(archive.Cache());
        InfantryType::Load_Once();
        EXPECT_NE(Type(INFANTRY_TERNIAN).ImageData, nullptr);
        EXPECT_NE(Type(INFANTRY_TERNIAN).IconShapes, nullptr);
        EXPECT_EQ(Type(INFANTRY_E1).ImageData, nullptr);
        EXPECT_NE(Type(INFANTRY_E1).IconShapes, nullptr);
        // Theater 0 looks for the .DES icons. Only E1 has one, and TERNIAN's earlier icon is
        // replaced by null instead of being kept.
        InfantryType::Load_Theater_Images(0);
        EXPECT_NE(Type(INFANTRY_E1).IconShapes, nullptr);
        EXPECT_EQ(Type(INFANTRY_TERNIAN).IconShapes, nullptr);
        InfantryType::Load_Theater_Images(1);
        EXPECT_EQ(Type(INFANTRY_E1).IconShapes, nullptr);
    }
    // Nothing left pointing into the closed archive.
    InfantryType::Load_Once();
    // A load that finds nothing stores null, which is what drops the old pointer.
    EXPECT_EQ(Type(INFANTRY_TERNIAN).ImageData, nullptr);
    EXPECT_EQ(chdir(here), 0);
}

}  // namespace
