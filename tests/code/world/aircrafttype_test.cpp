/*
 * Checks the table of aircraft types, the search for the building that produces them and the
 * loading of their art. The table tests read the records without a world, while AircraftWorld adds
 * houses and buildings and AircraftArt loads from a small archive written to a temporary
 * directory. The records are shared by all of them, and the loaders write image pointers into
 * them, so the art test has to load once more without its archive before it ends.
 */
#include "code/world/aircrafttype.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "library/mix.h"
#include "library/video/drawbuff.h"
#include "code/shell/pending.h"
#include "tests/code/world/techno_fixture.h"
#include "tests/support/tempdir.h"
#include "tools/mix_writer.h"

namespace {

// Meant for ids inside the table only, as the record is used even after a failed check. Ids
// outside it are tested through Type_Record itself.
const AircraftType& Type(int id)
{
    const AircraftType* type = AircraftType::Type_Record(id);
    EXPECT_NE(type, nullptr) << id;
    return *type;
}

constexpr uint32_t LEADER = TechnoType::SELECTS_AS_LEADER;
constexpr uint32_t TWICE = TechnoType::FIRES_TWICE;
constexpr uint32_t BUILD = TechnoType::BUILDABLE;
constexpr uint32_t CREW = TechnoType::CREW_ESCAPES;
constexpr uint32_t CARRY = TechnoType::CARRIES_PASSENGERS;
constexpr uint32_t O1 = ObjectType::IS_STATIONARY, O2 = ObjectType::IS_SELECTABLE, O3 = ObjectType::IS_LEGAL_TARGET;
constexpr uint32_t O7 = ObjectType::NEEDS_LOGIC;

// The rows fill this by position, so a field added or moved here must be added or moved in all
// five of them.
struct Expected {
    const char* Name;
    int Text, Multi, Level;
    uint32_t Prereq;
    int Strength, Armor, Cost, Points, Speed, Turn, Ammo, Weapon, Owners;
    uint32_t AircraftFlags, TechnoFlags, TypeFlags;
    int RepairPrice;
};
// The index is the type's id, so the rows must stay in id order. In Owners, HELI lacks bit 0 and
// KITE lacks bit 1, so each is closed to a house that may have the other.
const Expected Rows[AIRCRAFT_TYPE_COUNT] = {
    {"TRAN", 95, 6, 98, 512, 90, 2, 1500, 80, 30, 5, 0, -1, 0x3FB, 0x04 | 0x02 | 0x08, CARRY | BUILD | CREW,
     O1 | O2 | O3 | O7, 13},
    {"A10", 96, 99, 0, 0, 60, 2, 800, 1, 40, 5, 3, 19, 0x3FB, 0x01, CREW, O1 | O3 | O7, 10},
    {"HELI", 108, 6, 10, 512, 125, 3, 1200, 80, 40, 4, 15, 1, 0x3FA, 0x04, LEADER | TWICE | BUILD | CREW,
     O1 | O2 | O3 | O7, 8},
    {"C17", 97, 99, 0, 0, 25, 2, 800, 1, 40, 5, 0, -1, 0x3FB, 0x01, CARRY | CREW, O1 | O7, 26},
    {"KITE", 109, 6, 10, 512, 125, 3, 1200, 80, 40, 4, 6, 4, 0x3F9, 0, LEADER | TWICE | BUILD | CREW, O1 | O2 | O3 | O7,
     8},
};

TEST(AircraftTypeTable, TheFiveRecordsAsTabled)
{
    for (int id = 0; id < AIRCRAFT_TYPE_COUNT; ++id) {
        const Expected& row = Rows[id];
        // Names the row in each failure, since the checks below look alike for all five types.
        SCOPED_TRACE(row.Name);
        const AircraftType& type = Type(id);
        EXPECT_EQ(type.TypeId, id);
        EXPECT_STREQ(type.IniName, row.Name);
        EXPECT_EQ(type.FullName, row.Text);
        EXPECT_EQ(type.MultiBuildLevel, row.Multi);
        EXPECT_EQ(type.BuildLevel, row.Level);
        EXPECT_EQ(type.Prerequisites, row.Prereq);
        EXPECT_EQ(type.MaxStrength, row.Strength);
        EXPECT_EQ(type.Armor, row.Armor);
        EXPECT_EQ(type.Cost, row.Cost);
        EXPECT_EQ(type.Points, row.Points);
        EXPECT_EQ(type.MaxSpeed, row.Speed);
        EXPECT_EQ(type.TurnRate, row.Turn);
        EXPECT_EQ(type.MaxAmmo, row.Ammo);
        EXPECT_EQ(type.PrimaryWeapon, row.Weapon);
        EXPECT_EQ(type.SecondaryWeapon, WEAPON_NONE);
        EXPECT_EQ(type.OwnerMask, row.Owners);
        EXPECT_EQ(type.SightRange, 0);
        EXPECT_EQ(type.AircraftFlags, row.AircraftFlags);
        EXPECT_EQ(type.Flags, row.TechnoFlags);
        EXPECT_EQ(type.TypeFlags, row.TypeFlags);
        EXPECT_EQ(type.Kind_Of(), ClassKind::AircraftType);
        // The tabled prices agree with the cost shared out over steps of two strength points, of
        // which two fifths is taken and rounded. For HELI that is 1200 / 62 = 19, and two fifths
        // of 19 gives 8.
        EXPECT_EQ(type.Repair_Price(), row.RepairPrice);
        EXPECT_EQ(type.Repair_Increment(), 2);
        // Passengers or ammunition: five pips either way.
        EXPECT_EQ(type.Pip_Capacity(), 5);
        int w = 0, h = 0;
        type.Pixel_Size(w, h);
        EXPECT_EQ(w, 21);
        EXPECT_EQ(h, 20);
        // The aircraft covers just its own cell, offset 0, before the end mark.
        EXPECT_EQ(type.Footprint(true)[0], 0);
        EXPECT_EQ(type.Footprint(true)[1], CELL_LIST_END);
        const CellIndex* around = type.Overlap_Cells();
        const CellIndex neighbours[] = {-63, -64, -65, -1, 1, 63, 64, 65, CELL_LIST_END};
        // Nine entries, because the end mark is compared along with the eight neighbours. Their
        // order counts too.
        for (int i = 0; i < 9; ++i) EXPECT_EQ(around[i], neighbours[i]);
    }
    EXPECT_TRUE(Type(AIRCRAFT_A10).Is_Fixed_Wing());
    EXPECT_TRUE(Type(AIRCRAFT_HELICOPTER).Is_Rotor_Equipped());
    EXPECT_FALSE(Type(AIRCRAFT_KITE).Is_Rotor_Equipped());
}

TEST(AircraftTypeTable, LookupsAndEdgeValues)
{
    // The search ignores case but wants the name as it stands in the table, so C-17 does not find
    // C17.
    EXPECT_EQ(AircraftType::Find_By_Name("kite"), 4);
    EXPECT_EQ(AircraftType::Find_By_Name("Tran"), 0);
    EXPECT_EQ(AircraftType::Find_By_Name("C-17"), -1);
    EXPECT_EQ(AircraftType::Find_By_Name(nullptr), -1);
    EXPECT_EQ(AircraftType::Type_Record(-1), nullptr);
    // The first id past the table.
    EXPECT_EQ(AircraftType::Type_Record(5), nullptr);
    // Running it again must leave each record in the place its id gives.
    AircraftType::Init_Types();
    EXPECT_EQ(AircraftType::Type_Record(3)->TypeId, 3);

    // A type of one strength point must not divide by nothing; a costly one is capped.
    AircraftType frail(true, false, false, false, true, true, false, false, 0, "FRAIL", 0, 1, 0, 0, 1000000, 1, 1, 0, 0,
                       10, 0, 0x3FF, WEAPON_NONE, WEAPON_NONE);
    // The cap works out at 65535, far below what a cost of a million for one point would give.
    EXPECT_EQ(frail.Repair_Price(), 0xFFFFFF / 256);
    // It has neither passengers nor ammunition, so there is nothing to show.
    EXPECT_EQ(frail.Pip_Capacity(), 0);
}

class AircraftWorld : public technotest::TechnoTest {
protected:
    // Uses the game's own helipad record, not a made-up type, because the search for a builder
    // goes by what the building is.
    technotest::Structure* Pad(House* house, CellIndex cell)
    {
        return Place<technotest::Structure>(*BuildingType::Type_Record(STRUCT_HPAD), house, cell);
    }
};

TEST_F(AircraftWorld, NeverSpawnedAtACell)
{
    for (int id = 0; id < AIRCRAFT_TYPE_COUNT; ++id) EXPECT_FALSE(Type(id).Spawn_At(XY_Cell(10, 10), HOUSE_GOODGUY));
    // A refusal must not leave a half-made aircraft behind in the list.
    EXPECT_EQ(Aircraft.Count(), 0);
    GameObject* made = Type(AIRCRAFT_HELICOPTER).Make_Instance(HOUSE_BADGUY);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->In_Limbo());
    EXPECT_EQ(Aircraft.Count(), 1);
    // Off the map, yet already counted in Aircraft, so the test deletes it.
    delete made;
}

TEST_F(AircraftWorld, ThePrimaryPadWhereverItStands)
{
    const AircraftType& heli = Type(AIRCRAFT_HELICOPTER);
    Good->ActLike = HOUSE_BADGUY;  // HELI is the VUD side's
    EXPECT_EQ(heli.Builder_For(false, false, HOUSE_GOODGUY), nullptr);
    Place<technotest::Structure>(*BuildingType::Type_Record(STRUCT_PYLE), Good, XY_Cell(30, 30));
    technotest::Structure* first = Pad(Good, XY_Cell(5, 5));
    technotest::Structure* second = Pad(Good, XY_Cell(10, 5));
    Pad(Bad, XY_Cell(15, 5));
    // With no primary chosen, the pad placed later wins. The other house's pad is later still but
    // does not count.
    EXPECT_EQ(heli.Builder_For(false, false, HOUSE_GOODGUY), second);
    first->Flags |= TechnoObject::IS_LEADER;
    // The primary flag outweighs the order of placing.
    EXPECT_EQ(heli.Builder_For(false, false, HOUSE_GOODGUY), first);
    first->Flags &= ~uint32_t(TechnoObject::IS_LEADER);
    second->Flags |= TechnoObject::IS_LEADER;
    EXPECT_EQ(heli.Builder_For(false, false, HOUSE_GOODGUY), second);
    // A pad on the radio still builds.
    first->Radio = second;
    second->Radio = first;
    EXPECT_EQ(heli.Builder_For(false, false, HOUSE_GOODGUY), second);
    // The contact was made by writing both pointers, so both have to be cleared by hand.
    first->Radio = nullptr;
    second->Radio = nullptr;
    // The second pad keeps its primary flag, but a building being taken down is passed over and
    // the search falls back to the first.
    second->Mission = MISSION_DECONSTRUCTION;
    EXPECT_EQ(heli.Builder_For(false, false, HOUSE_GOODGUY), first);
    // With the house acting as the other side, KITE is closed to it although two pads stand.
    EXPECT_EQ(Type(AIRCRAFT_KITE).Builder_For(false, false, HOUSE_GOODGUY), nullptr);
    // Below the type's build level the houses' production test refuses it.
    BuildLevel = 0;
    // The second argument turns the production test on. With false, as on the next line, the same
    // pad is found whatever the build level.
    EXPECT_EQ(heli.Builder_For(false, true, HOUSE_GOODGUY), nullptr);
    EXPECT_EQ(heli.Builder_For(false, false, HOUSE_GOODGUY), first);
}

class AircraftArt : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The archive is later opened by its bare name, so the test must be inside the temporary
        // directory first.
        ASSERT_TRUE(Dir.Entered());
    }
    void TearDown() override
    {
        // The archive goes first, so that the reload cannot find its entries and the shared
        // records give up their pointers to it. The other order would leave them pointing into
        // freed memory.
        delete Archive;
        AircraftType::Load_Once();
        VisiblePageView.Width = ScreenWidthBefore;
    }
    testsupport::WorkingDir Dir;
    MixArchive* Archive = nullptr;
    // The 320-pixel screen is a view 320 wide.
    const int32_t ScreenWidthBefore = VisiblePageView.Width;
};

TEST_F(AircraftArt, ImagesIconsRotorsAndTheaterIcons)
{
    // The contents do not matter, as the test asks only which pointers are set. The transport's
    // image and the right rotor are left out of the archive so that their pointers must come back
    // null.
    const std::vector<uint8_t> shape(30, 1);
    std::string error;
    ASSERT_TRUE(Write_Mix(Dir.Path("ART.MIX"),
                          {{"HELI.SHP", shape},
                           {"HELIICNH.SHP", shape},
                           {"LROTOR.SHP", shape},
                           {"TRANICNH.SHP", shape},
                           {"HELIICNH.WIN", shape}},
                          error))
        << error;
    Archive = new MixArchive("ART.MIX");
    ASSERT_TRUE(Archive->Cache());
    AircraftType::Load_Once();
    EXPECT_NE(Type(AIRCRAFT_HELICOPTER).ImageData, nullptr);
    EXPECT_NE(Type(AIRCRAFT_HELICOPTER).IconShapes, nullptr);
    EXPECT_EQ(Type(AIRCRAFT_TRANSPORT).ImageData, nullptr);
    EXPECT_NE(Type(AIRCRAFT_TRANSPORT).IconShapes, nullptr);
    EXPECT_NE(AircraftType::LRotorShape, nullptr);
    EXPECT_EQ(AircraftType::RRotorShape, nullptr);

    // Outside the high-resolution mode the theater leaves the icons alone.
    VisiblePageView.Width = 320;
    AircraftType::Load_Theater_Images(3);
    // There is no theater icon for the transport, so an icon that survives shows the call did
    // nothing.
    EXPECT_NE(Type(AIRCRAFT_TRANSPORT).IconShapes, nullptr);
    VisiblePageView.Width = ScreenWidthBefore;
    AircraftType::Load_Theater_Images(3);
    EXPECT_NE(Type(AIRCRAFT_HELICOPTER).IconShapes, nullptr);
    // In the wide mode a theater without an icon for a type clears the one it had, instead of
    // keeping the general one.
    EXPECT_EQ(Type(AIRCRAFT_TRANSPORT).IconShapes, nullptr);
}

}  // namespace
