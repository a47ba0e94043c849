/*
 * Takes terrain objects through their life: table rows, placing from scenario text, damage and
 * fire, crumbling, the growth of seeders, entry checks and radar samples. TerrainOnMap loads the
 * temperate theater first, since a type that does not belong to the theater is not placed. Objects
 * live in the Terrains pool, mark the cells they block or overlap, and advance through
 * Logic.Frame_Update. The tests therefore look at pool, cells and logic list together, above all
 * when an object goes away.
 */
#include "tests/code/world/ground_fixture.h"
#include "tools/map_writer.h"

namespace {

using groundtest::GroundTest;

TEST_F(GroundTest, TerrainTableQuotesTheRows)
{
    const TerrainType* t01 = TerrainType::Type_Record(0);
    ASSERT_NE(t01, nullptr);
    EXPECT_STREQ(t01->IniName, "T01");
    EXPECT_EQ(t01->CenterBase, XY_Coord(117, 437));
    // This is a bit mask and not a theater number: 12 is 4 + 8, bits 2 and 3.
    EXPECT_EQ(t01->Theater, 12);
    EXPECT_TRUE(t01->Is_Flammable());
    EXPECT_FALSE(t01->Is_Immune());
    EXPECT_EQ(t01->MaxStrength, 600);
    // Offsets count from the object's own cell in a map 64 wide. The tree blocks only the cell
    // below, 64, and merely overlaps the one to the right of that, 65. Each list ends with
    // CELL_LIST_END, which stands first when there is nothing to list.
    EXPECT_EQ(t01->Footprint(false)[0], 64);
    EXPECT_EQ(t01->Footprint(false)[1], CELL_LIST_END);
    EXPECT_EQ(t01->Overlap_Cells()[1], 65);
    EXPECT_EQ(TerrainType::Type_Record(3)->Overlap_Cells()[0], CELL_LIST_END);  // T04 covers no more

    const TerrainType* split = TerrainType::Type_Record(TerrainType::From_Name("split3"));
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(split->Type, 19);
    EXPECT_EQ(split->TerrainFlags, TerrainType::IS_SEEDER | TerrainType::SPAWNS_DAVEZOZO);
    EXPECT_EQ(split->FullName, 636);
    const TerrainType* rock = TerrainType::Type_Record(31);
    EXPECT_STREQ(rock->IniName, "ROCK7");
    EXPECT_EQ(rock->CenterBase, XY_Coord(608, 234));
    EXPECT_EQ(rock->Armor, 3);
    EXPECT_EQ(rock->MaxStrength, 1000);
    EXPECT_TRUE(rock->Is_Immune());
    EXPECT_TRUE(rock->Needs_Logic());
    EXPECT_EQ(TerrainType::From_Name("T19"), 255);
}

class TerrainOnMap : public GroundTest {
protected:
    void SetUp() override
    {
        GroundTest::SetUp();
        Use_Theater(THEATER_TEMPERATE);
    }

    Terrain* Tree(int cell, const char* name = "T01")
    {
        Terrain* tree = Terrain::Create(TerrainType::From_Name(name), CellIndex(cell));
        // ASSERT_NE cannot be used in a function that returns a value, so a failed Create is
        // reported here but the null still reaches the caller.
        EXPECT_NE(tree, nullptr);
        return tree;
    }
};

TEST_F(TerrainOnMap, TheSectionPlacesTypesOfTheTheaterOnly)
{
    ScenarioText text;
    text.Section("TERRAIN")
        .Key("200", "ROCK1,None")
        .Key("300", "T01,None")
        .Key("-1", "T01,None")
        .Key("4096", "T02,None")
        .Key("400", "NOTHING,None");
    Terrain::Read_INI(text.Text().c_str());
    // Of the five lines only T01 at 300 holds: ROCK1 is not of this theater, -1 and 4096 lie off
    // the grid and NOTHING is no type. The check is an ASSERT because the next line reads entry 0.
    ASSERT_EQ(Terrains.Count(), 1);
    Terrain* tree = Terrains[0];
    EXPECT_EQ(Coord_Cell(tree->Coord), 300);
    // The mask clears the low byte of each half, moving the point from the middle of the cell to
    // its corner. Body_Centre adds the type's CenterBase to that corner.
    EXPECT_EQ(tree->Coord, Cell_Coord(300) & 0xFF00FF00);
    EXPECT_EQ(tree->Target_Number(), 0x5000);
    EXPECT_EQ(tree->Body_Centre(), Coord_Add(tree->Coord, XY_Coord(117, 437)));
    // It blocks the cell below its own, and its image reaches the others.
    EXPECT_TRUE(Cell(364).OccupyFlags & OCCUPY_TERRAIN);
    EXPECT_EQ(Cell(364).Terrain_Here(), tree);
    EXPECT_EQ(Cell(365).Overlapper[2], tree);
    EXPECT_EQ(Cell(200).Terrain_Here(), nullptr);
}

TEST_F(TerrainOnMap, ATreeBurnsOnceAndTakesNoOtherDamageWhileBurning)
{
    Terrain* tree = Tree(300);
    // The damage is handed over in a variable and set afresh before each call, so no step depends
    // on what the call before left in it.
    int32_t damage = 50;
    EXPECT_EQ(tree->Absorb_Damage(damage, 0, 1, nullptr), RESULT_LIGHT);
    EXPECT_FALSE(tree->TerrainBits & Terrain::BURNING);
    const int16_t before = tree->Strength;

    damage = 20;
    EXPECT_NE(tree->Absorb_Damage(damage, 0, WARHEAD_FIRE, nullptr), RESULT_NONE);
    EXPECT_TRUE(tree->TerrainBits & Terrain::BURNING);
    const std::vector<groundtest::AnimMade> fire = groundtest::Made_Anims();
    ASSERT_EQ(fire.size(), 2u);
    EXPECT_EQ(fire[0].Anim, TERRAIN_ANIM_SMOKE);
    EXPECT_EQ(fire[1].Anim, TERRAIN_ANIM_FLAME);
    // The smoke comes first and the flame follows 15 frames later. Both hang on the tree.
    EXPECT_EQ(fire[1].Delay, 15);
    EXPECT_EQ(fire[0].Attached, tree);
    EXPECT_EQ(fire[1].Attached, tree);

    const int16_t burning = tree->Strength;
    EXPECT_LT(burning, before);
    damage = 100;
    EXPECT_EQ(tree->Absorb_Damage(damage, 0, 1, nullptr), RESULT_NONE);
    EXPECT_EQ(tree->Strength, burning);
    EXPECT_FALSE(tree->Ignite());  // once only

    // Burnt out with strength left, it stands.
    tree->Burn_Out();
    EXPECT_FALSE(tree->TerrainBits & (Terrain::BURNING | Terrain::CRUMBLING));

    // Immune types and warhead 0 take nothing.
    Terrain* rock = Tree(600, "TC01");
    damage = 500;
    EXPECT_EQ(rock->Absorb_Damage(damage, 0, 1, nullptr), RESULT_NONE);
    damage = 500;
    // The tree no longer burns here, so the missing damage is due to warhead 0 and not to the rule
    // for burning trees.
    EXPECT_EQ(tree->Absorb_Damage(damage, 0, 0, nullptr), RESULT_NONE);
}

TEST_F(TerrainOnMap, ADestroyedTreeCrumblesAwayOverItsFrames)
{
    Terrain* tree = Tree(300);
    EXPECT_EQ(tree->Shape_Frame(), 0);
    int32_t damage = 10000;
    EXPECT_EQ(tree->Absorb_Damage(damage, 0, 1, nullptr), RESULT_DESTROYED);
    EXPECT_TRUE(tree->TerrainBits & Terrain::CRUMBLING);
    EXPECT_EQ(tree->Shape_Frame(), 1);
    ASSERT_EQ(Logic.Used_Count(), 1);
    int frames = 0;
    // The limit of 100 keeps a tree that never goes away from hanging the test. Nine climbs of the
    // stage at two frames each make the 18 expected below.
    while (Terrains.Count() > 0 && frames < 100) {
        Logic.Frame_Update();
        ++frames;
    }
    // Ten frames: the stage climbs every second frame to the last one, 9.
    EXPECT_EQ(frames, 18);
    EXPECT_EQ(Terrains.Count(), 0);
    EXPECT_EQ(Logic.Used_Count(), 0);
    // The tree has left the pool by now, so the checks go through the cells and no longer touch
    // its pointer. Both the blocked cell and the overlapped one must have let go of it.
    EXPECT_FALSE(Cell(364).OccupyFlags & OCCUPY_TERRAIN);
    EXPECT_EQ(Cell(365).Overlapper[2], nullptr);
}

TEST_F(TerrainOnMap, ABurntOutTreeWithoutStrengthCrumbles)
{
    Terrain* tree = Tree(300);
    ASSERT_TRUE(tree->Ignite());
    // Set by hand after lighting, because Burn_Out decides by the strength left: zero crumbles,
    // anything above stands.
    tree->Strength = 0;
    tree->Burn_Out();
    EXPECT_TRUE(tree->TerrainBits & Terrain::CRUMBLING);
    const std::vector<groundtest::AnimMade> made = groundtest::Made_Anims();
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(made.back().Anim, TERRAIN_ANIM_BURN_OUT);
    // The last animation is free of the tree, which is about to vanish.
    EXPECT_EQ(made.back().Attached, nullptr);
}

TEST_F(TerrainOnMap, ASeederGrowsAndBurstsAgainAndAgain)
{
    Terrain* seeder = Tree(300, "SPLIT2");
    ASSERT_NE(seeder, nullptr);
    // Both random sources get fixed seeds, so growth and bursts fall on the same frames in each
    // run.
    Seed_Runtime_Random(5);
    RandomSeed = 77;
    int grown_at = -1;
    // Each burst leaves the seeder at stage 30.
    int bursts = 0;
    int last_stage = seeder->Stage;
    for (int frame = 0; frame < 60000 && bursts < 3; ++frame) {
        Logic.Frame_Update();
        if (grown_at < 0 && (seeder->TerrainBits & Terrain::GROWN)) {
            grown_at = frame;
            EXPECT_EQ(seeder->Stage, 22);
        }
        // Only the change to stage 30 counts as a burst. The seeder can rest at 30 for many
        // frames, and counting each of them would end the loop after a single burst.
        if (seeder->Stage == 30 && last_stage != 30) ++bursts;
        last_stage = seeder->Stage;
    }
    EXPECT_GE(grown_at, 0);
    EXPECT_EQ(bursts, 3);
    EXPECT_GE(seeder->Stage, 30);
    EXPECT_EQ(Terrains.Count(), 1);
    EXPECT_TRUE(Terrain_Spawns_Davezozo(seeder));
}

TEST_F(TerrainOnMap, EntryIsRefusedWhereTheFootprintMeetsAStructureOrLeavesTheGrid)
{
    const TerrainType& tree = *TerrainType::Type_Record(TerrainType::From_Name("T10"));  // blocks 64 and 65
    Terrain probe(&tree);
    // The probe is never placed and takes no slot in Terrains. Its check at 300 looks at 364 and
    // 365, so the building mark on 365 alone is enough to refuse it.
    EXPECT_EQ(probe.Cell_Entry_Check(300, 0), MOVE_OK);
    Cell(365).OccupyFlags |= OCCUPY_BUILDING;
    EXPECT_EQ(probe.Cell_Entry_Check(300, 0), 5);
    // Cleared so that the refusals at -1 and 4096 come from the cell number itself.
    Cell(365).OccupyFlags = 0;
    EXPECT_EQ(probe.Cell_Entry_Check(-1, 0), 5);
    EXPECT_EQ(probe.Cell_Entry_Check(4096, 0), 5);
    // The footprint of the bottom row lies off the grid and is not looked at.
    EXPECT_EQ(probe.Cell_Entry_Check(4050, 0), MOVE_OK);
    Cell(365).OccupyFlags |= OCCUPY_BUILDING;
    EXPECT_EQ(Terrain::Create(tree.Type, 300), nullptr);  // the slot is free again
    EXPECT_EQ(Terrains.Count(), 0);
}

TEST_F(TerrainOnMap, RadarSamplesComeFromFrameZeroCellByCell)
{
    Terrain* tree = Tree(300);
    const uint8_t colour = Shape_Frame_Colour("T01", 0);
    const uint8_t* corner = tree->Radar_Tile(300);
    ASSERT_NE(corner, nullptr);
    // The frame's edge of two pixels is empty: the first sample finds the block one step in.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(corner[i], colour) << i;
    EXPECT_NE(tree->Radar_Tile(365), nullptr);
    // The image is two cells wide, 300 and 301, so the cells at 302 and 299 get null and not a
    // blank tile.
    EXPECT_EQ(tree->Radar_Tile(302), nullptr);
    EXPECT_EQ(tree->Radar_Tile(299), nullptr);
}

}  // namespace
