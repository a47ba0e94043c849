/*
 * Plays one seeded scenario of aircraft several times and compares checksums, to show that a run
 * depends on its seed and not on selection voices. The test writes the scenario files once; each
 * flight then starts the runner, loads them, launches the same aircraft in the same order and
 * steps the frames. The world is global, so the last flight's aircraft are still there for the
 * test to alter and sum again.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "code/shell/globals.h"
#include "code/world/aircraft.h"
#include "code/world/house.h"
#include "code/interface/mouse.h"
#include "code/world/cell.h"
#include "tests/code/world/runner_fixture.h"
#include "tests/support/tempdir.h"
#include "tools/house_writer.h"
#include "tools/map_writer.h"
#include "tools/simrun/runner.h"

namespace {

void Write_Scenario(const testsupport::TempDir& dir, const std::string& name)
{
    ScenarioText text;
    text.Section("Basic").Key("Name", name);
    text.Section("Map").Key("X", 1).Key("Y", 1).Key("Width", 62).Key("Height", 62);
    for (const char* house : HouseSectionNames) {
        HouseSection keys;
        keys.Name = house;
        keys.MaxUnit = 100;
        keys.Credits = 10;
        keys.Edge = "North";
        Add_House_Section(text, keys);
    }
    const std::string& body = text.Text();
    dir.Write(name + ".INI", std::vector<unsigned char>(body.begin(), body.end()));
    const std::vector<uint8_t> map = MapGrid().Bytes();
    dir.Write(name + ".BIN", std::vector<unsigned char>(map.begin(), map.end()));
}

// Altitude is set before the plane is put on the map, so it enters the world already landed or
// flying. The facing comes from the column: x 30 gives 240.
AircraftObject* Launch(int type, HouseTypeId house, int x, int y, int altitude, MissionType mission)
{
    AircraftObject* plane = new AircraftObject(type, house);
    plane->Altitude = altitude;
    EXPECT_TRUE(plane->Put_On_Map(Cell_Coord(XY_Cell(x, y)), Facing(x * 8)));
    plane->Order_Mission(mission);
    return plane;
}

// Helicopters that hunt, transports that fly home and land, and an air
// strike at a landed transport; the checksum after the frames.
uint32_t Fly(const testsupport::TempDir& dir, uint32_t seed, int frames, bool voices)
{
    Runner_Start_Up();
    // The scenario is loaded by bare name from the working directory, which is put back before the
    // result is checked, so a failed load does not leave later code in the temporary directory.
    const std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    RunnerOptions options;
    options.Seed = seed;
    std::string error;
    const bool loaded = Runner_Load("SCA01EA", options, error);
    std::filesystem::current_path(here);
    EXPECT_TRUE(loaded) << error;
    // The player's own aircraft land only on cells the player has seen.
    for (CellIndex cell = 0; cell < MAP_CELL_TOTAL; ++cell) MapScreen[cell].Flags |= CELL_MAPPED;

    AircraftObject* target = Launch(AIRCRAFT_TRANSPORT, HOUSE_GOODGUY, 30, 30, 0, MISSION_GUARD);
    for (int i = 0; i < 3; ++i) {
        Launch(AIRCRAFT_HELICOPTER, HOUSE_BADGUY, 10 + i * 6, 50, FLIGHT_LEVEL, MISSION_HUNT);
        // The three transports head for columns 20, 29 and 38 of row 40.
        Launch(AIRCRAFT_TRANSPORT, HOUSE_GOODGUY, 40 + i * 5, 12, FLIGHT_LEVEL, MISSION_MOVE)->Destination =
            As_Target(XY_Cell(20 + i * 9, 40));
        Launch(AIRCRAFT_HELICOPTER, HOUSE_GOODGUY, 12 + i * 7, 20, 0, MISSION_GUARD);
    }
    for (int i = 0; i < 2; ++i) {
        AircraftObject* a10 = Launch(AIRCRAFT_A10, HOUSE_BADGUY, 5 + i * 3, 58, FLIGHT_LEVEL, MISSION_HUNT);
        a10->Order_Target(target->Target_Number());
    }
    Group_Voice_Flag = voices;
    for (int frame = 0; frame < frames; ++frame) {
        Runner_Frame();
        if (voices) {
            for (int32_t i = 0; i < Aircraft.Count(); ++i) Aircraft[i]->Voice_Select();
        }
    }
    // The flag is global and would otherwise carry over into the next flight.
    Group_Voice_Flag = false;
    return Runner_Checksum();
}

}  // namespace

using AircraftRunnerTest = runnertest::LeavesNoWorld;

TEST_F(AircraftRunnerTest, OneSeedFliesTheSameTwiceWithOrWithoutVoices)
{
    testsupport::TempDir dir;
    Write_Scenario(dir, "SCA01EA");
    const uint32_t first = Fly(dir, 9, 5000, false);
    EXPECT_EQ(Fly(dir, 9, 5000, false), first);
    // Voices are asked of every aircraft after each frame, so a voice that changed summed state
    // would show here.
    EXPECT_EQ(Fly(dir, 9, 5000, true), first);
    // The aircraft's own state is in the sum.
    Fly(dir, 9, 10, false);
    const uint32_t before = Runner_Checksum();
    ASSERT_GT(Aircraft.Count(), 0);
    ++Aircraft[0]->Altitude;
    EXPECT_NE(Runner_Checksum(), before);
    // Altitude goes back first, so that the bob count is the only difference from the earlier sum.
    // Drawing advances that count, so it must stay out of the checksum.
    --Aircraft[0]->Altitude;
    ++Aircraft[0]->BobCount;
    EXPECT_EQ(Runner_Checksum(), before);
}
