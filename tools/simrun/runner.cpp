/*
 * Runs the game's world without a screen, one frame at a time, and folds its state into a checksum
 * so that two runs can be compared line by line. A scenario or saved game is loaded first, because
 * the link, lock step and recording set up here read player ids and settings from the game's
 * globals. Runner_Frame then advances the world, feeds in scripted orders and gathers the events
 * executed, which Runner_Log_Line prints beside the checksum. A playback goes the other way: its
 * header fills the options that the load then uses. State private to this machine's player is
 * masked out of the sum.
 */
#include "tools/simrun/runner.h"

#include "code/network/ipxmgr.h"
#include "code/network/queue.h"
#include "code/network/record.h"
#include "code/network/sync.h"
#include "code/shell/pending.h"
#include "tools/simrun/pairlink.h"
#include "code/network/serialmgr.h"
#include "code/network/tcpip.h"
#include "code/interface/mouse.h"
#include "code/shell/gameframe.h"
#include "code/shell/effects.h"
#include "code/shell/globals.h"
#include "code/shell/movie.h"
#include "code/shell/shapes.h"
#include "code/shell/startup.h"
#include "code/shell/theater.h"
#include "code/shell/theme.h"
#include "code/world/aircraft.h"
#include "code/world/anim.h"
#include "code/world/baselist.h"
#include "code/world/building.h"
#include "code/world/bullet.h"
#include "code/world/cell.h"
#include "code/world/factory.h"
#include "code/world/foot.h"
#include "code/world/house.h"
#include "code/world/infantry.h"
#include "code/world/layer.h"
#include "code/world/logic.h"
#include "code/world/mission.h"
#include "code/world/object.h"
#include "code/world/overlay.h"
#include "code/world/radio.h"
#include "code/world/savegame.h"
#include "code/world/scenario.h"
#include "code/world/smudge.h"
#include "code/world/team.h"
#include "code/world/teamtype.h"
#include "code/world/techno.h"
#include "code/world/template.h"
#include "code/world/terrain.h"
#include "code/world/trigger.h"
#include "code/world/unit.h"
#include "code/world/warhead.h"
#include "library/gamefile.h"
#include "library/globals.h"
#include "library/mix.h"
#include "library/random.h"
#include "library/shell.h"
#include "library/sound/sound.h"
#include "library/video/drawbuff.h"
#include "library/video/textwindow.h"
#include "platform/config.h"
#include "platform/net.h"
#include "platform/timer.h"
#include "tools/file_io.h"
#include "tools/png_writer.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <vector>

namespace {

// Compares addresses alone and never reads through object, so it can be asked about a pointer
// whose object is already dead. Each call walks the heap from the start.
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
    // Zero stands for no link, both for a null pointer and for one found in no heap.
    if (!object) return 0;
    // The search has to finish before Target_Number is called, since that call reads the object. A
    // kind of object kept in a heap not listed here would fold as no link even while alive.
    const bool live = Holds(Units, object) || Holds(Infantry, object) || Holds(Aircraft, object) ||
                      Holds(Buildings, object) || Holds(Terrains, object) || Holds(Bullets, object) ||
                      Holds(Anims, object) || Holds(Overlays, object) || Holds(Smudges, object) ||
                      Holds(Templates, object);
    return live ? uint32_t(object->Target_Number()) : 0;
}
// Unlike Target_Of this makes no search, so the pointer must be null or live. It serves triggers
// and teams, which are not in the heaps Target_Of looks through.
template <class T>
uint32_t Number_Of(const T* record)
{
    return record ? uint32_t(record->Target_Number()) : 0;
}

// Folds the two stored fields and not the time left, so timers that differ in either one count as
// different states.
void Fold_Timer(uint32_t& crc, const FrameCountdown& timer)
{
    Fold_CRC(crc, uint32_t(timer.Start));
    Fold_CRC(crc, uint32_t(timer.Delay));
}

// Stops at the terminator or at size, whichever comes first, so stale bytes behind a shorter text
// do not count. The closing zero keeps neighbours apart: "AB" then "C" folds differently from "A"
// then "BC".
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
    // The count goes in first, so an empty heap still leaves its mark, and the per-class folds
    // that follow for the same heap need not repeat it.
    Fold_CRC(crc, uint32_t(heap.Count()));
    for (int32_t i = 0; i < heap.Count(); ++i) {
        GameObject* object = heap[i];
        Fold_CRC(crc, uint32_t(heap.Index_Of(object)));
        Fold_CRC(crc, object->Coord);
        Fold_CRC(crc, uint32_t(uint16_t(object->Strength)));
        Fold_CRC(crc, uint8_t(object->Current_Mission()));
        // Selection and redraw requests are this machine's, not the world's.
        Fold_CRC(crc, object->Bits & ~uint32_t(GameObject::IS_TO_REDRAW | GameObject::IS_SELECTED));
        // The shift binds tighter than the or: the next object takes the low 16 bits and the
        // trigger the high ones. Numbers 0x1234 and 0x5678 fold as 0x56781234.
        Fold_CRC(crc, Target_Of(object->Next) | Number_Of(object->Trigger) << 16);
        // Each layer is tried by its own cast, which gives null when the object lacks that layer.
        // One template can thus serve heaps as different as terrain and vehicles.
        if (const auto* mission = dynamic_cast<const MissionObject*>(object)) {
            Fold_CRC(crc, uint32_t(mission->Mission) | uint32_t(mission->SuspendedMission) << 8 |
                              uint32_t(mission->MissionQueue) << 16 | uint32_t(mission->Status) << 24);
            Fold_Timer(crc, mission->Timer);
        }
        if (const auto* radio = dynamic_cast<const RadioObject*>(object)) {
            Fold_CRC(crc, Target_Of(radio->Contact_With_Whom()) | uint32_t(radio->LastMessage) << 16);
        }
        if (const auto* techno = dynamic_cast<const TechnoObject*>(object)) {
            // Whether this machine's player owns or has seen it, and so
            // whether another house saw it first, is this machine's view.
            Fold_CRC(crc, techno->Flags & ~uint32_t(TechnoObject::IS_OWNED_BY_PLAYER | TechnoObject::IS_DISCOVERED_BY_PLAYER |
                                                    TechnoObject::IS_DISCOVERED_BY_COMPUTER));
            // An object without a house folds 255 in the low byte, so the null pointer is never
            // followed.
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

// Adds the fields that only buildings have. Runner_Checksum calls it straight after Fold_Objects
// on the same heap, which has folded the count and the common layers.
void Fold_Buildings(uint32_t& crc)
{
    for (int32_t i = 0; i < Buildings.Count(); ++i) {
        const Building* building = Buildings[i];
        Fold_CRC(crc, uint32_t(building->Type_Id()) | uint32_t(building->ActLike) << 8 | uint32_t(building->BFlags) << 16 |
                          uint32_t(uint8_t(building->BState)) << 24);
        // The cast through uint8_t keeps a negative state inside its own byte. Without it -1 would
        // widen to 0xFFFFFFFF and drown the two fields packed above it; with it the low byte is
        // 0xFF and the others survive.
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
    // Which house is this machine's player is its own view.
    Fold_CRC(crc, uint32_t(ScenarioDirection) | uint32_t(ScenarioVariant) << 8);
    for (const char* text : {WinMovie, LoseMovie, BriefMovie, ActionMovie, BriefingText}) {
        Fold_Text(crc, text, SCENARIO_TEXT_SIZE);
    }
    for (int16_t cell : MapScreen.Waypoints) Fold_CRC(crc, uint32_t(uint16_t(cell)));
    // The view's bookmarks are where this machine's player looks, as the view is.
    for (auto word : SCORE_WORDS) Fold_CRC(crc, uint32_t(ScoreRecord.*word));
    // The logic list and the layers are folded in their own order. The same objects in another
    // order give a different sequence, so a mere change of order counts as a divergence.
    Fold_CRC(crc, uint32_t(Logic.Count()));
    for (int32_t i = 0; i < Logic.Count(); ++i) Fold_CRC(crc, Target_Of(Logic[i]));
    for (const Layer& layer : MapScreen.Layers) {
        Fold_CRC(crc, uint32_t(layer.Count()));
        for (int32_t i = 0; i < layer.Count(); ++i) Fold_CRC(crc, Target_Of(layer[i]));
    }
    // The number of nodes has been folded already, as the last step of Fold_Scripting, which
    // Runner_Checksum calls just before this function.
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
        // Here the time left is folded instead of the raw start and delay, so two reload timers
        // that run out together count as equal, however they were set.
        Fold_CRC(crc, uint32_t(unit->ReloadTimer.Remaining()));
        Fold_CRC(crc, uint32_t(unit->AnimStage.Stage) | uint32_t(unit->Door.State) << 16 |
                          uint32_t(unit->Cargo.How_Many()) << 24);
    }
}

// A house's and a factory's saved images hold no pointer: each is folded whole.
void Fold_Houses(uint32_t& crc)
{
    // One static buffer is refilled for each house in turn, so two threads must not take a
    // checksum at once.
    static uint8_t image[House::IMAGE_SIZE];
    for (int32_t i = 0; i < Houses.Count(); ++i) {
        // Found by this machine's player: its view, not the world's.
        House* house = Houses[i];
        const uint32_t flags = house->Flags;
        // Save_Image writes from the live house, so the bit is cleared on the house itself and the
        // old flags go back right after. Without the restore, taking a checksum would change the
        // game it measures.
        house->Flags &= ~uint32_t(House::IS_DISCOVERED);
        house->Save_Image(image);
        house->Flags = flags;
        for (uint8_t byte : image) Fold_CRC(crc, byte);
    }
    uint8_t factory[Factory::IMAGE_SIZE];
    for (int32_t i = 0; i < Factories.Count(); ++i) {
        Factories[i]->Save_Image(factory);
        for (uint8_t byte : factory) Fold_CRC(crc, byte);
    }
}

// A team or trigger is named by its index or target number and never by its address, which may
// differ between two runs of the same game. Of the team types themselves only the count is folded.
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
        // Exclusive or keeps the team number visible when DataCopy has high bits set. With
        // DataCopy at -1 and team number 5 the result is 0xFFFAFFFF; a plain or would give
        // 0xFFFFFFFF for any team.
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
        // The radio contact goes through Target_Of, so a contact that has died folds as zero and
        // is not followed.
        Fold_CRC(crc, uint32_t(plane->Cargo.How_Many()) | uint32_t(Target_Of(plane->Radio)) << 16);
    }
}

// Explosions still to come. A load sets it, Runner_Frame counts it down, and the side file of a
// saved game carries it over so that a resumed run sets off just the rest.
int32_t ExplosionsLeft = 0;

// A random cell well inside the playable area.
Coord Random_Point()
{
    // The offsets leave one cell free at each edge: with MapCellX 10 and a width of 20, x runs
    // from 11 to 28 within cells 10 to 29. The later shift of at most 100, where a cell measures
    // 256, cannot cross that margin.
    const int x = MapScreen.MapCellX + Random_In_Range(1, MapScreen.MapCellWidth - 2);
    const int y = MapScreen.MapCellY + Random_In_Range(1, MapScreen.MapCellHeight - 2);
    return Coord_Add(Cell_Coord(XY_Cell(x, y)), XY_Coord(Random_In_Range(-100, 100), Random_In_Range(-100, 100)));
}

// Picks a bullet, an animation or a bare blast with equal chance. Each choice comes from
// Random_In_Range, so the same random state gives the same explosions. Runner_Frame has already
// counted this one, so a creation that fails is not tried again.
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
        // A bullet the map refuses still belongs to this function. Left undeleted it would stay in
        // the bullet heap and be folded into each later checksum.
        if (!bullet->Put_On_Map(at, 0)) delete bullet;
        break;
    }
    case 1: {
        // The flare and the flame spout loop for thousands of frames by design.
        int type = Random_In_Range(0, ANIM_TYPE_COUNT - 1);
        // The type is replaced and not drawn again, so choosing it takes one draw in either case.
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

void Runner_Start_Up() { Start_Up_World(); }

// Takes the movie's name without its extension. False means only that the file was not found; once
// playing begins the result is true.
bool Runner_Play_Movie(const std::string& name, std::string& error)
{
    const std::string file = name + ".VQA";
    GameFile movie(file.c_str());
    if (!movie.Exists_Anywhere()) {
        error = "no movie " + file;
        return false;
    }
    // The screen mode's page when there is one, else a page of our own.
    static DrawBuffer page;
    // The page is static because VisiblePageView stays attached to it after this function returns.
    // With a screen page present, a view of zero width is taken as not yet attached and is given
    // the whole page.
    if (!VisiblePage.Offset && !VisiblePage.IsDirectDraw) {
        page.Init(640, 400, nullptr, 0, 0);
        page.Clear(0);
        VisiblePageView.Attach(&page, 0, 0, 640, 400);
    } else if (VisiblePageView.Width == 0) {
        VisiblePageView.Attach(&VisiblePage, 0, 0, VisiblePage.Width, VisiblePage.Height);
    }
    Install_Movie_Shell_Hooks(MovieShellHooks{Set_Palette_Deferred, Set_Movie_Palette});
    Show_Movie(name.c_str(), 255, false);
    return true;
}

namespace {

// Set once the sound is up. It keeps a second call from repeating the set-up and tells
// Runner_Frame to serve the sound and move the clock.
bool SoundStarted = false;
// A game frame at 15 frames a second; a wait's pass is one 60 Hz tick.
constexpr uint32_t FRAME_MILLISECONDS = 67;
// Rounded up from 1000 / 60 = 16.67, as the frame is from 1000 / 15 = 66.67. Four ticks therefore
// make 68 milliseconds, one more than a frame.
constexpr uint32_t TICK_MILLISECONDS = 17;

// One pass of music and speech, shared by Runner_Frame and the call-back that runs during waits,
// so both are served the same way.
void Sound_Frame()
{
    Music.Update();
    Process_Speech();
}

}  // namespace

// Works only with the headless audio backend and returns false with any other. The set-up runs
// once, but list is looked at on each call, so a later call can still turn the listing on; passing
// false does not turn it off.
bool Runner_Start_Sound(bool list)
{
    if (platform::Get_Config().Audio != platform::AudioBackend::Headless) return false;
    if (!SoundStarted) {
        // With a manual clock, time moves only when the runner advances it, so what is heard
        // depends on frames run and not on how fast this machine runs them.
        platform::Mutable_Config().ManualClock = true;
        GameInFocus = 1;
        if (!Sound_Init(nullptr, 16, 0, 22050)) return false;
        new MixArchive("SCORES.MIX");
        new MixArchive("SPEECF.MIX");
        MixArchive* effects = new MixArchive("SOUNDF.MIX");
        effects->Cache();
        Music.Scan();
        ShellHooks hooks = Current_Shell_Hooks();
        // A wait inside the game calls this again and again. Each pass must advance the clock, or
        // a wait for time to go by would never end. The other hooks are kept, since the current
        // set is copied and just this one replaced.
        hooks.Call_Back = [] {
            platform::Advance_Clock(TICK_MILLISECONDS);
            Sound_Frame();
        };
        Install_Shell_Hooks(hooks);
        SoundStarted = true;
    }
    if (list) {
        SoundWatchers.Sample_Started = [](const char* file, int volume, int pan, int priority, int) {
            std::printf("sample %d %s volume %d pan %d priority %d\n", int(Frame), file, volume, pan, priority);
        };
    }
    return true;
}

namespace {

// The runner's own file beside a slot: what the saved game leaves out and a
// run needs to go on as if it had never stopped.
void Side_Name(char* buffer, size_t size, int slot) { std::snprintf(buffer, size, "SIMRUN.%03d", slot % 1000); }

}  // namespace

// The result of Start_Game is turned into a message that names the file at fault. ExplosionsLeft
// is set beforehand and keeps the new value even when the load fails.
bool Runner_Load(const std::string& name, const RunnerOptions& options, std::string& error)
{
    ExplosionsLeft = options.Explosions;
    switch (Start_Game(name.c_str(), options)) {
    case GameStartFault::None: return true;
    case GameStartFault::NoScenarioText: error = "cannot read " + name + ".INI"; break;
    case GameStartFault::NoMap: error = "cannot read all of " + name + ".BIN"; break;
    default: error = "cannot read the scenario " + name; break;
    }
    return false;
}

// Writes the saved game first and then the side file, and succeeds only when both are written. A
// later Runner_Load_Saved needs the pair.
bool Runner_Save(int slot, std::string& error)
{
    if (!Write_Saved_Game(slot, "simrun")) {
        error = "cannot write saved game " + std::to_string(slot);
        return false;
    }
    char name[16];
    Side_Name(name, sizeof name, slot);
    std::FILE* file = std::fopen(name, "w");
    // Five numbers on one line, in the order in which Runner_Load_Saved scans them: runtime random
    // state, seed, table index, explosions left and scenario sum. A field added here must be added
    // there at the same place.
    bool good = file && std::fprintf(file, "%u %u %u %d %u\n", unsigned(Runtime_Random_State()), unsigned(RandomSeed),
                                     unsigned(RandomTableIndex), int(ExplosionsLeft), unsigned(ScenarioCRC)) > 0;
    // Buffered output may reach the disk only at the close, so a full disk can show up here
    // although fprintf reported success.
    if (file && std::fclose(file) != 0) good = false;
    if (!good) error = std::string("cannot write ") + name;
    return good;
}

// The side file is read and checked before the game is touched, so a missing or short one leaves
// the current world as it was.
bool Runner_Load_Saved(int slot, const RunnerOptions& options, std::string& error)
{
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
    if (Start_Saved_Game(slot, options) != GameStartFault::None) {
        error = "cannot read saved game " + std::to_string(slot) + ": bad " + Saved_Game_Refusal();
        return false;
    }
    // These come after the load, so that anything it drew from or did to the random state is
    // overwritten and the next draw is the one the saved run would have made. ExplosionsLeft comes
    // from the side file too, not from the options.
    Seed_Runtime_Random(runtime);
    RandomSeed = seed;
    RandomTableIndex = uint8_t(index);
    ExplosionsLeft = explosions;
    ScenarioCRC = crc;
    return true;
}

// Draws the whole map, 24 pixels to a cell, into a page of its own and writes it as a PNG. The
// drawing page and window 2 are borrowed for this and put back before the pixels are copied, so no
// later failure can leave them changed.
bool Runner_Write_Picture(const std::string& path, std::string& error)
{
    constexpr int SIDE = MAP_CELL_W * 24;
    DrawBuffer page(SIDE, SIDE, nullptr, 0);
    page.Clear(0);
    ViewPort* old_page = Select_Drawing_Page(&page);
    const TextWindow old_window = WindowList[2];
    Set_Window_Rect(2, 0, 0, SIDE, SIDE);
    // A cell number holds the column in its low six bits and the row above them. Cell 200 is
    // column 8, row 3, and is drawn at 192, 72.
    for (int32_t cell = 0; cell < MapScreen.Count(); ++cell) MapScreen[cell].Draw_At((cell & 63) * 24, (cell >> 6) * 24, 0);
    for (int32_t i = 0; i < Terrains.Count(); ++i) {
        Terrain* terrain = Terrains[i];
        const Coord at = terrain->Draw_Coord();
        // A cell is 256 units wide and 24 pixels in the picture. Multiplying first keeps the part
        // of a cell: 640 gives 60 pixels, where dividing first would give 48.
        terrain->Draw_At(Coord_X(at) * 24 / 256, Coord_Y(at) * 24 / 256, 2);
    }
    WindowList[2] = old_window;
    Select_Drawing_Page(old_page);

    // The vector starts as zeros, so a page that cannot be locked yields a picture wholly in
    // colour 0 and not an error.
    std::vector<uint8_t> pixels(size_t(SIDE) * SIDE);
    if (page.Lock()) {
        for (int y = 0; y < SIDE; ++y) {
            // A row of the page may be longer than the picture is wide, so the source steps by
            // Stride while the copy is packed tight for the PNG.
            for (int x = 0; x < SIDE; ++x) pixels[size_t(y) * SIDE + x] = page.Offset[y * page.Stride() + x];
        }
        page.Unlock();
    }
    std::vector<uint8_t> palette(768);
    const char* root = Theater_Root(MapScreen.Theater);
    char name[16];
    std::snprintf(name, sizeof name, "%s.PAL", root);
    if (const uint8_t* found = static_cast<const uint8_t*>(MixArchive::Fetch_Member(name))) {
        palette.assign(found, found + 768);
    } else {
        // Without the theater's palette a grey ramp stands in. Dividing by 4 keeps the entries
        // between 0 and 63, the range of VGA colour components: colour 255 becomes 63.
        for (int i = 0; i < 256; ++i) palette[size_t(i) * 3] = palette[size_t(i) * 3 + 1] = palette[size_t(i) * 3 + 2] = uint8_t(i / 4);
    }
    std::vector<uint8_t> file;
    return Make_Png(SIDE, SIDE, pixels, palette, file, error) && Write_Host_File(path, file, error);
}

namespace {

// One scripted order: the frame in which to give it and the event to queue then.
struct Order {
    int32_t Frame;
    GameEvent Event;
};
// Filled and sorted by Runner_Read_Orders. Runner_Frame walks it once, with NextOrder as the index
// of the first order not yet given, so it must stay sorted by frame.
std::vector<Order> Orders;
size_t NextOrder = 0;
// The frame in which the first unit is shifted; -1 means none.
int32_t NudgeFrame = -1;
PairLink Pair;
// True for any link in use, not only for Pair: Runner_Use_Link and Runner_Connect set it too. It
// brings the game's own sum into the log and lets the game end.
bool Paired = false;
bool Recording = false;
bool Playing = false;
// The events of the current frame as text. Runner_Frame empties it before Process_Events,
// Note_Executed appends to it, and Runner_Log_Line prints it.
std::string Executed;

// Installed as the game's hook for executed events. Each event becomes a space, its name, an at
// sign with its frame, a colon and its bytes in hex from byte 6 on. A type outside the table
// prints as a question mark, so EventNames is never read past its ends.
void Note_Executed(const GameEvent& event)
{
    if (event.Type() == EVENT_FRAMEINFO) return;
    char text[64];
    const int type = event.Type();
    std::snprintf(text, sizeof text, " %s@%u:", type >= 0 && type < EVENT_TYPE_COUNT ? EventNames[type] : "?",
                  unsigned(event.Frame()));
    Executed += text;
    for (int i = 6; i < GameEvent::SIZE; ++i) {
        std::snprintf(text, sizeof text, "%02X", event.Bytes[i]);
        Executed += text;
    }
}

// The boxes of the lock step and the playback, printed: the runner has no
// screen, so each takes its last button.
int Print_Box(int text, int button1, int button2)
{
    std::printf("Box %d: buttons %d %d\n", text, button1, button2);
    std::fflush(stdout);
    // The result is the index of the button pressed: 1 when a second button exists, else 0.
    return button2 ? 1 : 0;
}

// A field left out of an order reads as zero, and fields beyond those a type needs are not looked
// at.
int32_t Field(const std::vector<long>& fields, size_t i) { return i < fields.size() ? int32_t(fields[i]) : 0; }

// Groups the event types by the shape of their data and builds each from the fields in file order.
// A type not listed gives false and leaves event untouched, which Runner_Read_Orders reports as
// not an order.
bool Make_Order(EventType type, const std::vector<long>& f, GameEvent& event)
{
    switch (type) {
    case EVENT_ALLY:
    case EVENT_GAMESPEED:
    case EVENT_SPECIAL: event = GameEvent::With_Long(type, uint32_t(Field(f, 0))); return true;
    case EVENT_MEGAMISSION:
        event = GameEvent::Mega_Mission(Target(Field(f, 0)), int8_t(Field(f, 1)), Target(Field(f, 2)), Target(Field(f, 3)));
        return true;
    case EVENT_IDLE:
    case EVENT_SCATTER:
    case EVENT_PRIMARY:
    case EVENT_REPAIR:
    case EVENT_SELL: event = GameEvent::With_Short(type, uint16_t(Field(f, 0))); return true;
    case EVENT_PLACE:
    case EVENT_PRODUCE:
    case EVENT_SUSPEND:
    case EVENT_ABANDON: event = GameEvent::With_Kind_Long(type, int8_t(Field(f, 0)), uint32_t(Field(f, 1))); return true;
    case EVENT_SPECIAL_PLACE:
        event = GameEvent::With_Long_Short(type, uint32_t(Field(f, 0)), uint16_t(Field(f, 1)));
        return true;
    case EVENT_ANIMATION:
        event = GameEvent::Animation(int8_t(Field(f, 0)), int8_t(Field(f, 1)), Coord(Field(f, 2)));
        return true;
    case EVENT_DESTRUCT:
    case EVENT_OPTIONS:
    case EVENT_EXIT: event = GameEvent::Plain(type); return true;
    default: return false;
    }
}

}  // namespace

// Protocol accepts zero as a real choice, so only a negative value leaves the game's setting
// alone; for the send rate and look-ahead zero does so as well. PlayerIds and MPlayerLocalId must
// be filled in before this call, since PlayerId is taken from them.
void Runner_Set_Lock_Step(const RunnerOptions& options)
{
    if (options.Protocol >= 0) CommProtocol = uint8_t(options.Protocol);
    if (options.SendRate > 0) SendRate = options.SendRate;
    if (options.MaxAhead > 0) MaxAhead = options.MaxAhead;
    NudgeFrame = options.Nudge;
    GameSeed = options.Seed;
    Event_Executed_Hook = Note_Executed;
    PlayerId = PlayerIds[MPlayerLocalId];
}

// Reads one order a line: the frame, a type by name or number, then its fields, with anything
// after a hash mark dropped. The frame is always decimal, while type numbers and fields also take
// hex and octal, so 010 means 10 as a frame but 8 as a field. Orders are added to those already
// read.
bool Runner_Read_Orders(const std::string& path, std::string& error)
{
    std::vector<uint8_t> bytes;
    if (!Read_Host_File(path, bytes, error)) return false;
    std::string text(bytes.begin(), bytes.end());
    std::vector<std::pair<int32_t, std::string>> lines;
    size_t at = 0;
    int number = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // A last line without a newline ends at the end of the text. The step to end + 1 then
        // passes the size and stops the loop.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        ++number;
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        char name[32] = {};
        long frame = 0;
        int used = 0;
        // The %n stores where the fields begin but is not counted in the result, so 2 means both
        // frame and type were found. The limit of 31 characters leaves room for the terminator in
        // name.
        if (std::sscanf(line.c_str(), " %ld %31s %n", &frame, name, &used) < 2) {
            if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
            error = path + ":" + std::to_string(number) + ": expected FRAME TYPE FIELDS";
            return false;
        }
        int type = -1;
        for (int t = 0; t < EVENT_TYPE_COUNT; ++t) {
            if (std::strcmp(name, EventNames[t]) == 0) type = t;
        }
        char* rest = nullptr;
        if (type < 0) {
            const long value = std::strtol(name, &rest, 0);
            // The number is taken only when it uses up the whole word and lies within the table.
            // Names are tried first.
            if (*rest == '\0' && value >= 0 && value < EVENT_TYPE_COUNT) type = int(value);
        }
        std::vector<long> fields;
        const char* p = line.c_str() + used;
        for (;;) {
            const long value = std::strtol(p, &rest, 0);
            // When strtol moves no further there is no number left, either at the end of the line
            // or at a word that is not one. Reading of fields stops there.
            if (rest == p) break;
            fields.push_back(value);
            p = rest;
        }
        GameEvent event;
        if (type < 0 || frame < 0 || !Make_Order(EventType(type), fields, event)) {
            error = path + ":" + std::to_string(number) + ": not an order: " + name;
            return false;
        }
        Orders.push_back({int32_t(frame), event});
    }
    // The stable sort keeps orders of the same frame in the order of the file, and with it the
    // order in which they are queued.
    std::stable_sort(Orders.begin(), Orders.end(), [](const Order& a, const Order& b) { return a.Frame < b.Frame; });
    return true;
}

// Opens the pair's link and gives it to the game only once it is up, so a failure leaves
// GameConnections alone. The player ids must be set by then, as the peer is found through them.
bool Runner_Pair(const std::string& spec, std::string& error)
{
    // The last comma splits the text, so the path may hold commas: "a,b,host" is the path "a,b"
    // and the role host. Without a comma the role is empty and is refused.
    const size_t comma = spec.rfind(',');
    const std::string role = comma == std::string::npos ? "" : spec.substr(comma + 1);
    if (role != "host" && role != "join") {
        error = "--pair takes PATH,host or PATH,join";
        return false;
    }
    // The other human of a game of two.
    const int other = MPlayerLocalId == 0 ? 1 : 0;
    if (!Pair.Open(spec.substr(0, comma), role == "host", PlayerIds[other], error)) return false;
    GameConnections = &Pair;
    FrontEnd.Message_Box = Print_Box;
    Paired = true;
    return true;
}

// Opens the file for writing and puts the header first. The header describes the game as set up
// now, so the settings must be final before this call. RecordingActive is the game's flag;
// Recording makes the runner step the file each frame and close it at the end.
bool Runner_Record(const std::string& path, std::string& error)
{
    RecordFile.Set_Name(path.c_str());
    if (!RecordFile.Open(2) || !Save_Recording_Header()) {
        error = "cannot write the recording " + path;
        RecordFile.Close();
        return false;
    }
    RecordingActive = Recording = true;
    return true;
}

// Loading the header fills the game's globals, and these are copied into options so that the
// scenario can be started as the recorded game was. Frames are not played back until
// Runner_Start_Playback.
bool Runner_Open_Playback(const std::string& path, RunnerOptions& options, std::string& error)
{
    RecordFile.Set_Name(path.c_str());
    if (!RecordFile.Open(1) || !Load_Recording_Header()) {
        error = "cannot play back " + path;
        RecordFile.Close();
        return false;
    }
    options.Network = GameType;
    // A header without players still needs one to start a game.
    options.Players = MPlayerCount > 0 ? MPlayerCount : 1;
    options.Bases = MPlayerBases;
    options.Units = MPlayerUnitCount;
    options.Credits = MPlayerCredits;
    options.Computers = MPlayerComputers;
    options.Seed = GameSeed;
    options.Special = SpecialFlags;
    options.Protocol = CommProtocol;
    options.SendRate = SendRate;
    // The recorded player's place is found by id and stays 0 when no id matches.
    options.LocalPlayer = 0;
    for (int i = 0; i < options.Players; ++i) {
        if (PlayerIds[i] == PlayerId) options.LocalPlayer = i;
    }
    FrontEnd.Message_Box = Print_Box;
    Playing = true;
    return true;
}

void Runner_Start_Playback() { PlaybackGame = true; }

// A lone game with no link and no playback is never over by this test, even when GameActive is
// false, so its length is the caller's to decide.
bool Runner_Game_Over() { return (Paired || Playing || GameConnections) && !GameActive; }

void Runner_Finish()
{
    if (Recording || Playing) RecordFile.Close();
    // Closed here, while the platform's socket table still stands: the
    // link's own destructor would run after it at exit.
    InternetLink.Close();
    RecordingActive = PlaybackGame = false;
}

// The order of steps matters for repeatable runs: recording first, then an explosion, the world's
// logic, the orders due, and last the execution of events. The frame is counted only after that,
// so the log line taken afterwards carries the new state and the events that led to it.
void Runner_Frame()
{
    if (Recording || Playing) Step_Recording();
    // Explosions fall on multiples of EXPLOSION_GAP, so a run resumed from a save keeps the same
    // rhythm without storing when the last one came.
    if (ExplosionsLeft > 0 && Frame % EXPLOSION_GAP == 0) {
        --ExplosionsLeft;
        Set_Off_Explosion();
    }
    Game_Logic_Frame();
    // An order of frame N is given during the N-th frame, before it is counted.
    if (Frame + 1 == NudgeFrame && Units.Count() > 0) Units[0]->Coord += 1;
    // While Frame is 9, orders for frame 10 are queued and stamped 9. Orders whose frame has
    // already passed, as after loading a later saved game, are all given in the first frame run.
    while (NextOrder < Orders.size() && Orders[NextOrder].Frame <= Frame + 1) {
        GameEvent event = Orders[NextOrder++].Event;
        event.Set_Frame(uint32_t(Frame));
        OutList.Add(event);
    }
    Executed.clear();
    ++ProcessFrames;
    Process_Events();
    ScoreRecord.MissionTime += 4;
    Game_Countdown_Frame();
    Game_Frame_Counted();
    // The sound is served before the clock moves, so everything within one game frame sees the
    // same time unless a wait advances it.
    if (SoundStarted) {
        Sound_Frame();
        platform::Advance_Clock(FRAME_MILLISECONDS);
    }
}

// Folds cells, objects, houses, scripting, globals and random state in one fixed order. Changing
// what is folded, or the order, gives new sums for an unchanged world, so logs made before the
// change no longer compare with those made after it.
uint32_t Runner_Checksum()
{
    uint32_t crc = 0;
    for (int32_t i = 0; i < MapScreen.Count(); ++i) {
        const MapCell& cell = MapScreen[i];
        // The radar's queue and cursor marks, the placement mark and what
        // this machine's player has mapped and sees are its display.
        Fold_CRC(crc, cell.Flags & ~uint32_t(CELL_RADAR_QUEUED | CELL_RADAR_CURSOR | CELL_PLACEMENT | CELL_MAPPED |
                                             CELL_VISIBLE));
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
        // CellTriggers is indexed by cell number and may have fewer slots than there are cells,
        // hence the bound.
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
    // The random state is part of the sum, so one draw too many in a run shows at once, even
    // before it has moved anything.
    Fold_CRC(crc, Runtime_Random_State());
    Fold_CRC(crc, RandomSeed);
    Fold_CRC(crc, RandomTableIndex);
    return crc;
}

// Gives the frame and the runner's sum, then the game's own sum for a linked or played-back
// network game, then the events. Each event text brings its own leading space, so none is added
// here.
std::string Runner_Log_Line()
{
    char line[48];
    std::snprintf(line, sizeof line, "%d %08X", int(Frame), unsigned(Runner_Checksum()));
    std::string text = line;
    if (Paired || (Playing && GameType != 0)) {
        std::snprintf(line, sizeof line, " %08X", unsigned(GameCRC));
        text += line;
    }
    return text + Executed;
}

// Sums up the run in one line of counts. The checksum is worked out afresh, which walks the whole
// world again.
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

namespace {

// "a.b.c.d[:port]" as an IPX node; the port defaults to the socket's.
bool Runner_Node(const std::string& text, IpxAddress* address)
{
    // Without a colon the position is npos, and substr then takes the whole text as the address.
    const size_t colon = text.find(':');
    uint32_t ip = 0;
    if (!platform::Parse_IPv4(text.substr(0, colon).c_str(), &ip)) return false;
    long port = 0x8813;
    if (colon != std::string::npos) {
        char* end = nullptr;
        port = std::strtol(text.c_str() + colon + 1, &end, 10);
        // The port must be all digits up to the end of the text and lie between 1 and 65535.
        if (!end || *end || port <= 0 || port > 0xFFFF) return false;
    }
    const uint8_t network[4] = {0, 0, 0, 0};
    // Address and port are packed high byte first into the six node bytes, so port 5000, which is
    // 0x1388, ends the node as 13 88.
    const uint8_t node[6] = {uint8_t(ip >> 24), uint8_t(ip >> 16), uint8_t(ip >> 8), uint8_t(ip),
                             uint8_t(port >> 8), uint8_t(port)};
    *address = IpxAddress(network, node);
    return true;
}

}  // namespace

// Understands "ipx BIND ID=NODE,...", "serial COMn" and "inet ADDRESS client" or "server"; missing
// words stay empty and match no form. It starts the link and sets GameType, but does not hand the
// link to the game. The result is one of the game's global managers, which the caller must not
// delete, or null with error filled in.
ConnectionManager* Runner_Link(const std::string& text, std::string& error)
{
    std::istringstream in(text);
    std::string kind, first, second;
    in >> kind >> first >> second;
    if (kind == "ipx" && !first.empty() && !second.empty()) {
        platform::Mutable_Config().IpxBind = first;
        if (!IpxConnections.Init()) {
            error = "no IPX node at " + first;
            return nullptr;
        }
        std::istringstream peers(second);
        for (std::string peer; std::getline(peers, peer, ',');) {
            const size_t equals = peer.find('=');
            IpxAddress address;
            char* end = nullptr;
            const long id = equals == std::string::npos ? -1 : std::strtol(peer.c_str(), &end, 10);
            // The number must end exactly at the equals sign, so "7x=" is refused, and ids are
            // limited to 0 through 255.
            if (id < 0 || id > 255 || end != peer.c_str() + equals || !Runner_Node(peer.substr(equals + 1), &address) ||
                !IpxConnections.Add_Peer(int32_t(id), "peer", address)) {
                error = "bad peer " + peer;
                return nullptr;
            }
        }
        GameType = 3;
        return &IpxConnections;
    }
    if (kind == "serial" && first.size() == 4 && first.compare(0, 3, "COM") == 0 && first[3] >= '1' && first[3] <= '9') {
        static const int32_t addresses[4] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
        const int n = first[3] - '1';
        // Ports past COM4 have no address: they open by name.
        const int32_t selector = n < 4 ? addresses[n] : 1;
        if (!SerialConnections.Init(selector, 0, first.c_str(), 19200, 0, 8, 1, 0)) {
            error = "cannot open " + first;
            return nullptr;
        }
        GameType = 2;
        return &SerialConnections;
    }
    if (kind == "inet" && (second == "client" || second == "server")) {
        uint32_t ip = 0;
        if (!platform::Parse_IPv4(first.c_str(), &ip)) {
            error = "not an address: " + first;
            return nullptr;
        }
        if (!Install_Link_Window() || !InternetLink.Init()) {
            error = "no Internet link";
            return nullptr;
        }
        // The server's address has to be set before either side starts. The server takes the same
        // word of the text, so it names its address too.
        InternetLink.Set_Server_Address(first.c_str());
        if (second == "server") {
            InternetLink.Start_Server();
        } else {
            InternetLink.Start_Client();
        }
        GameType = 4;
        // The one peer of an Internet game has the address of all ones.
        static const uint8_t ones[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
        IpxAddress peer;
        peer.Set_Bytes(ones);
        // The tests run from left to right, so the peer is added only once the link is connected
        // and the IPX manager is ready. The packets of an Internet game go through IpxConnections,
        // which is why that manager is returned.
        if (!InternetLink.Connected || !IpxConnections.Init() || !IpxConnections.Add_Peer(1, "peer", peer)) {
            error = "the Internet link did not start";
            return nullptr;
        }
        return &IpxConnections;
    }
    error = "unknown link: " + text;
    return nullptr;
}

// Takes a link already opened, such as one from Runner_Link. Setting Paired makes the log carry
// the game's sum and lets Runner_Game_Over end the run.
void Runner_Use_Link(ConnectionManager* link)
{
    GameConnections = link;
    FrontEnd.Message_Box = Print_Box;
    Paired = true;
}

// Opens and installs a link in one step. When it cannot be opened, GameConnections and the message
// box stay as they were.
bool Runner_Connect(const std::string& text, std::string& error)
{
    ConnectionManager* link = Runner_Link(text, error);
    if (!link) return false;
    GameConnections = link;
    FrontEnd.Message_Box = Print_Box;
    Paired = true;
    return true;
}
