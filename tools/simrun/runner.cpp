#include "tools/simrun/runner.h"

#include "code/interface/mouse.h"
#include "code/world/factory.h"
#include "code/world/house.h"
#include "code/world/logic.h"
#include "code/shell/globals.h"
#include "code/world/aircraft.h"
#include "code/world/anim.h"
#include "code/world/building.h"
#include "code/world/bullet.h"
#include "code/world/factory.h"
#include "code/world/house.h"
#include "code/world/infantry.h"
#include "code/world/object.h"
#include "code/world/overlay.h"
#include "code/world/smudge.h"
#include "code/world/team.h"
#include "code/world/teamtype.h"
#include "code/world/template.h"
#include "code/world/terrain.h"
#include "code/world/trigger.h"
#include "code/world/unit.h"
#include "library/gamefile.h"
#include "library/globals.h"
#include "library/random.h"

#include <cstdio>
#include <vector>

namespace {

bool Read_Whole(const std::string& name, std::vector<char>& text)
{
    GameFile file(name.c_str());
    if (!file.Exists_Anywhere() || !file.Open(1)) return false;
    int32_t size = file.Size();
    if (size < 0) size = 0;
    text.assign(size_t(size) + 1, '\0');
    int32_t got = size > 0 ? file.Read(text.data(), size) : 0;
    file.Close();
    if (got != size) return false;
    return true;
}

template <class Heap>
void Fold_Objects(uint32_t& crc, const Heap& heap)
{
    Fold_CRC(crc, uint32_t(heap.Count()));
    for (int32_t i = 0; i < heap.Count(); ++i) {
        GameObject* object = heap[i];
        Fold_CRC(crc, uint32_t(heap.Index_Of(object)));
        Fold_CRC(crc, object->Coord);
        Fold_CRC(crc, uint32_t(uint16_t(object->Strength)));
        Fold_CRC(crc, uint8_t(object->Current_Mission()));
    }
}

void Fold_Houses(uint32_t& crc)
{
    for (int32_t i = 0; i < Houses.Count(); ++i) {
        const House* house = Houses[i];
        for (uint32_t value : {uint32_t(house->Class_Id()), house->Flags, uint32_t(house->Credits),
                               uint32_t(house->Davezozo), uint32_t(house->Capacity), uint32_t(house->Spent),
                               uint32_t(house->Harvested), uint32_t(house->Power), uint32_t(house->Drain),
                               house->Allies, uint32_t(house->MaxUnit), uint32_t(house->MaxBuilding)}) {
            Fold_CRC(crc, value);
        }
        for (const SpecialCharge* charge : {&house->IonCannon, &house->AirStrike, &house->NukeStrike}) {
            Fold_CRC(crc, uint32_t(charge->Flags) | uint32_t(charge->Anim_Stage()) << 8);
        }
        for (int32_t threat : house->Threat) Fold_CRC(crc, uint32_t(threat));
    }
    for (int32_t i = 0; i < Factories.Count(); ++i) {
        const Factory* factory = Factories[i];
        Fold_CRC(crc, uint32_t(factory->Stage()) | uint32_t(factory->Flags) << 16);
        Fold_CRC(crc, uint32_t(factory->Balance()));
    }
}

uint32_t Target_Of(GameObject* object) { return object ? uint32_t(object->Target_Number()) : 0; }

}  // namespace

void Runner_Start_Up()
{
    static bool started = false;
    if (started) return;
    started = true;
    // The heaps in start-up's order and sizes.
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
}

bool Runner_Load(const std::string& name, const RunnerOptions& options, std::string& error)
{
    // No scenario object exists yet; emptying the world is the cells, the
    // layers and the crate timer.
    GameActive = 0;
    Factory::Reset_All();
    House::Init();
    Hook_House_Seams();
    Logic.Clear();
    CrateTime.Stop();
    CrateCount = 0;
    Clear_Selection();
    GameType = options.Network;
    SpecialFlags = options.Special;
    // As the front end does before every game.
    Seed_Runtime_Random(options.Seed);
    RandomSeed = options.Seed;
    RandomTableIndex = 0;
    Frame = 0;

    std::vector<char> text;
    if (!Read_Whole(name + ".INI", text)) {
        error = "cannot read " + name + ".INI";
        return false;
    }
    ++ScenarioInit;
    ScenarioCRC = 0;
    MapScreen.Init(THEATER_DESERT);
    MapScreen.Load_Section(text.data());
    House::Read_INI(text.data());
    bool map = MapScreen.Read_Binary((name + ".BIN").c_str(), ScenarioCRC);
    --ScenarioInit;
    if (!map) {
        error = "cannot read all of " + name + ".BIN";
        return false;
    }
    GameActive = 1;
    return true;
}

void Runner_Frame()
{
    MapScreen.Layers[LAYER_GROUND].Resort();
    Logic.Frame_Update();
    ++Frame;
}

uint32_t Runner_Checksum()
{
    uint32_t crc = 0;
    for (int32_t i = 0; i < MapScreen.Count(); ++i) {
        const MapCell& cell = MapScreen[i];
        Fold_CRC(crc, cell.Flags);
        Fold_CRC(crc, uint32_t(cell.TType) | uint32_t(cell.TIcon) << 8 | uint32_t(cell.Overlay) << 16 |
                          uint32_t(cell.OverlayData) << 24);
        Fold_CRC(crc, uint32_t(cell.Smudge) | uint32_t(cell.SmudgeData) << 8 | uint32_t(cell.Owner) << 16 |
                          uint32_t(cell.SecondOwner) << 24);
        Fold_CRC(crc, uint32_t(cell.OccupyFlags) | uint32_t(cell.Land) << 8);
        Fold_CRC(crc, Target_Of(cell.OccupierPtr));
        for (GameObject* object : cell.Overlapper) Fold_CRC(crc, Target_Of(object));
    }
    Fold_Objects(crc, Units);
    Fold_Objects(crc, Infantry);
    for (int32_t i = 0; i < Infantry.Count(); ++i) {
        const InfantryObject* soldier = Infantry[i];
        Fold_CRC(crc, uint32_t(uint8_t(soldier->Doing)) | uint32_t(soldier->Fear) << 8 |
                          uint32_t(soldier->InfantryFlags) << 16 | uint32_t(soldier->BodyFacing.Current) << 24);
        Fold_CRC(crc, uint32_t(soldier->AnimStage.Stage) | uint32_t(soldier->FootFlags) << 16 |
                          uint32_t(soldier->Speed) << 24);
        Fold_CRC(crc, soldier->StepCoord);
        Fold_CRC(crc, uint32_t(soldier->Destination));
        Fold_CRC(crc, uint32_t(soldier->FireTarget));
        Fold_CRC(crc, uint32_t(soldier->KillCount) | uint32_t(soldier->Ammo) << 16);
    }
    Fold_Objects(crc, Aircraft);
    Fold_Objects(crc, Buildings);
    Fold_Objects(crc, Terrains);
    Fold_Objects(crc, Bullets);
    Fold_Objects(crc, Anims);
    Fold_Houses(crc);
    Fold_CRC(crc, Runtime_Random_State());
    Fold_CRC(crc, RandomSeed);
    Fold_CRC(crc, RandomTableIndex);
    return crc;
}

std::string Runner_Report()
{
    char line[512];
    std::snprintf(line, sizeof line,
                  "Frame %d Units %d Infantry %d Aircraft %d Buildings %d Terrains %d Bullets %d Anims %d Teams %d "
                  "Houses %d ScenarioCRC %08X Checksum %08X",
                  int(Frame), int(Units.Count()), int(Infantry.Count()), int(Aircraft.Count()), int(Buildings.Count()),
                  int(Terrains.Count()), int(Bullets.Count()), int(Anims.Count()), int(Teams.Count()),
                  int(Houses.Count()), unsigned(ScenarioCRC), unsigned(Runner_Checksum()));
    return line;
}
