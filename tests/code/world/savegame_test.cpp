/*
 * Saves a running world to numbered slots, reads it back and compares bytes, checksums and single
 * fields, then cuts or patches the saved files and expects a refusal that names the section and
 * leaves the world empty. SaveGameTest makes a temporary directory current and writes a demo
 * mission there; Start_World reads and runs it, while Slot and Put_Slot move raw bytes past the
 * save code. Byte positions come from the constants at the top and from counts in the file itself,
 * so a change of the file's layout must be followed here.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "code/interface/mouse.h"
#include "code/shell/globals.h"
#include "code/world/aircraft.h"
#include "code/world/anim.h"
#include "code/world/baselist.h"
#include "code/world/building.h"
#include "code/world/bullet.h"
#include "code/world/factory.h"
#include "code/world/house.h"
#include "code/world/infantry.h"
#include "code/world/logic.h"
#include "code/world/overlay.h"
#include "code/world/savegame.h"
#include "code/world/scenario.h"
#include "code/world/smudge.h"
#include "code/world/target.h"
#include "code/world/team.h"
#include "code/world/teamtype.h"
#include "code/world/template.h"
#include "code/world/terrain.h"
#include "code/world/trigger.h"
#include "code/world/unit.h"
#include "library/endian.h"
#include "library/globals.h"
#include "library/random.h"
#include "library/video/glyphcache.h"
#include "library/video/shapecache.h"
#include "tests/code/world/runner_fixture.h"
#include "tests/support/tempdir.h"
#include "tools/icon_writer.h"
#include "tools/scenario_writer.h"
#include "tools/shape_writer.h"
#include "tools/script_writer.h"
#include "tools/simrun/runner.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Where the sections start, read off a file's own counts.
constexpr size_t HEADER_SIZE = 53;
// The theater's one byte lies between the header and this length, which puts the length at 54, the
// screen image at 58, the cell count at 1744 and the first cell record at 1748.
constexpr size_t SCREEN_LENGTH_AT = HEADER_SIZE + 1;
constexpr size_t SCREEN_IMAGE_AT = SCREEN_LENGTH_AT + 4;
constexpr size_t CELL_COUNT_AT = SCREEN_IMAGE_AT + 1686;
constexpr size_t FIRST_CELL_AT = CELL_COUNT_AT + 4;
// From the end: the globals after the waypoints, and the waypoints.
constexpr size_t AFTER_WAYPOINTS = 1 + 1 + 4 + 4 + 4 + 512 + 8 + 4 + 512 + 512 + 1 + 1;
// 28 numbers of two bytes, 56 in all. With the 1564 bytes after them, the waypoints start 1620
// bytes before the end of a full file.
constexpr size_t WAYPOINT_BYTES = 28 * 2;

// Finds the end of the cell records by walking them, since their size varies: a two-byte cell
// number, a four-byte length and a 33-byte image that begins with the flags, then four more bytes
// if flag 0x10 is set. A flagged record followed by a plain one gives 1748 + 43 + 39 = 1830. The
// file must hold all the records it counts, as the walk does not look for its end.
size_t Heaps_At(const Bytes& file)
{
    size_t at = FIRST_CELL_AT;
    const uint32_t count = Get_LE32(&file[CELL_COUNT_AT]);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t flags = Get_LE32(&file[at + 6]);
        at += 2 + 4 + 33 + ((flags & 0x10) ? 4 : 0);
    }
    return at;
}

// An empty world still has all its map cells; only what stands in them is gone. Cell 1609 is
// looked at as a sample of the links from cells to objects.
bool World_Is_Empty()
{
    return Units.Count() == 0 && Infantry.Count() == 0 && Buildings.Count() == 0 && Aircraft.Count() == 0 &&
           Houses.Count() == 0 && TeamTypes.Count() == 0 && Teams.Count() == 0 && Triggers.Count() == 0 &&
           Terrains.Count() == 0 && Bullets.Count() == 0 && Anims.Count() == 0 && Factories.Count() == 0 &&
           Logic.Count() == 0 && SelectedObjects.Used_Count() == 0 && PlayerHouse == nullptr &&
           MapScreen.Count() == MAP_CELL_TOTAL && MapScreen[1609].OccupierPtr == nullptr;
}

class SaveGameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Here.emplace(Dir.Path());
        ASSERT_TRUE(Here->Entered());
        Runner_Start_Up();
        GameType = 0;
        SpecialFlags = 0;
        ScenarioNumber = 1;
        ScenarioSide = 0;
        ChosenHouse = HOUSE_GOODGUY;
        GameActive = 1;
        // A fixed seed, so that each test starts from the same random state.
        Seed_Runtime_Random(7);
        Write_World("SCG01EA");
    }
    void TearDown() override
    {
        runnertest::Leave_World();
        // Start_World sets this flag and Leave_World does not name it, so it is put back here.
        TempleNuked = false;
        Here.reset();
    }

    // The demo mission with team types, a cell trigger and a base list.
    void Write_World(const std::string& name)
    {
        WholeScenario world = Demo_Scenario(false);
        ScenarioText more;
        TeamTypeLine team;
        team.Name = "tm1";
        team.House = "BadGuy";
        team.MaxAllowed = 3;
        team.Classes = {{"E1", 2}, {"JEEP", 1}};
        team.Missions = {{"Guard", 5}, {"Loop", 0}};
        Add_Team_Types(more, {team});
        // The round trip looks for this trigger in cell 1610 again, and for the two base entries
        // added next.
        Add_Cell_Triggers(more, {{1610, "win1"}});
        Add_Base(more, {{"HAND", 226}, {"NUKE", 230}});
        Dir.Write(name + ".INI", world.Text + more.Text());
        Dir.Write(name + ".BIN", Bytes(world.Map.begin(), world.Map.end()));
    }

    // A running world: read, a team formed, a few frames run, one thing selected.
    void Start_World()
    {
        // The ASSERTs in this helper end only the helper; the test that called it goes on.
        ASSERT_TRUE(Read_Scenario("SCG01EA"));
        ASSERT_EQ(TeamTypes.Count(), 1);
        ASSERT_NE(TeamTypes[0]->Form_Team(), nullptr);
        AircraftObject* plane = new AircraftObject(AIRCRAFT_TRANSPORT, HOUSE_BADGUY);
        ASSERT_TRUE(plane && plane->Put_On_Map(Cell_Coord(900)));
        MapScreen.Theater = 2;  // the [MAP]'s, whose art this test does not load
        ASSERT_NE(Terrain::Create(0, 1100), nullptr);
        for (int frame = 0; frame < 20; ++frame) Runner_Frame();
        // Made after the twenty frames, so that it is still alive when the world is saved.
        ASSERT_NE(new Anim(ANIM_FIRE_SMALL, Cell_Coord(700), 0, 50), nullptr);
        ASSERT_GT(Units.Count(), 0);
        ASSERT_GT(Aircraft.Count(), 0);
        // Set at both ends, because a contact held by one end only makes the load refuse the file.
        Units[0]->Radio = Aircraft[0];
        Aircraft[0]->Radio = Units[0];
        ASSERT_GT(Terrains.Count(), 0);
        ASSERT_GT(Anims.Count(), 0);
        SelectedObjects.Append(Units[0]);
        // These last three values differ from what an emptied world or an older file would give,
        // so a load that passes them over is noticed.
        LastSabotagedType = 7;
        TempleNuked = true;
        std::strcpy(ActionMovie, "ACTION");
    }

    // A slot without a file gives an empty vector, so callers ask for the size before they index
    // it.
    Bytes Slot(int slot)
    {
        char name[16];
        Save_Game_Name(name, slot);
        std::ifstream in(Dir.Path(name), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    // Plants the bytes as they are, with no check, so that a test can offer a cut or altered file
    // to the load.
    void Put_Slot(int slot, const Bytes& bytes)
    {
        char name[16];
        Save_Game_Name(name, slot);
        Dir.Write(name, bytes);
    }

    testsupport::TempDir Dir;
    std::optional<testsupport::CurrentDir> Here;
};

// These are sizes of records in the file, not of the classes in memory. A changed size shifts
// everything behind it, and the 1795 of a house is used again below to find the second house.
TEST(SaveImageTest, EveryRecordHasItsSize)
{
    struct Case {
        const char* Name;
        int32_t Size, Expected;
    } cases[] = {
        {"House", House::IMAGE_SIZE, 1795}, {"TeamType", TeamType::IMAGE_SIZE, 159},
        {"Team", Team::IMAGE_SIZE, 69},     {"Trigger", Trigger::IMAGE_SIZE, 29},
        {"Aircraft", AircraftObject::IMAGE_SIZE, 178}, {"Anim", Anim::IMAGE_SIZE, 46},
        {"Building", Building::IMAGE_SIZE, 134}, {"Bullet", Bullet::IMAGE_SIZE, 60},
        {"Infantry", InfantryObject::IMAGE_SIZE, 167}, {"Overlay", Overlay::IMAGE_SIZE, 30},
        {"Smudge", Smudge::IMAGE_SIZE, 30}, {"Template", Template::IMAGE_SIZE, 30},
        {"Terrain", Terrain::IMAGE_SIZE, 38}, {"Unit", Unit::IMAGE_SIZE, 172},
        {"Factory", Factory::IMAGE_SIZE, 28},
    };
    for (const Case& c : cases) EXPECT_EQ(c.Size, c.Expected) << c.Name;
}

// The first hex digit of a type number names the table and the rest the record in it, so 0x2003 is
// record 3 of the unit types. Zero stands for no type in both directions.
TEST(SaveImageTest, TypeNumbersNameTheirTables)
{
    Runner_Start_Up();
    EXPECT_EQ(Type_To_Number(UnitType::Type_Record(3)), 0x2003u);
    EXPECT_EQ(Type_To_Number(InfantryType::Type_Record(1)), 0x3001u);
    EXPECT_EQ(Type_To_Number(BuildingType::Type_Record(4)), 0x4004u);
    EXPECT_EQ(Type_To_Number(AircraftType::Type_Record(2)), 0x6002u);
    EXPECT_EQ(Type_To_Number(nullptr), 0u);
    EXPECT_EQ(Number_To_Type(0x2003), UnitType::Type_Record(3));
    EXPECT_EQ(Number_To_Type(0x6002), AircraftType::Type_Record(2));
    // 0x20FF and 0x60FF name tables that exist, but with record 255, past their ends; a record out
    // of range must give null and not a stray pointer.
    for (uint32_t bad : {0u, 0x1FFFu, 0x5001u, 0x7000u, 0x20FFu, 0x60FFu}) {
        EXPECT_EQ(Number_To_Type(bad), nullptr) << bad;
    }
}

TEST_F(SaveGameTest, SaveLoadSaveGivesTheSameBytesAndTheSameWorld)
{
    Start_World();
    const uint32_t before = Runner_Checksum();
    // Kept beside the checksum because the live count belongs to the team type and must be right
    // again once the teams are loaded.
    const int32_t live = TeamTypes[0]->Live_Count();
    ASSERT_TRUE(Write_Saved_Game(1, "premier"));
    // Saving changes nothing in the world.
    EXPECT_EQ(Runner_Checksum(), before);
    const Bytes first = Slot(1);
    ASSERT_GT(first.size(), CELL_COUNT_AT);

    const int32_t frame = Frame;
    // Spoiled on purpose before the load: if they kept their old values, a load that never touched
    // them would pass as well.
    Frame = 999;
    std::strcpy(ActionMovie, "OTHER");
    LastSabotagedType = 255;
    TempleNuked = false;
    ASSERT_TRUE(Read_Saved_Game(1));
    EXPECT_EQ(Frame, frame);
    EXPECT_TRUE(TempleNuked);
    EXPECT_EQ(Runner_Checksum(), before);
    EXPECT_EQ(TeamTypes[0]->Live_Count(), live);
    EXPECT_STREQ(ActionMovie, "ACTION");
    EXPECT_EQ(LastSabotagedType, 7);
    ASSERT_EQ(SelectedObjects.Used_Count(), 1);
    // Comparing addresses shows that the saved links were turned back into pointers to the loaded
    // objects. The same holds for the two radio contacts.
    EXPECT_EQ(SelectedObjects[0], Units[0]);
    EXPECT_EQ(Units[0]->Radio, Aircraft[0]);
    EXPECT_EQ(Aircraft[0]->Radio, Units[0]);
    EXPECT_EQ(PlayerHouse, House::Find_By_Type(HOUSE_GOODGUY));
    EXPECT_STREQ(ScenarioName, "SCG01EA");
    EXPECT_EQ(MapScreen[1610].Trigger_Here(), Triggers[0]);
    EXPECT_EQ(Base.Nodes.Used_Count(), 2);
    // The loaded house triggers are back in their lists, once.
    int32_t listed = 0;
    for (int id = 0; id < HOUSE_TYPE_COUNT; ++id) listed += House_Triggers(id).Used_Count();
    int32_t owned = 0;
    for (int32_t i = 0; i < Triggers.Count(); ++i) owned += Triggers[i]->House != HOUSE_NONE;
    // A trigger put in its list twice would make listed larger than owned, and one left out would
    // make it smaller.
    EXPECT_EQ(listed, owned);

    ASSERT_TRUE(Write_Saved_Game(2, "premier"));
    // Equal bytes also cover the fields no check above names. The description has to be the same
    // in both saves, since the header holds it.
    EXPECT_EQ(Slot(2), first);
    // The loaded world runs on.
    for (int n = 0; n < 10; ++n) Runner_Frame();
}

// Builds the 48 bytes the twelve words should give, finds them in the file and demands that they
// occur once. Word 1 holds 0x01A1B2C0 and so must appear as C0 B2 A1 01; a swapped pair of words
// or bytes would leave the search without a match.
TEST_F(SaveGameTest, TheScoreWordsAreWrittenInTheirOrderLittleEndian)
{
    Start_World();
    // A distinct value per word: its index in the high byte, a sign in one.
    for (int i = 0; i < 12; ++i) ScoreRecord.*SCORE_WORDS[i] = int32_t(0x00A1B2C0u | uint32_t(i) << 24);
    // Replaces one of the patterned values before the expected bytes are built, so that a negative
    // number is written and read too.
    ScoreRecord.MissionTime = -4;
    Bytes expected;
    for (int i = 0; i < 12; ++i) {
        const uint32_t word = uint32_t(ScoreRecord.*SCORE_WORDS[i]);
        for (int b = 0; b < 4; ++b) expected.push_back(uint8_t(word >> (8 * b)));
    }
    ASSERT_TRUE(Write_Saved_Game(1, ""));
    const Bytes file = Slot(1);
    const auto at = std::search(file.begin(), file.end(), expected.begin(), expected.end());
    ASSERT_NE(at, file.end());
    // The search starts one byte past the first match, so a second copy anywhere later would be
    // found.
    EXPECT_EQ(std::search(at + 1, file.end(), expected.begin(), expected.end()), file.end());
    // It lies past the cells.
    EXPECT_GT(at - file.begin(), std::ptrdiff_t(FIRST_CELL_AT));

    const MissionScore saved = ScoreRecord;
    // Cleared so that the values compared below can only have come from the file.
    ScoreRecord = MissionScore{};
    ASSERT_TRUE(Read_Saved_Game(1));
    for (auto word : SCORE_WORDS) EXPECT_EQ(ScoreRecord.*word, saved.*word);
    EXPECT_EQ(ScoreRecord.MissionTime, -4);
    EXPECT_EQ(ScoreRecord.UnitsLostBadGuy, int32_t(0x01A1B2C0));
    // Emptying the scenario zeroes every word.
    Empty_Scenario();
    for (auto word : SCORE_WORDS) EXPECT_EQ(ScoreRecord.*word, 0);
}

TEST_F(SaveGameTest, TheHeaderHoldsTheDescriptionLineCutTo40)
{
    Start_World();
    ASSERT_TRUE(Write_Saved_Game(3, "abc"));
    const Bytes file = Slot(3);
    // The text is closed by a line end, a zero and 0x1A. With 40 characters of text these four
    // bytes fill the 44-byte field exactly, which is why longer descriptions are cut at 40.
    const unsigned char line[] = {'a', 'b', 'c', '\r', '\n', 0, 0x1A};
    ASSERT_GE(file.size(), HEADER_SIZE);
    EXPECT_TRUE(std::equal(std::begin(line), std::end(line), file.begin()));
    for (size_t i = sizeof line; i < 44; ++i) EXPECT_EQ(file[i], 0) << i;
    // After the text come the scenario number in four bytes, the house in one and the version in
    // four: 44 + 4 + 1 + 4 = 53, the header's size.
    EXPECT_EQ(Get_LE32(&file[44]), 1u);
    EXPECT_EQ(file[48], HOUSE_GOODGUY);
    EXPECT_EQ(Get_LE32(&file[49]), SAVE_GAME_VERSION);

    char description[SAVE_DESCRIPTION_SIZE];
    int32_t number = 0;
    HouseTypeId house = HOUSE_NONE;
    ASSERT_TRUE(Read_Saved_Game_Header(3, description, number, house));
    EXPECT_STREQ(description, "abc");
    EXPECT_EQ(number, 1);
    EXPECT_EQ(house, HOUSE_GOODGUY);

    const std::string longer(60, 'x');
    ASSERT_TRUE(Write_Saved_Game(4, longer.c_str()));
    ASSERT_TRUE(Read_Saved_Game_Header(4, description, number, house));
    EXPECT_EQ(std::string(description), std::string(40, 'x'));
    EXPECT_FALSE(Read_Saved_Game_Header(5, description, number, house));

    // Another version is refused, but what was read is given out.
    Bytes other = file;
    // Flips the lowest bit of the version word and leaves the rest of the header valid.
    other[49] ^= 1;
    Dir.Write("SAVEGAME.006", other);
    // Reset first, so that the right values afterwards prove this failed call wrote them.
    number = 0;
    house = HOUSE_NONE;
    EXPECT_FALSE(Read_Saved_Game_Header(6, description, number, house));
    EXPECT_STREQ(description, "abc");
    EXPECT_EQ(number, 1);
    EXPECT_EQ(house, HOUSE_GOODGUY);
    // Twenty bytes end inside the 44-byte description field, so not even the text is whole and an
    // empty one is given out.
    Dir.Write("SAVEGAME.007", Bytes(file.begin(), file.begin() + 20));
    EXPECT_FALSE(Read_Saved_Game_Header(7, description, number, house));
    EXPECT_STREQ(description, "");
}

TEST_F(SaveGameTest, OnlyCellsThatDifferFromAnEmptyOneAreWritten)
{
    // Brings every cell back to its default, so the two flags set next are the only differences
    // the save can find.
    Empty_Scenario();
    MapScreen[100].Flags |= 0x04;  // mapped, nothing else
    MapScreen[101].Flags |= 0x02;  // under the cursor: not kept
    ASSERT_TRUE(Write_Saved_Game(1, ""));
    const Bytes file = Slot(1);
    ASSERT_GT(file.size(), FIRST_CELL_AT + 2);
    EXPECT_EQ(Get_LE32(&file[CELL_COUNT_AT]), 1u);
    EXPECT_EQ(Get_LE16(&file[FIRST_CELL_AT]), 100u);
    // An empty selection: a count of 0 and nothing after it.
    const size_t count_at = file.size() - AFTER_WAYPOINTS - WAYPOINT_BYTES - 4;
    // With nothing selected, the count is the last four bytes before the waypoints. Each selected
    // object would push it four bytes further from the end.
    EXPECT_EQ(Get_LE32(&file[count_at]), 0u);
}

// Cuts the file from its end, one field after another, and expects the load to succeed each time.
// The waypoints are the last part a file must have.
TEST_F(SaveGameTest, TheGlobalsAfterTheWaypointsMayBeMissing)
{
    Start_World();
    ASSERT_TRUE(Write_Saved_Game(1, ""));
    const Bytes file = Slot(1);
    // Cut is counted from the end of the file. "KEEP" means the load left the movie alone, while
    // 255 is a value the load sets itself when the file has none.
    struct Case {
        size_t Cut;
        const char* Action;
        uint8_t Sabotaged;
    } cases[] = {
        {1, "ACTION", 7},              // written before the temple's fall was kept
        {2, "ACTION", 255},            // nor the sabotaged type
        {2 + 512, "KEEP", 255},        // nor the action movie
        {AFTER_WAYPOINTS, "KEEP", 255},
    };
    for (const Case& c : cases) {
        Put_Slot(2, Bytes(file.begin(), file.end() - long(c.Cut)));
        // Set anew for each case. With 2 bytes cut, for example, the movie still comes from the
        // file, but the sabotaged type must turn from 9 into 255 and the temple's flag into false.
        std::strcpy(ActionMovie, "KEEP");
        LastSabotagedType = 9;
        TempleNuked = true;
        EXPECT_TRUE(Read_Saved_Game(2)) << c.Cut;
        EXPECT_STREQ(ActionMovie, c.Action) << c.Cut;
        EXPECT_EQ(LastSabotagedType, c.Sabotaged) << c.Cut;
        EXPECT_FALSE(TempleNuked) << c.Cut;
        EXPECT_GT(Units.Count(), 0);
    }
}

TEST_F(SaveGameTest, ACutFileIsRefusedAndLeavesTheWorldEmpty)
{
    Start_World();
    ASSERT_TRUE(Write_Saved_Game(1, ""));
    const Bytes file = Slot(1);
    // The first length that is accepted: the test before this one loads a file cut exactly here,
    // so each cut below must be shorter.
    const size_t waypoints_end = file.size() - AFTER_WAYPOINTS;
    std::vector<size_t> cuts = {HEADER_SIZE - 1, HEADER_SIZE, SCREEN_LENGTH_AT + 2, CELL_COUNT_AT, FIRST_CELL_AT + 1,
                                Heaps_At(file), Heaps_At(file) + 6, waypoints_end - 1};
    // The odd step makes the cuts fall at different places inside the records, not just at their
    // edges.
    for (size_t cut = HEADER_SIZE; cut < waypoints_end; cut += 211) cuts.push_back(cut);
    for (size_t cut : cuts) {
        Put_Slot(2, Bytes(file.begin(), file.begin() + long(cut)));
        // A full world is loaded before each attempt, so that an empty one afterwards is the work
        // of the refused load.
        ASSERT_TRUE(Read_Saved_Game(1));
        EXPECT_FALSE(Read_Saved_Game(2)) << cut;
        // 49 is where the version word starts. The shortest cut in the list, 52, ends inside that
        // word and already empties the world, while the cut at 30 further down does not.
        if (cut >= HEADER_SIZE - 4) {
            EXPECT_TRUE(World_Is_Empty()) << cut;
        }
    }
    // Cut inside the header, the world is left as it was.
    ASSERT_TRUE(Read_Saved_Game(1));
    Put_Slot(2, Bytes(file.begin(), file.begin() + 30));
    EXPECT_FALSE(Read_Saved_Game(2));
    EXPECT_GT(Units.Count(), 0);
}

// Changes one field at a time in an otherwise good file. Each refusal must name the section where
// the bad value was met, and nothing read before that point may stay behind.
TEST_F(SaveGameTest, CraftedFilesAreRefusedWithTheWorldEmptyAndTheNextStartIsClean)
{
    Start_World();
    ASSERT_TRUE(Write_Saved_Game(1, ""));
    const Bytes file = Slot(1);
    const size_t heaps = Heaps_At(file);
    // The first cell record holds an occupant; find the first that does.
    size_t occupied = FIRST_CELL_AT;
    // The occupant's link is 12 bytes into the cell image, which itself starts 6 bytes into the
    // record. Zero means no occupant.
    while (Get_LE32(&file[occupied + 6 + 12]) == 0) {
        occupied += 2 + 4 + 33 + ((Get_LE32(&file[occupied + 6]) & 0x10) ? 4 : 0);
        ASSERT_LT(occupied, heaps);
    }
    // Past the house count, the first house's slot number and length, and its image, so this is
    // the second house's slot number, heaps + 1807. The duplicate case writes the first house's
    // slot there.
    const size_t second_house = heaps + 4 + 4 + 4 + 1795;
    // The globals before the waypoints: house, mission, frame, two movies, the selection.
    ASSERT_EQ(SelectedObjects.Used_Count(), 1);
    // Counted back from the end with one selected object: its link, the selection's count and the
    // two movies follow the frame, which puts it 2656 bytes before the end.
    const size_t frame_at = file.size() - AFTER_WAYPOINTS - WAYPOINT_BYTES - 4 - 4 - 512 - 512 - 4;
    // Proves the sum above before anything is patched; if a global were added to the file, the
    // frame cases would otherwise hit another field.
    ASSERT_EQ(Get_LE32(&file[frame_at]), uint32_t(Frame));
    // Many values lie just past a limit: 0x0695 is 1685, one short of the screen image's 1686, and
    // 0x1001 is 4097 cells, one more than the map has. The frame 0x7FFFFFF0 is positive but only
    // 15 below the largest int32_t.
    struct Case {
        const char* Name;
        size_t At;
        std::vector<unsigned char> Bytes;
        const char* Section;
    } cases[] = {
        {"version", 49, {0x98, 0x18, 0x00, 0x01}, "version"},
        {"screen image length", SCREEN_LENGTH_AT, {0x95, 0x06, 0, 0}, "map"},
        {"cell image length", FIRST_CELL_AT + 2, {32, 0, 0, 0}, "map"},
        {"cell 4096", FIRST_CELL_AT, {0x00, 0x10}, "map"},
        {"cell count", CELL_COUNT_AT, {0x01, 0x10, 0, 0}, "map"},
        {"theater", HEADER_SIZE, {7}, "map"},
        {"view outside the map", SCREEN_IMAGE_AT + 264, {0xFF, 0x7F, 0, 0}, "map"},
        {"desired view outside the map", SCREEN_IMAGE_AT + 522, {0xFF, 0x7F, 0, 0}, "map"},
        {"cursor cell 4096", SCREEN_IMAGE_AT + 510, {0x00, 0x10}, "map"},
        {"cursor cell -2", SCREEN_IMAGE_AT + 510, {0xFE, 0xFF}, "map"},
        {"duplicate slot", second_house, {uint8_t(Get_LE32(&file[heaps + 4])), 0, 0, 0}, "houses"},
        {"house count", heaps, {13, 0, 0, 0}, "houses"},
        {"house count -1", heaps, {0xFF, 0xFF, 0xFF, 0xFF}, "houses"},
        {"dead occupant", occupied + 6 + 12, {0x2B, 0x31, 0, 0}, "links"},  // vehicle slot 299
        {"occupant number", occupied + 6 + 12, {0x01, 0x00, 0x01, 0}, "links"},
        {"cell template", FIRST_CELL_AT + 6 + 4, {250}, "map"},
        {"frame", frame_at, {0xF0, 0xFF, 0xFF, 0x7F}, "globals"},
        {"negative frame", frame_at, {0xFF, 0xFF, 0xFF, 0xFF}, "globals"},
    };
    for (const Case& c : cases) {
        Bytes crafted = file;
        ASSERT_LE(c.At + c.Bytes.size(), crafted.size()) << c.Name;
        std::copy(c.Bytes.begin(), c.Bytes.end(), crafted.begin() + long(c.At));
        Put_Slot(2, crafted);
        ASSERT_TRUE(Read_Saved_Game(1));
        // A load that succeeds clears the refusal text, so the text read after the next load
        // belongs to that one.
        EXPECT_STREQ(Saved_Game_Refusal(), "");
        EXPECT_FALSE(Read_Saved_Game(2)) << c.Name;
        EXPECT_STREQ(Saved_Game_Refusal(), c.Section) << c.Name;
        EXPECT_TRUE(World_Is_Empty()) << c.Name;
    }
    // The next load and the next scenario both start from a clean world.
    ASSERT_TRUE(Read_Saved_Game(1));
    EXPECT_GT(Units.Count(), 0);
    // Ends 100 bytes into the heaps, so the cells have been read by the time the file runs out.
    Put_Slot(2, Bytes(file.begin(), file.begin() + long(heaps) + 100));
    EXPECT_FALSE(Read_Saved_Game(2));
    ASSERT_TRUE(Read_Scenario("SCG01EA"));
    for (int frame = 0; frame < 20; ++frame) Runner_Frame();
    EXPECT_GT(Units.Count(), 0);
}

// Saves a screen with known radar and power bar values, finds them in the file by the plot list,
// and spoils one at a time. The values must agree with each other before the save, or the
// untouched file at the end would be refused as well.
TEST_F(SaveGameTest, CraftedRadarAndPowerBarFieldsAreRefused)
{
    Start_World();
    MapScreen.Zoom = 6;
    // The radar shows the view's corner, where a load puts it again.
    MapScreen.TacticalCoord = MapScreen.DesiredTacticalCoord = Cell_Coord(XY_Cell(1, 1));
    MapScreen.RadarColumn = MapScreen.RadarRow = 1;
    MapScreen.ViewWidth = MapScreen.ViewHeight = 21;
    // The image is the view times the zoom, 21 * 6 = 126; the case that writes 127 breaks just
    // this rule.
    MapScreen.ImageWidth = MapScreen.ImageHeight = 126;
    MapScreen.PixelX = MapScreen.PixelY = 1;
    MapScreen.PlotCount = 3;
    for (int i = 0; i < RADAR_DOT_MAX; ++i) MapScreen.PlotList[i] = int16_t(4000 - i);
    MapScreen.DrainWobble = 5;
    ASSERT_TRUE(Write_Saved_Game(1, ""));
    const Bytes file = Slot(1);
    // The plot list is found by its cells; the other fields lie around it.
    const unsigned char plots[] = {0xA0, 0x0F, 0x9F, 0x0F, 0x9E, 0x0F};
    // The plots 4000, 3999 and 3998 are A0 0F, 9F 0F and 9E 0F in the file, a run of bytes
    // unlikely to turn up elsewhere.
    const auto found = std::search(file.begin() + long(SCREEN_LENGTH_AT), file.end(), plots, plots + 6);
    ASSERT_NE(found, file.end());
    const size_t list = size_t(found - file.begin());
    const size_t power = list + 2 * RADAR_DOT_MAX;
    // The places are relative to the list: the zoom is 4 bytes before it and the plot count 8.
    // "view past the grid" writes column 44, and 44 + 21 = 65 is one more than the 64 columns of
    // the map.
    struct Case {
        const char* Name;
        size_t At;
        std::vector<unsigned char> Bytes;
    } cases[] = {
        {"zoom 0", list - 4, {0, 0, 0, 0}},
        {"zoom 129", list - 4, {129, 0, 0, 0}},
        {"view past the grid", list - 44, {44, 0, 0, 0}},
        {"negative view column", list - 44, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"image not the view", list - 24, {127, 0, 0, 0}},
        {"plot count 201", list - 8, {201, 0, 0, 0}},
        {"plot 4096", list, {0x00, 0x10}},
        {"wobble 13", power + 6 * 4 + 1 + 6 * 4, {13, 0, 0, 0}},
        {"walk away from the level", power + 6 * 4 + 1 + 2 * 4, {50, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Bytes crafted = file;
        std::copy(c.Bytes.begin(), c.Bytes.end(), crafted.begin() + long(c.At));
        Put_Slot(2, crafted);
        EXPECT_FALSE(Read_Saved_Game(2)) << c.Name;
        EXPECT_STREQ(Saved_Game_Refusal(), "map") << c.Name;
        EXPECT_TRUE(World_Is_Empty()) << c.Name;
    }
    // The file without a patch is accepted, so the refusals above came from the patched values
    // alone.
    ASSERT_TRUE(Read_Saved_Game(1));
    EXPECT_EQ(MapScreen.Zoom, 6);
    // The cell is derived from the view's corner: row 1, column 1 gives 64 + 1 = 65.
    EXPECT_EQ(MapScreen.RadarCell, 65);
    EXPECT_EQ(MapScreen.PlotCount, 3);
    EXPECT_EQ(MapScreen.PlotList[2], 3998);
    EXPECT_EQ(MapScreen.DrainWobble, 5);
}

// The strips lie in the screen image where their geometry (icon 64 x 48,
// pitch 70, offset 3, spacing 2) is written; what they hold is checked.
TEST_F(SaveGameTest, CraftedStripsAreRefusedAndSavedOnesComeBack)
{
    Start_World();
    MapScreen.Add(2, 0);
    MapScreen.Add(PRODUCE_SPECIAL, SPECIAL_ION_CANNON);
    // A job under way: its entry names the factory.
    PlayerHouse->Credits = 5000;
    ASSERT_EQ(PlayerHouse->Begin_Build(2, 0), 0);
    // A copy, because the load writes over the column itself.
    const SidebarStrip saved = MapScreen.Column[1];
    ASSERT_NE(saved.Entries[0].Factory, -1);
    ASSERT_EQ(saved.EntryCount, 2);
    ASSERT_TRUE(Write_Saved_Game(1, ""));
    const Bytes file = Slot(1);
    const size_t screen = SCREEN_LENGTH_AT + 4;
    std::vector<size_t> found;
    // Moves on by single bytes, as the fields in the image need not be aligned, and stops where
    // the twenty bytes of the pattern would no longer fit.
    for (size_t at = screen; at + 20 <= screen + 1686; ++at) {
        bool match = true;
        const uint32_t pattern[5] = {64, 48, 70, 3, 2};
        for (int i = 0; i < 5 && match; ++i) match = Get_LE32(&file[at + 4 * size_t(i)]) == pattern[i];
        if (match) found.push_back(at);
    }
    // One match for each strip. Any other number would mean the pattern is no longer a sure mark,
    // and the positions derived from it would be wrong.
    ASSERT_EQ(found.size(), 2u);
    const size_t strip = found[1];
    const size_t flags = strip + 32;
    const size_t top = flags + 1;
    const size_t slide = top + 8;
    const size_t count = slide + 4;
    // An entry takes five bytes: the id in two, the kind in one and the factory in two. The second
    // entry therefore starts at entry + 5, where the "special 4" case writes its id.
    const size_t entry = count + 4;
    // The last strip's entries and the fields after them fit the image.
    ASSERT_LE(entry + 5 * STRIP_ENTRY_MAX + 1 + 22 + 33 + 4, screen + 1686);

    ASSERT_TRUE(Read_Saved_Game(1));
    EXPECT_TRUE(MapScreen.Is_On());
    const SidebarStrip& loaded = MapScreen.Column[1];
    ASSERT_EQ(loaded.EntryCount, 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(loaded.Entries[i].Kind, saved.Entries[i].Kind);
        EXPECT_EQ(loaded.Entries[i].Id, saved.Entries[i].Id);
        EXPECT_EQ(loaded.Entries[i].Factory, saved.Entries[i].Factory);
    }

    // Factory 7 is a possible number and is refused only under "links", when no such factory is
    // found; -2 is below the -1 that means none and is refused with the map.
    struct Case {
        const char* Name;
        size_t At;
        std::vector<unsigned char> Bytes;
        const char* Section = "map";
    } cases[] = {
        {"31 entries", count, {31, 0, 0, 0}},
        {"negative count", count, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"top past the count", top, {2, 0, 0, 0}},
        {"slide offset 49", slide, {49, 0, 0, 0}},
        {"kind 3", entry + 2, {3}},
        {"infantry id 20", entry, {20, 0}},
        {"special 4", entry + 5, {4, 0}},
        {"no such factory", entry + 3, {7, 0}, "links"},
        {"factory -2", entry + 3, {0xFE, 0xFF}},
        {"icon height past any screen", strip + 4, {0x00, 0x00, 0x00, 0x40}},
        {"negative spacing", strip + 16, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"strip y past any screen", strip + 24, {0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const Case& c : cases) {
        Bytes crafted = file;
        std::copy(c.Bytes.begin(), c.Bytes.end(), crafted.begin() + long(c.At));
        Put_Slot(2, crafted);
        ASSERT_TRUE(Read_Saved_Game(1));
        EXPECT_FALSE(Read_Saved_Game(2)) << c.Name;
        EXPECT_STREQ(Saved_Game_Refusal(), c.Section) << c.Name;
        EXPECT_TRUE(World_Is_Empty()) << c.Name;
    }
    // The refused geometry is not left for the next strip buttons.
    EXPECT_EQ(MapScreen.Column[1].Y, saved.Y);
    EXPECT_EQ(MapScreen.Column[1].IconHeight, saved.IconHeight);
}

// The old map's art must not stay registered: its memory goes with the theater.
TEST_F(SaveGameTest, EmptyingTheWorldAndLoadingAnotherTheaterLetTheOldArtGo)
{
    // Registers an icon set and a theater shape by hand, then checks what is left of them after
    // the world is emptied and after a save of another theater is loaded.
    Start_World();
    ASSERT_TRUE(Write_Saved_Game(1, ""));
    uint64_t (*const saved_probe)() = Shape_Cache_Memory_Probe;
    Reset_Shape_Cache();
    // Reports 64 megabytes whatever the machine has, so the cache starts under the same conditions
    // everywhere. The real probe is put back at the end.
    Shape_Cache_Memory_Probe = [] { return uint64_t(64) << 20; };
    ASSERT_EQ(Init_Shape_Cache(), 1);
    std::vector<IconTile> tiles(2);
    for (IconTile& tile : tiles) tile.Pixels.assign(ICON_TILE_BYTES, 9);
    Bytes set;
    std::string error;
    ASSERT_TRUE(Make_Icon_Set(tiles, {0, 1}, set, error)) << error;
    std::vector<uint8_t> shape;
    ASSERT_TRUE(Make_Shape_File(Sample_Shape_Source(8, 8, 2, 5), shape, error)) << error;
    // One byte for each pixel of the 8 x 8 frame.
    std::vector<uint8_t> work(64);

    for (const bool by_load : {false, true}) {
        SCOPED_TRACE(by_load);
        Add_Icon_Set_To_Cache(set.data(), 0);
        ASSERT_EQ(Find_Icon_Set_Slot(set.data()), 0);
        // The mode is on for this one decode only, which makes the frame count as theater art and
        // moves the next slot from 1000 to 1001.
        TheaterShapeMode = 1;
        ASSERT_NE(Decode_Shape_Frame(shape.data(), int32_t(shape.size()), 0, work.data()), nullptr);
        TheaterShapeMode = 0;
        ASSERT_EQ(NextTheaterShapeSlot, 1001);
        if (by_load) {
            // The save's map is of theater 2.
            MapScreen.Theater = 1;
            // The running world is made to look like theater 1, so that loading the save, which is
            // of theater 2, is a change of theater.
            LastTheater = 1;
            ASSERT_TRUE(Read_Saved_Game(1));
            EXPECT_EQ(MapScreen.Theater, 2);
            Close_Theater_Archives();
        } else {
            Empty_Scenario();
        }
        EXPECT_EQ(Find_Icon_Set_Slot(set.data()), -1);
        // Both ways drop the icon set, but only the change of theater sets the shape slots back.
        // Clear_Theater_Shapes follows so that the second round also starts from 1000.
        EXPECT_EQ(NextTheaterShapeSlot, by_load ? 1000 : 1001);
        Clear_Theater_Shapes();
    }
    Reset_Shape_Cache();
    Shape_Cache_Memory_Probe = saved_probe;
}

// A contact held by one end only would leave the other pointing at a freed
// object once the first is deleted: such a file is refused.
TEST_F(SaveGameTest, AOneSidedRadioContactIsRefused)
{
    Start_World();
    ASSERT_TRUE(Write_Saved_Game(1, ""));
    // Start_World has already joined two objects by radio, so only those without a contact are
    // gathered; using a joined one would break a second pair too.
    std::vector<TechnoObject*> free;
    for (int32_t i = 0; i < Units.Count(); ++i) {
        if (!Units[i]->Radio) free.push_back(Units[i]);
    }
    for (int32_t i = 0; i < Buildings.Count(); ++i) {
        if (!Buildings[i]->Radio) free.push_back(Buildings[i]);
    }
    ASSERT_GE(free.size(), 2u);
    TechnoObject* caller = free[0];
    caller->Radio = free[1];
    ASSERT_TRUE(Write_Saved_Game(2, ""));
    // The one-sided contact is needed only in the file. It is taken back before the load, which
    // deletes the live objects.
    caller->Radio = nullptr;
    EXPECT_FALSE(Read_Saved_Game(2));
    EXPECT_TRUE(World_Is_Empty());
    EXPECT_TRUE(Read_Saved_Game(1));
}

// A cell may still hold a pointer to a deleted object. The save must write it as no link without
// touching the live cell, since saving may not change the running game.
TEST_F(SaveGameTest, AMarkADeadObjectLeftIsWrittenAsNoneAndKeptInTheLiveMap)
{
    Start_World();
    Anim* gone = new Anim(ANIM_FIRE_SMALL, Cell_Coord(2000), 0, 50);
    ASSERT_NE(gone, nullptr);
    MapCell& cell = MapScreen[2000];
    // An overlap entry that is still free while the animation lives, so that no other object's
    // mark is overwritten below.
    int spare = 0;
    while (spare < 3 && cell.Overlapper[spare]) ++spare;
    ASSERT_LT(spare, 3);
    // The pointer is put in the cell after the delete, because the aim is a mark whose object is
    // already gone.
    delete gone;
    cell.Overlapper[spare] = gone;
    ASSERT_TRUE(Write_Saved_Game(1, ""));
    EXPECT_EQ(MapScreen[2000].Overlapper[spare], gone);
    ASSERT_TRUE(Read_Saved_Game(1));
    EXPECT_EQ(MapScreen[2000].Overlapper[spare], nullptr);
}

// A cell named twice holds what its last record says, and its links are
// decoded once whichever record brought them.
TEST_F(SaveGameTest, ACellNamedTwiceHoldsItsLastRecord)
{
    Start_World();
    const uint32_t before = Runner_Checksum();
    ASSERT_TRUE(Write_Saved_Game(1, ""));
    const Bytes file = Slot(1);
    const size_t heaps = Heaps_At(file);
    size_t occupied = FIRST_CELL_AT;
    // The same sum as in Heaps_At, 39 bytes or 43 with flag 0x10; it is used both to walk the
    // records and to copy one whole.
    auto record_size = [&file](size_t at) { return 2 + 4 + 33 + ((Get_LE32(&file[at + 6]) & 0x10) ? 4u : 0u); };
    while (Get_LE32(&file[occupied + 6 + 12]) == 0) {
        occupied += record_size(occupied);
        ASSERT_LT(occupied, heaps);
    }
    const int cell = Get_LE16(&file[occupied]);
    // The address can be compared after a load because a loaded object goes back to its old slot
    // in the heap.
    GameObject* const occupant = MapScreen[cell].OccupierPtr;
    ASSERT_NE(occupant, nullptr);
    const Bytes record(file.begin() + long(occupied), file.begin() + long(occupied + record_size(occupied)));
    Bytes emptied = record;
    // Clears sixteen bytes from the occupant on, which are four links of four bytes, and leaves
    // the flags and the rest of the image as they were.
    std::fill(emptied.begin() + 6 + 12, emptied.begin() + 6 + 28, 0);
    const struct {
        const char* Name;
        Bytes Added;
        bool Occupied;
    } cases[] = {{"the same record again", record, true}, {"then without its links", emptied, false}};
    for (const auto& c : cases) {
        Bytes crafted = file;
        // The extra record goes in after the last cell and the count is raised with it; otherwise
        // the load would take the record for the start of the heaps.
        crafted.insert(crafted.begin() + long(heaps), c.Added.begin(), c.Added.end());
        Put_LE32(&crafted[CELL_COUNT_AT], Get_LE32(&file[CELL_COUNT_AT]) + 1);
        Put_Slot(2, crafted);
        ASSERT_TRUE(Read_Saved_Game(2)) << c.Name << ": " << Saved_Game_Refusal();
        EXPECT_EQ(MapScreen[cell].OccupierPtr, c.Occupied ? occupant : nullptr) << c.Name;
        // The checksum is compared only where the record was repeated unchanged, as the other case
        // takes the cell's links away.
        if (c.Occupied) {
            EXPECT_EQ(Runner_Checksum(), before) << c.Name;
        }
    }
}

TEST_F(SaveGameTest, AFailedWriteKeepsTheOldSlotAndTheWorld)
{
    Start_World();
    ASSERT_TRUE(Write_Saved_Game(1, "old"));
    const Bytes old = Slot(1);
    const uint32_t before = Runner_Checksum();
    // The file is written beside the slot; a full disk fails every write.
    ASSERT_EQ(symlink("/dev/full", Dir.Path("SAVEGAME.NEW").c_str()), 0);
    EXPECT_FALSE(Write_Saved_Game(1, "new"));
    EXPECT_EQ(Slot(1), old);
    EXPECT_EQ(Runner_Checksum(), before);
    // symlink_status looks at the link itself and does not follow it to /dev/full, which exists in
    // any case. The link has to be gone for the next save to succeed.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(Dir.Path("SAVEGAME.NEW"))));
    EXPECT_TRUE(Write_Saved_Game(1, "new"));
    // The two descriptions differ, so a slot that was really replaced cannot have the old bytes.
    EXPECT_NE(Slot(1), old);
}

}  // namespace
