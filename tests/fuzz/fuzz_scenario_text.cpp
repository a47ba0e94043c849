// A whole scenario text through Read_Scenario and a few frames of play: every
// section reader on any input, then the world emptied with nothing left.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "code/interface/mouse.h"
#include "code/shell/globals.h"
#include "code/world/aircraft.h"
#include "code/world/aircrafttype.h"
#include "code/world/anim.h"
#include "code/world/baselist.h"
#include "code/world/building.h"
#include "code/world/buildingtype.h"
#include "code/world/bullet.h"
#include "code/world/factory.h"
#include "code/world/house.h"
#include "code/world/infantry.h"
#include "code/world/infantrytype.h"
#include "code/world/logic.h"
#include "code/world/overlay.h"
#include "code/world/scenario.h"
#include "code/world/smudge.h"
#include "code/world/team.h"
#include "code/world/teamtype.h"
#include "code/world/template.h"
#include "code/world/terrain.h"
#include "code/world/trigger.h"
#include "code/world/unit.h"
#include "code/world/unittype.h"
#include "library/globals.h"
#include "library/random.h"
#include "tests/fuzz/fuzz_files.h"

namespace {

void Start_Up()
{
    Units.Set_Heap(UNIT_MAX);
    Factories.Set_Heap(FACTORY_MAX);
    Terrains.Set_Heap(TERRAIN_MAX);
    Templates.Set_Heap(TEMPLATE_MAX);
    Smudges.Set_Heap(SMUDGE_MAX);
    Overlays.Set_Heap(OVERLAY_MAX);
    Infantry.Set_Heap(INFANTRY_MAX);
    Bullets.Set_Heap(BULLET_MAX);
    Buildings.Set_Heap(BUILDING_MAX);
    Anims.Set_Heap(ANIM_MAX);
    Aircraft.Set_Heap(AIRCRAFT_MAX);
    Triggers.Set_Heap(TRIGGER_MAX);
    TeamTypes.Set_Heap(TEAMTYPE_MAX);
    Teams.Set_Heap(TEAM_MAX);
    Houses.Set_Heap(HOUSE_MAX);
    MapScreen.Load_Once();
    AircraftType::Init_Types();
    InfantryType::Init_Types();
    TemplateType::Init_Types();
    TerrainType::Init_Types();
    OverlayType::Init_Types();
    SmudgeType::Init_Types();
    BulletType::Init_Types();
    AnimType::Init_Types();
    BuildingType::Init_Types();
    UnitType::Init_Types();
    Hook_Combat_Seams();
    Hook_Building_Seams();
    Hook_House_Seams();
    Hook_AI_Seams();
    Hook_Scenario_Seams();
    if (chdir(fuzzfiles::Scratch().c_str()) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = false;
    if (!started) {
        started = true;
        Start_Up();
    }
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    fuzzfiles::Write("SCG02EA.INI", data + 1, size - 1);
    GameType = 0;
    ScenarioNumber = mode & 31;
    SpecialFlags = 0;
    Seed_Runtime_Random(mode);
    GameActive = 1;
    if (Read_Scenario("SCG02EA")) {
        for (int frame = 0; frame < 8; ++frame) {
            MapScreen.Layers[LAYER_GROUND].Resort();
            Logic.Frame_Update();
            ++Frame;
        }
    }
    Empty_Scenario();
    if (Units.Count() || Infantry.Count() || Buildings.Count() || Teams.Count() || TeamTypes.Count() ||
        Triggers.Count() || Houses.Count() || Logic.Count() || Base.Nodes.Used_Count()) {
        std::abort();
    }
    GameActive = 0;
    return 0;
}
