#include "code/shell/startup.h"

#include "code/interface/mouse.h"
#include "code/interface/printer.h"
#include "code/network/queue.h"
#include "code/shell/ending.h"
#include "code/shell/globals.h"
#include "code/shell/ini.h"
#include "code/shell/movie.h"
#include "code/shell/pending.h"
#include "code/shell/picture.h"
#include "code/shell/theater.h"
#include "code/world/aircraft.h"
#include "code/world/aircrafttype.h"
#include "code/world/anim.h"
#include "code/world/building.h"
#include "code/world/buildingtype.h"
#include "code/world/bullet.h"
#include "code/world/factory.h"
#include "code/world/house.h"
#include "code/world/infantry.h"
#include "code/world/infantrytype.h"
#include "code/world/overlay.h"
#include "code/world/savegame.h"
#include "code/world/reinforce.h"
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
#include "library/gamefile.h"
#include "library/memory.h"
#include "library/mix.h"
#include "library/random.h"
#include "library/shell.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

bool Read_Whole(const char* name, std::vector<char>& text)
{
    GameFile file(name);
    if (!file.Exists_Anywhere() || !file.Open(1)) return false;
    int32_t size = file.Size();
    if (size < 0) size = 0;
    text.assign(size_t(size) + 1, '\0');
    const int32_t got = size > 0 ? file.Read(text.data(), size) : 0;
    file.Close();
    return got == size;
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

void Prepare_Game(const GameSetup& setup)
{
    // Out of play, the old world's objects leave without touching cells or houses.
    GameActive = 0;
    Empty_Scenario();
    Install_Types();
    PlayerWins = PlayerLoses = false;
    // A game of its own, never the next mission of one run before it; a
    // network game's scenario leaves the build level as the game began.
    CarriedMoney = 0;
    BuildLevel = 0;
    GameType = setup.Network;
    SpecialFlags = setup.Special;
    Init_Queue();
    MPlayerCount = setup.Players;
    MPlayerMax = setup.Houses;
    MPlayerComputers = setup.Computers;
    MPlayerBases = setup.Bases;
    MPlayerUnitCount = setup.Units;
    MPlayerCredits = setup.Credits;
    MPlayerLocalId = setup.LocalPlayer >= 0 && setup.LocalPlayer < setup.Players ? setup.LocalPlayer : 0;
    for (int player = 0; player < MPLAYER_MAX; ++player) {
        PlayerIds[player] = uint8_t(player << 4 | (player & 1));
        std::snprintf(MPlayerNames[player], sizeof MPlayerNames[player], "Player %d", player + 1);
    }
}

}  // namespace

void Start_Up_World()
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
    BuildingType::Init_Types();
    UnitType::Init_Types();
}

void Start_Up_Shell()
{
    ShellHooks hooks = Current_Shell_Hooks();
    hooks.Fatal_Error = Show_Fatal_Error;
    hooks.Switch_Data_Disc_Archives = Switch_Disc_Archives;
    Install_Shell_Hooks(hooks);
    Install_Movie_Shell_Hooks(MovieShellHooks{Set_Palette_Deferred, Set_Movie_Palette});
    FrontEnd.Show_Movie = Show_Movie;
    FrontEnd.Campaign_End = Campaign_End;
}

GameStartFault Start_Game(const char* name, const GameSetup& setup)
{
    Prepare_Game(setup);
    // As the front end does before every game.
    Seed_Runtime_Random(setup.Seed);
    RandomSeed = setup.Seed;
    RandomTableIndex = 0;
    Frame = 0;
    // A name of the SC?NN form gives the mission's number.
    ScenarioNumber = 1;
    if (std::strlen(name) >= 5 && std::isdigit(uint8_t(name[3])) && std::isdigit(uint8_t(name[4]))) {
        ScenarioNumber = (name[3] - '0') * 10 + (name[4] - '0');
    }

    char file[64];
    std::snprintf(file, sizeof file, "%.59s.INI", name);
    std::vector<char> text;
    if (!Read_Whole(file, text)) return GameStartFault::NoScenarioText;
    std::snprintf(file, sizeof file, "%.59s.BIN", name);
    GameFile map(file);
    char probe[2];
    const bool templates = Get_Ini_String("TEMPLATE", nullptr, "", probe, int32_t(sizeof probe), text.data()) != nullptr;
    if (!map.Exists_Anywhere() && !templates) return GameStartFault::NoMap;
    // Objects go on the map only in play.
    GameActive = 1;
    if (!Read_Scenario(name)) {
        GameActive = 0;
        return GameStartFault::BadScenario;
    }
    return GameStartFault::None;
}

GameStartFault Start_Saved_Game(int slot, const GameSetup& setup)
{
    Prepare_Game(setup);
    GameActive = 1;
    if (!Read_Saved_Game(slot)) {
        GameActive = 0;
        return GameStartFault::BadSave;
    }
    return GameStartFault::None;
}
