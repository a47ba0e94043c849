#include "tools/simrun/runner.h"

#include "code/interface/mouse.h"
#include "code/interface/printer.h"
#include "code/world/factory.h"
#include "code/world/house.h"
#include "code/world/logic.h"
#include "code/shell/globals.h"
#include "code/world/aircraft.h"
#include "code/world/anim.h"
#include "code/world/building.h"
#include "code/world/baselist.h"
#include "code/world/bullet.h"
#include "code/world/techno.h"
#include "code/world/radio.h"
#include "code/world/mission.h"
#include "code/world/layer.h"
#include "code/world/foot.h"
#include "code/world/cell.h"
#include "code/shell/ini.h"
#include "code/world/factory.h"
#include "code/world/house.h"
#include "code/world/infantry.h"
#include "code/world/infantrytype.h"
#include "code/world/object.h"
#include "code/world/overlay.h"
#include "code/world/savegame.h"
#include "code/world/scenario.h"
#include "code/world/smudge.h"
#include "code/world/team.h"
#include "code/world/teamtype.h"
#include "code/world/template.h"
#include "code/world/terrain.h"
#include "code/world/trigger.h"
#include "code/world/typenumber.h"
#include "code/world/unit.h"
#include "code/world/unittype.h"
#include "code/world/typeseam.h"
#include "library/misc.h"
#include "code/shell/ini.h"
#include "code/shell/shapes.h"
#include "library/gamefile.h"
#include "library/memory.h"
#include "library/mix.h"
#include "code/world/warhead.h"
#include "library/video/drawbuff.h"
#include "library/video/shapecache.h"
#include "library/video/textwindow.h"
#include "tools/file_io.h"
#include "tools/png_writer.h"
#include "library/globals.h"
#include "library/random.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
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
bool Holds(const Heap& heap, const GameObject* object)
{
    for (int32_t i = 0; i < heap.Count(); ++i) {
        if (static_cast<const GameObject*>(heap[i]) == object) return true;
    }
    return false;
}

// A link is folded as its target number; one to no live object (a mark a
// dead object left behind) is never followed and folds as no link at all,
// as a saved game writes it.
uint32_t Target_Of(const GameObject* object)
{
    if (!object) return 0;
    const bool live = Holds(Units, object) || Holds(Infantry, object) || Holds(Aircraft, object) ||
                      Holds(Buildings, object) || Holds(Terrains, object) || Holds(Bullets, object) ||
                      Holds(Anims, object) || Holds(Overlays, object) || Holds(Smudges, object) ||
                      Holds(Templates, object);
    return live ? uint32_t(object->Target_Number()) : 0;
}
template <class T>
uint32_t Number_Of(const T* record)
{
    return record ? uint32_t(record->Target_Number()) : 0;
}

void Fold_Timer(uint32_t& crc, const FrameCountdown& timer)
{
    Fold_CRC(crc, uint32_t(timer.Start));
    Fold_CRC(crc, uint32_t(timer.Delay));
}

void Fold_Text(uint32_t& crc, const char* text, size_t size)
{
    for (size_t i = 0; i < size && text[i]; ++i) Fold_CRC(crc, uint8_t(text[i]));
    Fold_CRC(crc, uint8_t(0));
}

// What every object of the heap holds in its object, mission, radio,
// techno and foot layers; links are folded as target numbers.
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
        // Selection and redraw requests are this machine's, not the world's.
        Fold_CRC(crc, object->Bits & ~uint32_t(GameObject::IS_TO_REDRAW | GameObject::IS_SELECTED));
        Fold_CRC(crc, Target_Of(object->Next) | Number_Of(object->Trigger) << 16);
        if (const auto* mission = dynamic_cast<const MissionObject*>(object)) {
            Fold_CRC(crc, uint32_t(mission->Mission) | uint32_t(mission->SuspendedMission) << 8 |
                              uint32_t(mission->MissionQueue) << 16 | uint32_t(mission->Status) << 24);
            Fold_Timer(crc, mission->Timer);
        }
        if (const auto* radio = dynamic_cast<const RadioObject*>(object)) {
            Fold_CRC(crc, Target_Of(radio->Contact_With_Whom()) | uint32_t(radio->LastMessage) << 16);
        }
        if (const auto* techno = dynamic_cast<const TechnoObject*>(object)) {
            Fold_CRC(crc, techno->Flags);
            Fold_CRC(crc, uint32_t(techno->House ? techno->House->Class_Id() : 255) | uint32_t(techno->CloakState) << 8 |
                              uint32_t(techno->ReloadCount) << 16 | uint32_t(techno->Door.State) << 24);
            Fold_CRC(crc, uint32_t(techno->KillCount) | uint32_t(techno->Cargo.How_Many()) << 16);
            Fold_CRC(crc, uint32_t(techno->FireTarget) | uint32_t(techno->SuspendedTarget) << 16);
            Fold_CRC(crc, uint32_t(techno->BodyFacing.Current) | uint32_t(techno->BodyFacing.Desired) << 8 |
                              uint32_t(techno->AnimStage.Stage) << 16);
            Fold_CRC(crc, uint32_t(techno->CloakStage.Stage));
            Fold_CRC(crc, uint32_t(techno->Ammo));
            Fold_CRC(crc, uint32_t(techno->PricePaid));
        }
        if (const auto* foot = dynamic_cast<const FootObject*>(object)) {
            Fold_CRC(crc, uint32_t(foot->FootFlags) | uint32_t(foot->Speed) << 8);
            Fold_CRC(crc, uint32_t(foot->HomeTarget) | uint32_t(foot->Destination) << 16);
            Fold_CRC(crc, uint32_t(foot->SuspendedDestination) | Number_Of(foot->Team) << 16);
            Fold_CRC(crc, Target_Of(foot->NextMember));
            for (uint8_t step : foot->Path) Fold_CRC(crc, step);
            Fold_Timer(crc, foot->PathDelay);
            Fold_CRC(crc, uint32_t(foot->PathTries));
            Fold_Timer(crc, foot->HelpTimer);
            Fold_CRC(crc, foot->StepCoord);
        }
    }
}

void Fold_Buildings(uint32_t& crc)
{
    for (int32_t i = 0; i < Buildings.Count(); ++i) {
        const Building* building = Buildings[i];
        Fold_CRC(crc, uint32_t(building->Type_Id()) | uint32_t(building->ActLike) << 8 | uint32_t(building->BFlags) << 16 |
                          uint32_t(uint8_t(building->BState)) << 24);
        Fold_CRC(crc, uint32_t(uint8_t(building->QueuedBState)) | uint32_t(building->WhoLastHurtMe) << 8 |
                          uint32_t(building->WhomToRepay) << 16);
        Fold_CRC(crc, uint32_t(building->LastStrength));
        Fold_Timer(crc, building->DeathTimer);
        Fold_Timer(crc, building->PlacementDelay);
    }
}

// The world's globals a game carries beyond its objects.
void Fold_Globals(uint32_t& crc)
{
    Fold_CRC(crc, uint32_t(Frame));
    Fold_CRC(crc, uint32_t(ScenarioNumber));
    Fold_CRC(crc, uint32_t(BuildLevel));
    Fold_CRC(crc, uint32_t(EndCheckDelay));
    Fold_CRC(crc, uint32_t(CarriedMoney));
    Fold_CRC(crc, uint32_t(CarryOverPercent));
    Fold_CRC(crc, uint32_t(ScenarioDirection) | uint32_t(ScenarioVariant) << 8 |
                      uint32_t(PlayerHouse ? PlayerHouse->Class_Id() : 255) << 16);
    for (const char* text : {WinMovie, LoseMovie, BriefMovie, ActionMovie, BriefingText}) {
        Fold_Text(crc, text, SCENARIO_TEXT_SIZE);
    }
    for (int16_t cell : MapScreen.Waypoints) Fold_CRC(crc, uint32_t(uint16_t(cell)));
    for (int16_t cell : MapScreen.ViewBookmarks) Fold_CRC(crc, uint32_t(uint16_t(cell)));
    for (uint8_t byte : ScoreRecord) Fold_CRC(crc, byte);
    Fold_CRC(crc, uint32_t(Logic.Count()));
    for (int32_t i = 0; i < Logic.Count(); ++i) Fold_CRC(crc, Target_Of(Logic[i]));
    for (const Layer& layer : MapScreen.Layers) {
        Fold_CRC(crc, uint32_t(layer.Count()));
        for (int32_t i = 0; i < layer.Count(); ++i) Fold_CRC(crc, Target_Of(layer[i]));
    }
    for (int32_t i = 0; i < Base.Nodes.Used_Count(); ++i) {
        Fold_CRC(crc, uint32_t(uint8_t(Base.Nodes[i].Type)));
        Fold_CRC(crc, Base.Nodes[i].Coord);
    }
}

// The vehicle's own state beyond what every object folds.
void Fold_Units(uint32_t& crc)
{
    for (int32_t i = 0; i < Units.Count(); ++i) {
        const Unit* unit = Units[i];
        Fold_CRC(crc, uint32_t(unit->FlagOwner) | uint32_t(unit->Davezozo) << 8 | uint32_t(unit->DriveFlags) << 16 |
                          uint32_t(unit->FootFlags) << 24);
        Fold_CRC(crc, uint32_t(unit->BodyFacing.Current) | uint32_t(unit->TurretFacing.Current) << 8 |
                          uint32_t(unit->Status) << 16 | uint32_t(uint8_t(unit->TrackNumber)) << 24);
        Fold_CRC(crc, uint32_t(unit->Ammo));
        Fold_CRC(crc, unit->Destination);
        Fold_CRC(crc, unit->FireTarget);
        Fold_CRC(crc, unit->HomeTarget);
        Fold_CRC(crc, uint32_t(unit->ReloadTimer.Remaining()));
        Fold_CRC(crc, uint32_t(unit->AnimStage.Stage) | uint32_t(unit->Door.State) << 16 |
                          uint32_t(unit->Cargo.How_Many()) << 24);
    }
}

// A house's and a factory's saved images hold no pointer: each is folded whole.
void Fold_Houses(uint32_t& crc)
{
    static uint8_t image[House::IMAGE_SIZE];
    for (int32_t i = 0; i < Houses.Count(); ++i) {
        Houses[i]->Save_Image(image);
        for (uint8_t byte : image) Fold_CRC(crc, byte);
    }
    uint8_t factory[Factory::IMAGE_SIZE];
    for (int32_t i = 0; i < Factories.Count(); ++i) {
        Factories[i]->Save_Image(factory);
        for (uint8_t byte : factory) Fold_CRC(crc, byte);
    }
}

void Fold_Scripting(uint32_t& crc)
{
    Fold_CRC(crc, uint32_t(TeamTypes.Count()));
    for (int32_t i = 0; i < Teams.Count(); ++i) {
        const Team* team = Teams[i];
        Fold_CRC(crc, uint32_t(TeamTypes.Index_Of(team->Class)) | uint32_t(team->Flags) << 16);
        Fold_CRC(crc, uint32_t(team->MissionIndex));
        Fold_CRC(crc, uint32_t(team->MissionTarget) | uint32_t(team->TeamTarget) << 16);
        Fold_CRC(crc, uint32_t(team->MemberCount));
        Fold_CRC(crc, uint32_t(team->Center) | uint32_t(team->LeadCell) << 16);
        Fold_CRC(crc, uint32_t(team->TotalStrength));
        Fold_Timer(crc, team->SuspendTimer);
        Fold_Timer(crc, team->MissionTimer);
        for (uint8_t count : team->ClassCount) Fold_CRC(crc, count);
    }
    Fold_CRC(crc, uint32_t(Triggers.Count()));
    for (int32_t i = 0; i < Triggers.Count(); ++i) {
        const Trigger* trigger = Triggers[i];
        Fold_CRC(crc, uint32_t(Triggers.Index_Of(trigger)) | uint32_t(trigger->IsPersistent) << 16);
        Fold_CRC(crc, uint32_t(trigger->Data));
        Fold_CRC(crc, uint32_t(trigger->AttachCount));
        Fold_CRC(crc, uint32_t(trigger->Flags) | uint32_t(trigger->Event) << 8 | uint32_t(trigger->Action) << 16 |
                          uint32_t(trigger->House) << 24);
        Fold_CRC(crc, uint32_t(trigger->DataCopy) ^ Number_Of(trigger->Team) << 16);
    }
    Fold_CRC(crc, uint32_t(Base.Nodes.Used_Count()));
}

// The hover bob is only counted where the aircraft is drawn, so it stays out.
void Fold_Aircraft(uint32_t& crc)
{
    for (int32_t i = 0; i < Aircraft.Count(); ++i) {
        const AircraftObject* plane = Aircraft[i];
        Fold_CRC(crc, uint32_t(plane->Altitude));
        Fold_CRC(crc, uint32_t(plane->FlightFlags) | uint32_t(plane->AttackPasses) << 8 |
                          uint32_t(plane->Flight.Speed) << 16 | uint32_t(plane->Status) << 24);
        Fold_CRC(crc, uint32_t(plane->Flight.Accumulator));
        Fold_CRC(crc, uint32_t(plane->BodyFacing.Current) | uint32_t(plane->BodyFacing.Desired) << 8 |
                          uint32_t(plane->NoseFacing.Current) << 16 | uint32_t(plane->NoseFacing.Desired) << 24);
        Fold_CRC(crc, uint32_t(plane->Ammo));
        Fold_CRC(crc, uint32_t(plane->Destination) | uint32_t(plane->FireTarget) << 16);
        Fold_CRC(crc, uint32_t(plane->Cargo.How_Many()) | uint32_t(Target_Of(plane->Radio)) << 16);
    }
}

// The archives of the theater whose art is loaded.
MixArchive* TheaterArchive = nullptr;
MixArchive* IconArchive = nullptr;

const char* const TheaterNames[4] = {"DESERT", "JUNGLE", "TEMPERATE", "WINTER"};
const char* const TheaterRoots[4] = {"DESERT", "JUNGLE", "TEMPERAT", "WINTER"};

int Theater_By_Name(const char* name)
{
    for (int i = 0; i < 4; ++i) {
        if (Compare_No_Case(name, TheaterNames[i]) == 0) return i;
    }
    return THEATER_DESERT;
}

// A theater other than the loaded one drops the old theater's archives and
// art and loads the new.
void Load_Theater_Art(int theater)
{
    if (theater == MapScreen.Theater) return;
    delete TheaterArchive;
    delete IconArchive;
    Clear_Theater_Shapes();
    char file[16];
    std::snprintf(file, sizeof file, "%s.MIX", TheaterRoots[theater]);
    TheaterArchive = new MixArchive(file);
    TheaterArchive->Cache();
    std::snprintf(file, sizeof file, "%.4sICNF.MIX", TheaterRoots[theater]);
    IconArchive = new MixArchive(file);
    IconArchive->Cache();
    TerrainType::Load_Theater_Images(theater);
    TemplateType::Load_Theater_Images(theater);
    OverlayType::Load_Theater_Images(theater);
    SmudgeType::Load_Theater_Images(theater);
    MapScreen.Theater = theater;
}

// Until the display reads [MAP] itself.
void Load_Theater(const char* text)
{
    char name[14];
    Get_Ini_String("MAP", "Theater", "DESERT", name, int32_t(sizeof name), text);
    Load_Theater_Art(Theater_By_Name(name));
}

void Install_Types()
{
    AircraftType::Init_Types();
    InfantryType::Init_Types();
    TemplateType::Init_Types();
    TerrainType::Init_Types();
    OverlayType::Init_Types();
    SmudgeType::Init_Types();
    BulletType::Init_Types();
    AnimType::Init_Types();
}

int32_t ExplosionsLeft = 0;

// A random cell well inside the playable area.
Coord Random_Point()
{
    const int x = MapScreen.MapCellX + Random_In_Range(1, MapScreen.MapCellWidth - 2);
    const int y = MapScreen.MapCellY + Random_In_Range(1, MapScreen.MapCellHeight - 2);
    return Coord_Add(Cell_Coord(XY_Cell(x, y)), XY_Coord(Random_In_Range(-100, 100), Random_In_Range(-100, 100)));
}

void Set_Off_Explosion()
{
    const Coord at = Random_Point();
    switch (Random_In_Range(0, 2)) {
    case 0: {
        Bullet* bullet = new Bullet(Random_In_Range(0, BULLET_TYPE_COUNT - 1));
        if (!bullet) break;
        const Coord aim = Coord_Snap(Random_Point());
        bullet->Order_Target(As_Target(Coord_Cell(aim)));
        bullet->Strength = int16_t(Random_In_Range(10, 100));
        if (!bullet->Put_On_Map(at, 0)) delete bullet;
        break;
    }
    case 1: {
        // The flare and the flame spout loop for thousands of frames by design.
        int type = Random_In_Range(0, ANIM_TYPE_COUNT - 1);
        if (type == ANIM_SMOKLAND || type == 72) type = 0;
        Anim* anim = Anim::Create(type, at);
        if (anim) anim->OwnerHouse = int8_t(Random_In_Range(-1, 1));
        break;
    }
    default:
        Blast_Damage(at, Random_In_Range(50, 500), nullptr, uint8_t(Random_In_Range(0, WARHEAD_COUNT - 1)));
        Anim::Create(0, at);
        break;
    }
}

}  // namespace

void Runner_Start_Up()
{
    static bool started = false;
    if (!started) {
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
    // The shapes that are the same in every theater, those of the directory
    // the game starts in: read again when it starts in another.
    static MixArchive* plain = nullptr;
    static std::filesystem::path plain_dir;
    std::error_code failed;
    const std::filesystem::path here = std::filesystem::current_path(failed);
    if (!plain || !plain->Is_Registered() || here != plain_dir) {
        delete plain;
        plain = new MixArchive("KORVANE.MIX");
        plain->Cache();
        plain_dir = here;
    }
    // The rest again on every call: whoever ran in between may have set the
    // shape buffer, the type tables or the seams otherwise.
    static uint8_t work[256 * 1024];
    Set_Shape_Buffer(work, int32_t(sizeof work));
    Load_Fonts();
    Install_Types();
    // Animation lifetimes come from the shapes' frame counts, screen or not.
    BulletType::Load_Once();
    AnimType::Load_Once();
    Hook_Combat_Seams();
    BuildingType::Init_Types();
    Hook_Building_Seams();
    Hook_Aircraft_Seams();
    Hook_Type_Numbers();
    Hook_Infantry_Seams();
    UnitType::Init_Types();
    Hook_Unit_Seams();
}

namespace {

// What a game is set up with before its world is read or loaded.
void Prepare_Game(const RunnerOptions& options)
{
    // Out of play, the old world's objects leave without touching cells or houses.
    GameActive = 0;
    Empty_Scenario();
    Hook_House_Seams();
    Hook_AI_Seams();
    Hook_Building_Partners();
    Hook_Scenario_Seams();
    Install_Types();
    ScenarioCalls.Load_Theater = Load_Theater;
    // As start-up does: the type tables make their objects (reinforcements, production).
    UnitTypeCalls.Make_Unit = [](int type, HouseTypeId house) -> Unit* { return new Unit(type, house); };
    TypeCalls.Make_Infantry = [](const InfantryType& type, HouseTypeId house) -> GameObject* {
        return new InfantryObject(type.TypeId, house);
    };
    PlayerWins = PlayerLoses = false;
    // A game of its own, never the next mission of one run before it; a
    // network game's scenario leaves the build level as the game began.
    CarriedMoney = 0;
    BuildLevel = 0;
    GameType = options.Network;
    SpecialFlags = options.Special;
    MPlayerCount = options.Players;
    MPlayerMax = options.Houses;
    MPlayerComputers = options.Computers;
    MPlayerBases = options.Bases;
    MPlayerUnitCount = options.Units;
    MPlayerCredits = options.Credits;
    MPlayerLocalId = 0;
    for (int player = 0; player < MPLAYER_MAX; ++player) {
        MPlayerColours[player] = uint8_t(player << 4);
        MPlayerSides[player] = HouseTypeId(player & 1);
        std::snprintf(MPlayerNames[player], sizeof MPlayerNames[player], "Player %d", player + 1);
    }
}

// The runner's own file beside a slot: what the saved game leaves out and a
// run needs to go on as if it had never stopped.
void Side_Name(char* buffer, size_t size, int slot) { std::snprintf(buffer, size, "SIMRUN.%03d", slot % 1000); }

}  // namespace

bool Runner_Load(const std::string& name, const RunnerOptions& options, std::string& error)
{
    Prepare_Game(options);
    // As the front end does before every game.
    Seed_Runtime_Random(options.Seed);
    RandomSeed = options.Seed;
    RandomTableIndex = 0;
    Frame = 0;
    ExplosionsLeft = options.Explosions;
    // A name of the SC?NN form gives the mission's number, as the front end would.
    ScenarioNumber = 1;
    if (name.size() >= 5 && std::isdigit(uint8_t(name[3])) && std::isdigit(uint8_t(name[4]))) {
        ScenarioNumber = (name[3] - '0') * 10 + (name[4] - '0');
    }

    std::vector<char> text;
    if (!Read_Whole(name + ".INI", text)) {
        error = "cannot read " + name + ".INI";
        return false;
    }
    GameFile map((name + ".BIN").c_str());
    char probe[2];
    const bool templates = Get_Ini_String("TEMPLATE", nullptr, "", probe, int32_t(sizeof probe), text.data()) != nullptr;
    if (!map.Exists_Anywhere() && !templates) {
        error = "cannot read all of " + name + ".BIN";
        return false;
    }
    MapScreen.Init(THEATER_DESERT);
    // Objects go on the map only in play.
    GameActive = 1;
    if (!Read_Scenario(name.c_str())) {
        GameActive = 0;
        error = "cannot read the scenario " + name;
        return false;
    }
    return true;
}

bool Runner_Save(int slot, std::string& error)
{
    if (!Write_Saved_Game(slot, "simrun")) {
        error = "cannot write saved game " + std::to_string(slot);
        return false;
    }
    char name[16];
    Side_Name(name, sizeof name, slot);
    std::FILE* file = std::fopen(name, "w");
    bool good = file && std::fprintf(file, "%u %u %u %d %u\n", unsigned(Runtime_Random_State()), unsigned(RandomSeed),
                                     unsigned(RandomTableIndex), int(ExplosionsLeft), unsigned(ScenarioCRC)) > 0;
    if (file && std::fclose(file) != 0) good = false;
    if (!good) error = std::string("cannot write ") + name;
    return good;
}

bool Runner_Load_Saved(int slot, const RunnerOptions& options, std::string& error)
{
    Prepare_Game(options);
    char name[16];
    Side_Name(name, sizeof name, slot);
    unsigned runtime = 0, seed = 0, index = 0, crc = 0;
    int explosions = 0;
    std::FILE* file = std::fopen(name, "r");
    const bool read = file && std::fscanf(file, "%u %u %u %d %u", &runtime, &seed, &index, &explosions, &crc) == 5;
    if (file) std::fclose(file);
    if (!read) {
        error = std::string("cannot read ") + name;
        return false;
    }
    // The theater's archives first, as the map section names it.
    char slot_name[16];
    Save_Game_Name(slot_name, slot);
    GameFile saved(slot_name);
    uint8_t theater = 255;
    if (saved.Open() && saved.Seek(53, 0) == 53 && saved.Read(&theater, 1) == 1 && theater < 4) {
        Load_Theater_Art(theater);
    }
    saved.Close();
    GameActive = 1;
    if (!Read_Saved_Game(slot)) {
        GameActive = 0;
        error = "cannot read saved game " + std::to_string(slot);
        return false;
    }
    Seed_Runtime_Random(runtime);
    RandomSeed = seed;
    RandomTableIndex = uint8_t(index);
    ExplosionsLeft = explosions;
    ScenarioCRC = crc;
    return true;
}

bool Runner_Write_Picture(const std::string& path, std::string& error)
{
    constexpr int SIDE = MAP_CELL_W * 24;
    DrawBuffer page(SIDE, SIDE, nullptr, 0);
    page.Clear(0);
    ViewPort* old_page = Select_Drawing_Page(&page);
    const TextWindow old_window = WindowList[2];
    Set_Window_Rect(2, 0, 0, SIDE, SIDE);
    for (int32_t cell = 0; cell < MapScreen.Count(); ++cell) MapScreen[cell].Draw_At((cell & 63) * 24, (cell >> 6) * 24, 0);
    for (int32_t i = 0; i < Terrains.Count(); ++i) {
        Terrain* terrain = Terrains[i];
        const Coord at = terrain->Draw_Coord();
        terrain->Draw_At(Coord_X(at) * 24 / 256, Coord_Y(at) * 24 / 256, 2);
    }
    WindowList[2] = old_window;
    Select_Drawing_Page(old_page);

    std::vector<uint8_t> pixels(size_t(SIDE) * SIDE);
    if (page.Lock()) {
        for (int y = 0; y < SIDE; ++y) {
            for (int x = 0; x < SIDE; ++x) pixels[size_t(y) * SIDE + x] = page.Offset[y * page.Stride() + x];
        }
        page.Unlock();
    }
    std::vector<uint8_t> palette(768);
    const char* root = MapScreen.Theater >= 0 && MapScreen.Theater < 4 ? TheaterRoots[MapScreen.Theater] : "DESERT";
    char name[16];
    std::snprintf(name, sizeof name, "%s.PAL", root);
    if (const uint8_t* found = static_cast<const uint8_t*>(MixArchive::Fetch_Member(name))) {
        palette.assign(found, found + 768);
    } else {
        for (int i = 0; i < 256; ++i) palette[size_t(i) * 3] = palette[size_t(i) * 3 + 1] = palette[size_t(i) * 3 + 2] = uint8_t(i / 4);
    }
    std::vector<uint8_t> file;
    return Make_Png(SIDE, SIDE, pixels, palette, file, error) && Write_Host_File(path, file, error);
}

void Runner_Frame()
{
    if (ExplosionsLeft > 0 && Frame % EXPLOSION_GAP == 0) {
        --ExplosionsLeft;
        Set_Off_Explosion();
    }
    MapScreen.Layers[LAYER_GROUND].Resort();
    Logic.Frame_Update();
    ++Frame;
    if (EndCheckDelay > 0) --EndCheckDelay;
}

uint32_t Runner_Checksum()
{
    uint32_t crc = 0;
    for (int32_t i = 0; i < MapScreen.Count(); ++i) {
        const MapCell& cell = MapScreen[i];
        // The radar's queue and cursor marks are this machine's display.
        Fold_CRC(crc, cell.Flags & ~uint32_t(CELL_RADAR_QUEUED | CELL_RADAR_CURSOR));
        Fold_CRC(crc, uint32_t(cell.TType) | uint32_t(cell.TIcon) << 8 | uint32_t(cell.Overlay) << 16 |
                          uint32_t(cell.OverlayData) << 24);
        Fold_CRC(crc, uint32_t(cell.Smudge) | uint32_t(cell.SmudgeData) << 8 | uint32_t(cell.Owner) << 16 |
                          uint32_t(cell.SecondOwner) << 24);
        Fold_CRC(crc, uint32_t(cell.OccupyFlags) | uint32_t(cell.Land) << 8);
        Fold_CRC(crc, Target_Of(cell.OccupierPtr));
        // The overlap lists are the display's: a selected soldier overlaps
        // more cells on this machine only. The simulation reads just the
        // buildings' and trees' places there.
        for (GameObject* object : cell.Overlapper) {
            if (object && (object->Kind_Of() == ClassKind::Structure || object->Kind_Of() == ClassKind::Terrain)) {
                Fold_CRC(crc, Target_Of(object));
            }
        }
        if (i < CellTriggers.Slot_Capacity()) Fold_CRC(crc, Number_Of(CellTriggers[i]));
    }
    Fold_Objects(crc, Units);
    Fold_Units(crc);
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
    Fold_Aircraft(crc);
    Fold_Objects(crc, Buildings);
    Fold_Buildings(crc);
    Fold_Objects(crc, Terrains);
    Fold_Objects(crc, Bullets);
    Fold_Objects(crc, Anims);
    Fold_Houses(crc);
    Fold_Scripting(crc);
    Fold_Globals(crc);
    Fold_CRC(crc, Runtime_Random_State());
    Fold_CRC(crc, RandomSeed);
    Fold_CRC(crc, RandomTableIndex);
    return crc;
}

std::string Runner_Log_Line()
{
    char line[32];
    std::snprintf(line, sizeof line, "%d %08X", int(Frame), unsigned(Runner_Checksum()));
    return line;
}

std::string Runner_Report()
{
    char line[512];
    std::snprintf(line, sizeof line,
                  "Frame %d Units %d Infantry %d Aircraft %d Buildings %d Terrains %d Bullets %d Anims %d Teams %d "
                  "Houses %d TeamTypes %d Triggers %d ScenarioCRC %08X Checksum %08X",
                  int(Frame), int(Units.Count()), int(Infantry.Count()), int(Aircraft.Count()), int(Buildings.Count()),
                  int(Terrains.Count()), int(Bullets.Count()), int(Anims.Count()), int(Teams.Count()),
                  int(Houses.Count()), int(TeamTypes.Count()), int(Triggers.Count()), unsigned(ScenarioCRC), unsigned(Runner_Checksum()));
    return line;
}

