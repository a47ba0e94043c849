// Saved game files: the reader of a whole slot. An input is either the file
// itself or, when its first byte is odd, a list of (offset, byte) changes to
// a real save of a small world, so that every section is reached. A refused
// file leaves the world empty; an accepted one saves again and loads again.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "code/interface/mouse.h"
#include "code/shell/globals.h"
#include "code/world/aircraft.h"
#include "code/world/anim.h"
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
#include "code/world/team.h"
#include "code/world/teamtype.h"
#include "code/world/template.h"
#include "code/world/terrain.h"
#include "code/world/trigger.h"
#include "code/world/unit.h"
#include "tests/fuzz/fuzz_files.h"
#include "tools/simrun/runner.h"

namespace {

std::vector<uint8_t> Base;

void Start_Up()
{
    if (chdir(fuzzfiles::Scratch().c_str()) != 0) std::abort();
    Runner_Start_Up();

    // The small world every patched input starts from.
    Empty_Scenario();
    PlayerHouse = new House(HOUSE_GOODGUY);
    new House(HOUSE_BADGUY);
    Unit* jeep = new Unit(UNIT_JEEP, HOUSE_GOODGUY);
    if (jeep) jeep->Put_On_Map(Cell_Coord(1609));
    Building* yard = new Building(STRUCT_FACT, HOUSE_GOODGUY);
    if (yard) yard->Put_On_Map(Cell_Coord(1667));
    AircraftObject* plane = new AircraftObject(AIRCRAFT_TRANSPORT, HOUSE_BADGUY);
    if (plane) plane->Put_On_Map(Cell_Coord(900));
    MapScreen[1000].Flags |= 0x04;
    if (!Write_Saved_Game(1, "base")) std::abort();
    std::ifstream in(fuzzfiles::Scratch() + "/SAVEGAME.001", std::ios::binary);
    Base.assign(std::istreambuf_iterator<char>(in), {});
    Empty_Scenario();
}

bool World_Is_Empty()
{
    return Units.Count() == 0 && Infantry.Count() == 0 && Buildings.Count() == 0 && Aircraft.Count() == 0 &&
           Houses.Count() == 0 && TeamTypes.Count() == 0 && Teams.Count() == 0 && Triggers.Count() == 0 &&
           Terrains.Count() == 0 && Bullets.Count() == 0 && Anims.Count() == 0 && Factories.Count() == 0 &&
           Logic.Count() == 0 && SelectedObjects.Used_Count() == 0 && PlayerHouse == nullptr &&
           MapScreen.Count() == MAP_CELL_TOTAL;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = false;
    if (!ready) {
        Start_Up();
        ready = true;
    }
    std::vector<uint8_t> file;
    if (size > 0 && (data[0] & 1)) {
        file = Base;
        for (size_t at = 1; at + 3 <= size; at += 3) {
            const size_t offset = (size_t(data[at]) | size_t(data[at + 1]) << 8) % file.size();
            file[offset] = data[at + 2];
        }
    } else {
        file.assign(data, data + size);
    }
    fuzzfiles::Write("SAVEGAME.002", file.data(), file.size());
    if (Read_Saved_Game(2)) {
        if (!Write_Saved_Game(3, "again") || !Read_Saved_Game(3)) std::abort();
    } else if (size >= 53 && !World_Is_Empty()) {
        // Past the header a refused file leaves nothing behind.
        std::abort();
    }
    Empty_Scenario();
    return 0;
}
