/*
 * Follows the ground templates from the type table to the map cells they are stamped on. Names,
 * numbers and theaters are checked first, then the land a cell gets from its template and icon,
 * then the scenario lines that Template::Read_INI turns into cell contents. TemplateSection
 * prepares a temperate map with a W2 image that has a gap, and its Read helper also demands that
 * no template object outlives the reading. Theater images, map area and cells are shared state, so
 * the theater and the area must be set before any line is read.
 */
#include <set>
#include <string>

#include "tests/code/world/ground_fixture.h"
#include "tools/icon_writer.h"
#include "tools/map_writer.h"

namespace {

using groundtest::GroundTest;

TEST_F(GroundTest, TemplateTableHoldsEachNumberOnceAndTheTheaterCounts)
{
    std::set<std::string> names;
    int per_theater[4] = {};
    for (int i = 0; i < TEMPLATE_TYPE_COUNT; ++i) {
        const TemplateType* type = TemplateType::Type_Record(i);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->Type, i);
        // The insert fails on a name seen before. Names must be unique because From_Name has to
        // lead back to this same number.
        EXPECT_TRUE(names.insert(type->IniName).second) << type->IniName;
        EXPECT_EQ(TemplateType::From_Name(type->IniName), i);
        for (int theater = 0; theater < 4; ++theater) per_theater[theater] += type->In_Theater(theater);
        EXPECT_EQ(type->Kind_Of(), ClassKind::TemplateType);
        EXPECT_TRUE(type->Is_Immune());
    }
    EXPECT_EQ(per_theater[0], 166);
    EXPECT_EQ(per_theater[1], 1);
    EXPECT_EQ(per_theater[2], 142);
    EXPECT_EQ(per_theater[3], 140);
    EXPECT_EQ(TemplateType::From_Name("sh1"), 3);
    // Unknown and null names both give 255, which still fits the byte a cell stores, so it has to
    // be tested before use.
    EXPECT_EQ(TemplateType::From_Name("NOPE"), 255);
    EXPECT_EQ(TemplateType::From_Name(nullptr), 255);
    EXPECT_EQ(TemplateType::Type_Record(216), nullptr);
}

TEST_F(GroundTest, LandFollowsTheIconOfTheTemplate)
{
    struct Case {
        const char* Name;
        uint8_t Icon;
        LandType Land;
    };
    const Case cases[] = {{"BRIDGE1", 6, LAND_CLEAR}, {"BRIDGE1", 5, LAND_WATER}, {"SH1", 0, LAND_BEACH},
                          {"SH1", 6, LAND_WATER},     {"SH2", 4, LAND_ROCK},    {"CLEAR1", 0, LAND_CLEAR}};
    for (const Case& c : cases) {
        // The same cell serves every case, so Recompute_Land must work from the present TType and
        // TIcon alone. The two BRIDGE1 rows differ only in the icon, 6 against 5, yet give clear
        // ground and water.
        MapCell& cell = Cell(500);
        cell.TType = uint8_t(TemplateType::From_Name(c.Name));
        cell.TIcon = c.Icon;
        EXPECT_EQ(cell.Recompute_Land(), c.Land) << c.Name << " " << int(c.Icon);
    }
}

class TemplateSection : public GroundTest {
protected:
    void SetUp() override
    {
        GroundTest::SetUp();
        // W2 with its lower left position absent, searched before the theater's own.
        std::vector<IconTile> tiles(3);
        for (IconTile& tile : tiles) tile.Pixels.assign(ICON_TILE_BYTES, 9);
        MixMember member{"W2.TEM", {}};
        std::string error;
        // The map lists the positions of a 2 x 2 block row by row; 255 marks one without a tile.
        // The last position uses tile 2 but keeps its position number, 3, as the icon.
        ASSERT_TRUE(Make_Icon_Set(tiles, {0, 1, 255, 2}, member.Data, error)) << error;
        // The archive has to be in place before Use_Theater loads the images, or W2 would come
        // without its gap.
        Add_Archive("PATCH.MIX", {member});
        Use_Theater(THEATER_TEMPERATE);
        MapScreen.Set_Map_Area(1, 1, 62, 62);
    }

    void Read(const std::vector<std::pair<std::string, std::string>>& lines)
    {
        ScenarioText text;
        text.Section("TEMPLATE");
        for (const auto& [key, value] : lines) text.Key(key, value);
        Template::Read_INI(text.Text().c_str());
        // A template object exists only while its block is being stamped; the cells alone keep the
        // result.
        EXPECT_EQ(Templates.Count(), 0);
    }
};

TEST_F(TemplateSection, LinesStampTheirBlocksInFileOrder)
{
    const int w2 = TemplateType::From_Name("W2");
    Read({{"130", "W2"}});
    EXPECT_EQ(Cell(130).TType, w2);
    EXPECT_EQ(Cell(131).TIcon, 1);
    EXPECT_EQ(Cell(194).TType, TEMPLATE_NONE);  // the absent position keeps what it had
    EXPECT_EQ(Cell(195).TIcon, 3);
    EXPECT_EQ(Cell(130).Land, LAND_WATER);

    // A later line overwrites, and CLEAR1 turns the ground back into clear ground.
    Read({{"131", "SH3"}, {"130", "clear1"}});
    EXPECT_EQ(Cell(130).TType, TEMPLATE_NONE);
    EXPECT_EQ(Cell(130).TIcon, 0);
    EXPECT_EQ(Cell(131).TType, TemplateType::From_Name("SH3"));
    EXPECT_EQ(Cell(131).Land, LAND_ROCK);
    EXPECT_EQ(Cell(130).Land, LAND_CLEAR);
}

TEST_F(TemplateSection, BlocksStopAtThePlayableAreaAndTheRightEdge)
{
    MapScreen.Set_Map_Area(0, 0, 64, 64);
    const int rv = TemplateType::From_Name("RV01");  // 5 x 4
    // Cell 62 is row 0, column 62, so only two of the five columns fit. Icons count by template
    // width: cell 127 is row 1, column 1 of the block, 1 x 5 + 1 = 6. Running on would have put
    // icon 2 into cell 64.
    Read({{"62", "RV01"}});
    EXPECT_EQ(Cell(62).TType, rv);
    EXPECT_EQ(Cell(63).TIcon, 1);
    EXPECT_EQ(Cell(127).TIcon, 6);
    // Nothing ran on into the next rows' left edge.
    for (int cell : {64, 65, 66, 128, 192, 256}) EXPECT_EQ(Cell(cell).TType, TEMPLATE_NONE) << cell;

    MapScreen.Set_Map_Area(1, 1, 10, 10);
    Read({{"650", "RV01"}});  // row 10, column 10: only its top-left icon is inside
    EXPECT_EQ(Cell(650).TType, rv);
    EXPECT_EQ(Cell(651).TType, TEMPLATE_NONE);
    EXPECT_EQ(Cell(714).TType, TEMPLATE_NONE);
}

TEST_F(TemplateSection, BadLinesAreSkippedAndLeaveTheSlotFree)
{
    // Cell numbers run from 0 to 4095, and a number outside is dropped, neither wrapped nor
    // clamped to the first or last cell. The good line comes last on purpose: W1 at 201 can only
    // be stamped if the failed BR1 gave back the single slot.
    Read({{"-1", "W1"}, {"4096", "W1"}, {"70", "NOPE"}, {"200", "BR1"}, {"201", "W1"}});
    EXPECT_EQ(Cell(200).TType, TEMPLATE_NONE);  // a desert template has no image here
    EXPECT_EQ(Cell(201).TType, TemplateType::From_Name("W1"));
    EXPECT_EQ(Cell(0).TType, TEMPLATE_NONE);
    EXPECT_EQ(Cell(4095).TType, TEMPLATE_NONE);
    EXPECT_EQ(Cell(70).TType, TEMPLATE_NONE);

    // Made in limbo, the object holds the one slot and names itself by kind 7.
    GameObject* limbo = TemplateType::Type_Record(1)->Make_Instance(HOUSE_NONE);
    ASSERT_NE(limbo, nullptr);
    EXPECT_EQ(limbo->Target_Number(), 0x7000);
    // The limbo object still occupies the only slot, so this spawn fails. After the delete the
    // same call succeeds and frees the slot again by itself.
    EXPECT_FALSE(TemplateType::Type_Record(1)->Spawn_At(300, HOUSE_NONE));
    delete limbo;
    EXPECT_TRUE(TemplateType::Type_Record(1)->Spawn_At(300, HOUSE_NONE));
    EXPECT_EQ(Cell(300).TType, 1);
    EXPECT_EQ(Templates.Count(), 0);
}

TEST_F(TemplateSection, FootprintListsThePositionsWithIcons)
{
    const CellIndex* list = TemplateType::Type_Record(TemplateType::From_Name("W2"))->Footprint(false);
    EXPECT_EQ(list[0], 0);
    EXPECT_EQ(list[1], 1);
    // The offsets are cell steps in a map 64 wide, so 65 is one down and one right. The gap, 64,
    // is left out.
    EXPECT_EQ(list[2], 65);
    EXPECT_EQ(list[3], CELL_LIST_END);
    // Without an image there is nothing to list.
    EXPECT_EQ(TemplateType::Type_Record(TemplateType::From_Name("BR1"))->Footprint(false)[0], CELL_LIST_END);
}

TEST_F(GroundTest, AJungleMapTakesOnlyClearGround)
{
    Use_Theater(THEATER_JUNGLE);
    for (int i = 0; i < TEMPLATE_TYPE_COUNT; ++i) {
        EXPECT_EQ(TemplateType::Type_Record(i)->ImageData != nullptr, i == 0) << i;
    }
    ScenarioText text;
    text.Section("TEMPLATE").Key("100", "W1").Key("101", "CLEAR1");
    // The cell starts with a template in it, so the check at the end proves that CLEAR1 cleared it
    // and did not just find it empty.
    Cell(101).TType = 1;
    Template::Read_INI(text.Text().c_str());
    EXPECT_EQ(Cell(100).TType, TEMPLATE_NONE);
    EXPECT_EQ(Cell(101).TType, TEMPLATE_NONE);
}

}  // namespace
