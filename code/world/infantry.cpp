/*
 * Runs the foot soldiers: their spots in a cell, walking, firing, fear, death, capture, boarding,
 * orders and saving. Frame_Update drives the rest: it starts missions, steps fear and fire, moves
 * the animation on, then calls Walk_Step on the way or Stand_Step to begin the next step. Doing
 * holds the running sequence, and an uninterruptible one holds off new actions that are not
 * forced. The claimed spot must follow the soldier: Begin_Drive moves the claim ahead, End_Drive
 * brings it back and Lift_Off_Map gives it up. Several steps may delete the soldier, so their
 * callers must not touch it afterwards.
 */
#include "code/world/infantry.h"
#include "code/shell/effects.h"
#include "code/world/anim.h"
#include "code/world/objectimage.h"

#include <cstdlib>
#include <cstring>

#include "code/interface/mouse.h"
#include "code/shell/globals.h"
#include "code/shell/pending.h"
#include "code/shell/ini.h"
#include "code/world/abstract.h"
#include "code/world/aircrafttype.h"
#include "code/world/building.h"
#include "code/world/buildingtype.h"
#include "code/world/bullet.h"
#include "code/world/cell.h"
#include "code/world/coord.h"
#include "code/world/facing.h"
#include "code/world/house.h"
#include "code/shell/pending.h"
#include "code/world/housetype.h"
#include "code/world/map.h"
#include "code/world/target.h"
#include "code/world/team.h"
#include "code/world/trigger.h"
#include "code/world/typenumber.h"
#include "code/world/unit.h"
#include "code/world/warhead.h"
#include "code/shell/options.h"
#include "library/globals.h"
#include "library/misc.h"
#include "library/random.h"


namespace {

// The soldier whose arrival runs now; a capture deletes it on the way.
const InfantryObject* Arriving = nullptr;


void Sound_At(int sound, ::Coord coord)
{
    Play_Effect_At(sound, coord);
}

void Anim_At(int anim, ::Coord coord)
{
    Anim::Create(anim, coord);
}

// The death sequences are 17, 20 and the run from 22 to 26. Frame_Update deletes a soldier when
// one of these has played to its end, so a new death sequence has to be added here.
constexpr bool Is_Death(int action)
{
    return action == DO_DEATH_17 || action == DO_DEATH_20 || (action >= DO_DEATH_22 && action <= DO_DEATH_26);
}

// The drawing direction of each of the 32 body steps; counter-clockwise.
constexpr uint8_t DrawDirection[32] = {0, 0, 7, 7, 7, 7, 6, 6, 6, 6, 5, 5, 5, 5, 5, 4,
                                       4, 4, 3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1, 1, 0};

constexpr uint8_t WARHEAD_FIRE = 3;

// Whether the soldier's shots set trees alight, so that it may shoot its way in.
bool Burns_Terrain(const TechnoObject& soldier)
{
    // Follows the first weapon to its bullet and the bullet to its warhead. A soldier without a
    // weapon burns nothing.
    const WeaponType* weapon = soldier.Weapon(0);
    const BulletType* bullet = weapon ? BulletType::Type_Record(weapon->Bullet) : nullptr;
    return bullet && bullet->Warhead == WARHEAD_FIRE;
}

// Offsets from the corner of a cell 256 units wide, by spot number: the centre, then the four
// quarters.
constexpr uint16_t SpotOffsets[5][2] = {{128, 128}, {64, 64}, {192, 64}, {64, 192}, {192, 192}};

// Parses a whole decimal field; false when empty or not a number.
bool Parse_Int(const char* text, long& value)
{
    if (!text || !*text) return false;
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    // The number must reach the end of the text, so "12x" is refused, and so is "12" with a blank
    // after it.
    return end && *end == '\0';
}

}  // namespace

// Soldiers live in the Infantry heap. As this operator is noexcept, a null slot makes the new
// expression give null without running the constructor, so callers must test the result.
void* InfantryObject::operator new(size_t) noexcept { return Take_Object_Slot(Infantry); }
void InfantryObject::operator delete(void* pointer) { Infantry.Release_Object(pointer); }

// A soldier made this way has no class until one is loaded, which is why so many methods here test
// Class first.
InfantryObject::InfantryObject()
    : Class(nullptr), Doing(DO_NONE), InfantryFlags(0), Fear(0)
{
    StokeTimer.Set(0);
}

InfantryObject::InfantryObject(int type, HouseTypeId house)
    : FootObject(house), Class(InfantryType::Type_Record(type)), Doing(DO_NONE), Fear(0)
{
    StokeTimer.Set(0);
    InfantryFlags = 0;
    if (Class) {
        Strength = int16_t(Class->MaxStrength);
        Ammo = Class->MaxAmmo;
    }
    Flags |= IS_SECOND_SHOT;
    // An Internet game keeps the statistics of the soldiers each side fields.
    if (GameType == 4 && House && Class && !Class->Has_Infantry_Flag(InfantryType::IS_CIVILIAN) &&
        House->Counters[::House::BUILT_INFANTRY]) {
        House->Counters[::House::BUILT_INFANTRY]->Increment(Class->TypeId);
    }
}

InfantryObject::~InfantryObject()
{
    // Tells Walk_Step, which may be further up the call stack, that its soldier is gone.
    if (Arriving == this) Arriving = nullptr;
    // Map and team are tidied up only while a game is active and the soldier has a class.
    if (GameActive && Class) {
        InfantryObject::Lift_Off_Map();
        if (Team) Team->Drop_Member(this);
    }
}

void InfantryObject::Init_Heap()
{
    Infantry.Release_All();
}

Target InfantryObject::Target_Number() const { return Build_Target(TargetKind::Infantry, Infantry.Index_Of(this)); }

const ObjectType& InfantryObject::Type_Of() const
{
    // Stands in for the type of a soldier without a class, so that the reference returned is valid
    // in that case too.
    static const InfantryType Empty(false, false, false, false, true, true, false, false, 0, "NONE", 0, 0);
    return Class ? static_cast<const ObjectType&>(*Class) : Empty;
}

int32_t InfantryObject::Display_Name_Id() const
{
    if (InfantryFlags & INF_TECHNICIAN) return 651;
    return Class ? Class->Display_Name_Id() : 0;
}

::Coord InfantryObject::Muzzle_Coord(int) const
{
    // INFANTRY_E4 fires from its own position. Other soldiers fire from 0x35, or 53, units farther
    // up the map.
    if (Class && Class->TypeId == INFANTRY_E4) return Coord;
    return XY_Coord(Coord_X(Coord), Coord_Y(Coord) - 0x35);
}

bool InfantryObject::Is_Dying() const { return Doing >= 0 && Is_Death(Doing); }

// Spots ---------------------------------------------------------------

void InfantryObject::Occupy_Spot(CellIndex cell, int spot)
{
    // Besides bad cells and spots this turns away calls made while the map has no cells.
    if (cell < 0 || cell >= MAP_CELL_TOTAL || spot < 0 || spot > 4 || MapScreen.Count() == 0) return;
    MapCell& here = MapScreen[cell];
    // One bit for each spot, but one owner for the whole cell: the last soldier to claim a spot
    // sets it.
    here.OccupyFlags |= uint8_t(1 << spot);
    here.Owner = uint8_t(Owner());
}

void InfantryObject::Vacate_Spot(CellIndex cell, int spot)
{
    if (cell < 0 || cell >= MAP_CELL_TOTAL || spot < 0 || spot > 4 || MapScreen.Count() == 0) return;
    MapCell& here = MapScreen[cell];
    here.OccupyFlags &= uint8_t(~(1 << spot));
    // The owner stays until the last of the spot bits is gone, because the soldiers left in the
    // cell still need it.
    if ((here.OccupyFlags & OCCUPY_SPOTS) == 0) here.Owner = OWNER_NONE;
}

bool InfantryObject::Put_On_Map(::Coord coord, Facing facing)
{
    const CellIndex cell = Coord_Cell(coord);
    if (cell < 0 || cell >= MAP_CELL_TOTAL) return false;
    // The soldier goes to the nearest free spot, which may differ from the coordinate asked for.
    // With no free spot the placement fails before anything has changed.
    const ::Coord spot = MapScreen[cell].Nearest_Free_Spot(coord, ScenarioInit != 0);
    if (!spot) return false;
    // The base placement comes before the house masks and the spot claim, so a refusal leaves
    // neither behind.
    if (!FootObject::Put_On_Map(spot, facing)) return false;
    if (House && Class) {
        ::House::TypeMasks& masks = House->Masks[::House::KIND_INFANTRY];
        masks.Present |= ::House::Type_Bit(Class->TypeId);
        masks.Active |= ::House::Type_Bit(Class->TypeId);
    }
    // Types with no sight range do not start out as discovered by the player.
    if (Class && Class->SightRange == 0) Flags &= ~IS_DISCOVERED_BY_PLAYER;
    Occupy_Spot(Coord_Cell(Coord), MapCell::Spot_Number(Coord));
    return true;
}

bool InfantryObject::Lift_Off_Map()
{
    if (!In_Limbo()) {
        // The order matters: End_Drive gives up the spot being walked to and claims the one under
        // the soldier, which is then vacated. Vacating first would leave that claim behind.
        End_Drive();
        Vacate_Spot(Coord_Cell(Coord), MapCell::Spot_Number(Coord));
    }
    return FootObject::Lift_Off_Map();
}

void InfantryObject::Forget(Target target, bool all)
{
    // Calls off a shot under way at the forgotten target. Frame_Update skips movement while
    // FOOT_FIRING is set, so a stale flag could hold the soldier in place.
    if (target == FireTarget) FootFlags &= ~FOOT_FIRING;
    FootObject::Forget(target, all);
}

// Drawing -------------------------------------------------------------

int InfantryObject::Draw_Direction() const { return DrawDirection[Facing_Frame(BodyFacing.Current) & 31]; }

int32_t InfantryObject::Shape_Frame() const
{
    if (!Class) return 0;
    // With no sequence running, sequence 0 is drawn.
    const int sequence = Doing < 0 ? 0 : Doing;
    return Class->Frame_Of(sequence, Draw_Direction(), AnimStage.Stage);
}

void InfantryObject::Draw_At(int x, int y, int window)
{
    if (!Class || !Class->ImageData) return;
    // Both calls use the same shift of 2 left and 4 down, so that what the base class draws stays
    // lined up with the soldier.
    Draw_Cloaked(Class->ImageData, Shape_Frame(), x - 2, y + 4, window);
    TechnoObject::Draw_At(x - 2, y + 4, window);
}

// Animation -----------------------------------------------------------

bool InfantryObject::Start_Action(int action, bool force)
{
    if (action < 0 || action >= DO_COUNT) return false;
    // A sequence already running is not restarted, not even with force. Force does no more than
    // override one that may not be interrupted.
    if (Doing == action) return false;
    if (Doing >= 0 && !(DoInfo[Doing].Flags & DO_INTERRUPTIBLE) && !force) return false;
    Queue_Redraw();
    // The overlap reaches farther from sequence 4 on: the cells it lies over
    // change with it, or a dead soldier would be left in some of them.
    const bool rewiden = (Doing >= 4) != (action >= 4) && !Is_Selected();
    // Overlap_Cells reads Doing, so the old cells must be unmarked before it changes and the new
    // ones marked after. A selected soldier already has the wide overlap, so nothing changes for
    // it.
    if (rewiden) Mark_Area(MARK_OVERLAP_UP);
    Doing = int8_t(action);
    if (rewiden) Mark_Area(MARK_OVERLAP_DOWN);
    int rate = DoInfo[action].Rate;
    if (action == DO_IDLE1 || action == DO_IDLE2) {
        rate = Options.Scale_Delay_For_Speed(rate);
        // The scaled rate is stored in a byte, so it is held to 0 through 255.
        rate = rate < 0 ? 0 : rate > 255 ? 255 : rate;
    }
    AnimStage.Set(0, uint8_t(rate), uint8_t(rate));
    // End_Drive asks for a standing or prone sequence without force. A death sequence that has
    // just begun keeps running if its DoInfo entry is not interruptible.
    if (Strength == 0) End_Drive();
    switch (action) {
    // The prone flag changes as the movement begins, so speed and damage follow at once and do not
    // wait for the animation.
    case DO_LIE_DOWN: InfantryFlags |= INF_PRONE; break;
    case DO_GET_UP: InfantryFlags &= ~INF_PRONE; break;
    // The soldier turns to its target and drops its path. If the target gives no coordinate, it
    // keeps its facing.
    case DO_FIGHT_STANCE: {
        InfantryFlags |= INF_BOXING;
        const ::Coord aim = Target_To_Coord(FireTarget);
        if (aim) {
            BodyFacing.Set_Current(Facing(Facing_Between_Points(Coord_X(Coord), Coord_Y(Coord), Coord_X(aim), Coord_Y(aim))));
        }
        Clear_Path();
        break;
    }
    case DO_END_FIGHT: InfantryFlags &= ~INF_BOXING; break;
    default: break;
    }
    return true;
}

// Damage, fear and kills ----------------------------------------------

int InfantryObject::Count_Kill()
{
    const bool vrko = Class && Class->TypeId == INFANTRY_VRKO;
    // The chance of a cheer grows with the kills made before. With 0 kills the draw of 0 to 5 is
    // never below the count, so there is no cheer; with 3 it is below in three cases of six, and
    // from 6 on in all of them. INFANTRY_VRKO cheers at each kill and takes no draw.
    if (!vrko && Random_In_Range(0, 5) >= KillCount) {
        return ++KillCount;
    }
    InfantryFlags |= INF_CHEER;
    // The cheer is not played here. Frame_Update plays it once this timer has run out and the
    // soldier stands upright with no destination.
    StokeTimer.Set(30);
    return ++KillCount;
}

// Adds to the base damage what is special to soldiers. The dead are not deleted here: a death
// sequence starts, and Frame_Update removes the soldier when it ends. Survivors may step aside and
// gain fear.
DamageResult InfantryObject::Absorb_Damage(int32_t& damage, int distance, uint8_t warhead, TechnoObject* source)
{
    FootFlags &= ~FOOT_FIRING;
    // Lying down halves the damage, rounding down, so a hit of 1 does nothing. The caller sees the
    // halved value, since damage is passed by reference.
    if (Is_Prone() && damage) damage /= 2;
    DamageResult result = FootObject::Absorb_Damage(damage, distance, warhead, source);
    const int type = Class ? int(Class->TypeId) : int(INFANTRY_NONE);

    // INFANTRY_E4 takes a second hit of 5 whenever it is hurt and survives the first. The worse of
    // the two results is kept, so this second hit can be the one that kills.
    if (type == INFANTRY_E4 && damage != 0 && result != RESULT_DESTROYED) {
        int32_t second = 5;
        const DamageResult more = FootObject::Absorb_Damage(second, distance, warhead, source);
        if (more > result) result = more;
    }
    if (result == RESULT_NONE) return result;

    if (result == RESULT_DESTROYED) {
        Announce_Loss(source);
        // The dead soldier is stopped and put on guard at once, so that no move or attack goes on
        // while the death sequence plays.
        End_Drive();
        Freeze_Motion();
        Order_Mission(MISSION_GUARD);
        Begin_Mission_Now();
        // Three types blow up as they die: INFANTRY_E4 and INFANTRY_E5 with 80 damage, INFANTRY_E2
        // with 30. The original source is passed on to the blast.
        if (type == INFANTRY_E4) {
            Anim_At(8, Coord);
            Blast_Damage(Coord, 80, source, 3);
        } else if (type == INFANTRY_E2) {
            Anim_At(7, Coord);
            Blast_Damage(Coord, 30, source, 1);
        } else if (type == INFANTRY_E5) {
            Anim_At(77, Coord);
            Blast_Damage(Coord, 80, source, 1);
        }
        int sound = 8;
        // The draw takes place for each type but INFANTRY_VRKO, even when warheads 3 to 5 then
        // replace the sound with 92.
        if (type != INFANTRY_VRKO) sound = Table_Random_Range(83, 86);
        if (warhead >= 3 && warhead <= 5 && type != INFANTRY_VRKO) sound = 92;
        Sound_At(sound, Coord);
        int death = -1;
        switch (warhead) {
        case 1: death = DO_DEATH_23; break;
        case 2: death = DO_DEATH_25; break;
        case 3:
        case 4:
        case 5: death = DO_DEATH_26; break;
        case 6: death = DO_DEATH_17; break;
        case 7: death = DO_DEATH_20; break;
        case 11:
            // Only a healer still on the field gains from the kill.
            if (source && source->Is_Active() && !source->In_Limbo()) {
                const int max = source->Techno_Type_Class().MaxStrength;
                // The healer gains 30 up to its full strength: with 40 of 50 it ends at 50, not
                // 70.
                source->Strength = int16_t(source->Strength + 30 > max ? max : source->Strength + 30);
            }
            death = DO_DEATH_22;
            break;
        case 0:
        case 8:
        case 9:
        case 10: death = DO_DEATH_22; break;
        default: break;
        }
        // Forced, because the sequence that is running may not allow an interruption.
        if (death >= 0) Start_Action(death, true);
        return result;
    }

    if (source) Step_Aside(source->Coord, false);
    if (Fear < 100) {
        // The first hit lifts fear straight to 100, or to 200 for a soldier that is easily
        // frightened. Hits after that add 10 when the strength fraction is 128 or less and 2
        // otherwise, up to 255.
        Fear = Frightened() ? 200 : 100;
    } else {
        const int rise = Strength_Fraction() <= 128 ? 10 : 2;
        Fear = uint8_t(Fear + rise > 255 ? 255 : Fear + rise);
    }
    return result;
}

void InfantryObject::Fear_Step()
{
    // Fear falls by one at each call, except for INFANTRY_C10, which keeps its fear.
    if (Fear && !(Class && Class->TypeId == INFANTRY_C10)) {
        --Fear;
        // An empty weapon is refilled when fear runs out. Shoot_At sets fear to 255 when a
        // frightened soldier fires its last shot, so the refill comes 255 steps later unless more
        // fear is added.
        if (Fear == 0 && Ammo == 0 && Has_Weapon() && Class) Ammo = Class->MaxAmmo;
    }
    if (Is_Prone()) {
        // The soldier goes down at a fear of 10 or more and gets up below 10. After a hit that
        // sets 100 it takes 91 steps to get there.
        if (Fear < 10) Start_Action(DO_GET_UP, false);
    } else if (Fear >= 10) {
        const bool still = !Is_Moving() && Destination == TARGET_NONE;
        // A soldier on the move drops down too, unless the 0x20 flag is set. With the flag it has
        // to be standing with no destination.
        if (still || !(SpecialFlags & 0x20)) Start_Action(DO_LIE_DOWN, false);
    }
    if (Frightened() && Fear > 10 && !Is_Moving() && Destination == TARGET_NONE) Step_Aside(0, true);
}

// Entry and scatter ---------------------------------------------------

uint8_t InfantryObject::Cell_Entry_Check(CellIndex cell, Facing) const
{
    // Answers with a code: 0 for free, 1 for a cloaked object, 2 for friends who are moving or
    // fill the cell, 3 for something to shoot, 4 for a friendly vehicle standing still, 5 for
    // closed. Some findings return at once; of the others the highest code wins.
    if (cell < 0 || cell >= MAP_CELL_TOTAL) return 5;
    // A soldier already located in the map may not step out of it, except during a delivery or
    // while the scenario is being set up.
    if ((Flags & IS_LOCATED) && !(Flags & IS_DELIVERY) && !ScenarioInit && !MapScreen.In_Map(cell)) return 5;
    const MapCell& here = MapScreen[cell];
    if (here.Overlay != OVERLAY_NONE) {
        const OverlayRules* rules = Overlay_Rules(here.Overlay);
        if (rules) {
            if ((rules->Flags & OVERLAY_IS_CRATE) && !Is_Human_Owned()) return 5;
            // A wall blocks until its last damage level. With 3 levels, overlay data 1 still
            // blocks and 2 lets the soldier through; a wall with no levels blocks regardless.
            if ((rules->Flags & OVERLAY_IS_WALL) && !(rules->DamageLevels && here.OverlayData + 1 >= rules->DamageLevels)) {
                return 5;
            }
        }
    }
    int found = -1;
    const auto raise = [&found](int code) {
        if (code > found) found = code;
    };
    const MissionType mission = Mission;
    for (const GameObject* object = here.OccupierPtr; object; object = object->Next) {
        if (object == this) continue;
        const ClassKind kind = object->Kind_Of();
        // Other soldiers do not block as objects. They are dealt with by the spot bits at the end.
        if (kind == ClassKind::Infantry) continue;
        const Target target = object->Target_Number();
        if (mission == MISSION_CAPTURE || mission == MISSION_SABOTAGE) {
            // For capture and sabotage the target itself counts as free, or the soldier could not
            // walk into it. An aircraft in radio contact is passed over.
            if (kind == ClassKind::Aircraft && static_cast<const TechnoObject*>(object)->In_Radio_Contact()) continue;
            if ((kind == ClassKind::Structure || kind == ClassKind::Aircraft) && (target == Destination || target == FireTarget)) {
                return 0;
            }
        }
        // The transport a soldier is boarding counts as free once the two are tethered.
        if (mission == MISSION_ENTER && Is_Tethered() && target == Destination) return 0;
        const bool techno = object->Has_Techno_Layer();
        if (Is_Friendly_To(object)) {
            if (kind == ClassKind::Vehicle) {
                const FootObject* foot = static_cast<const FootObject*>(object);
                // A vehicle that moves or has somewhere to go will probably clear the cell, so it
                // gets the milder code 2.
                raise(foot->Is_Moving() || foot->Destination != TARGET_NONE ? 2 : 4);
            } else {
                return 5;
            }
        } else if (techno && static_cast<const TechnoObject*>(object)->CloakState != CLOAK_UNCLOAKED) {
            raise(1);
        } else {
            if (!Has_Weapon()) return 5;
            // Terrain can be shot away only if it burns and this soldier's weapon sets fires.
            if (kind == ClassKind::Terrain && !(object->Type_Of().Is_Flammable() && Burns_Terrain(*this))) return 5;
            raise(3);
        }
    }
    // Ground speed and a vehicle's claim count only if no object has raised a code. A tethered
    // soldier skips both tests.
    if (found < 0 && !Is_Tethered()) {
        if (LandTypes[here.Land].Speed[0] == 0) return 5;
        if (here.OccupyFlags & OCCUPY_UNIT) return 5;
    }
    if ((here.OccupyFlags & OCCUPY_SPOTS) && here.Owner != OWNER_NONE) {
        const ::House* house = ::House::Find_By_Type(here.Owner);
        // The owner byte speaks for all soldiers in the cell. Hostile ones need a weapon to get
        // past, while friendly ones matter only once the five spots are taken.
        const bool friendly = here.Owner == uint8_t(Owner()) || (house && House && House->Friendly_To_House(house));
        if (!friendly) {
            if (!Has_Weapon()) return 5;
            raise(3);
        } else if ((here.OccupyFlags & OCCUPY_SPOTS) == OCCUPY_SPOTS) {
            raise(2);
        }
    }
    if (found < 0) return (here.OccupyFlags & OCCUPY_SPOTS) == OCCUPY_SPOTS ? 5 : 0;
    return uint8_t(found);
}

void InfantryObject::Step_Aside(::Coord coord, bool forced)
{
    // A soldier that is moving or has a destination loses the force, so callers that want a sure
    // step must clear Destination first.
    if (Is_Moving() || Destination != TARGET_NONE) forced = false;
    if (!Frightened() && FireTarget != TARGET_NONE && !forced) return;
    if (Doing >= 0 && !(DoInfo[Doing].Flags & DO_INTERRUPTIBLE)) return;
    // A human player's soldier without a team does not leave its place unasked unless the 0x800000
    // flag is set.
    if (!(SpecialFlags & 0x800000) && Is_Human_Owned() && !forced && !Team) return;
    if (!forced && !Frightened()) return;

    const CellIndex cell = Coord_Cell(Coord);
    int d;
    if (coord) {
        // Away from the given coordinate. The facing of 0 to 255 is rounded to one of eight
        // directions: 250 plus 16 is 266, divided by 32 gives 8, and the mask turns that into 0.
        d = ((Facing8_Between_Points(Coord_X(coord), Coord_Y(coord), Coord_X(Coord), Coord_Y(Coord)) + 16) / 32) & 7;
    } else {
        const ::Coord centre = Cell_Coord(cell);
        if (Coord == centre) {
            // With no coordinate given, a soldier at the centre of its cell goes the way it faces,
            // and one off the centre goes farther outwards.
            d = ((BodyFacing.Current + 16) / 32) & 7;
        } else {
            d = ((Facing8_Between_Points(Coord_X(centre), Coord_Y(centre), Coord_X(Coord), Coord_Y(Coord)) + 16) / 32) & 7;
        }
    }
    const int e = Random_In_Range(0, 4);
    for (int i = 0; i < 8; ++i) {
        // The draw shifts the first direction by up to two steps either way. Adding 16 keeps the
        // sum positive before the mask: with d, e and i at 0 it is 14, which gives direction 6.
        const int dir = (d + e + i - 2 + 16) & 7;
        const CellIndex next = Step_Cell(cell, dir);
        if (next == CELL_NONE || !MapScreen.In_Map(next)) continue;
        if (Cell_Entry_Check(next, 0) != 0) continue;
        Order_Mission(MISSION_MOVE);
        Destination = As_Target(next);
    }
}

// Speech and radio ----------------------------------------------------

void InfantryObject::Play_Voice(const int* sounds, int count)
{
    if (!Class || count <= 0) return;
    if (!Options.Is_Voice_Responses()) return;
    // Whether this line is reached hangs on an option of the local player, so the draw uses
    // Voice_Random and leaves the Random_In_Range sequence alone.
    const int sound = sounds[Voice_Random(0, count - 1)];
    Play_Effect_At(sound, 0, Infantry.Index_Of(this) + 1);
}

void InfantryObject::Voice_Select()
{
    static const int vrko[] = {11, 12, 13};
    static const int ternian[] = {93, 94, 95, 96};
    // A sound listed twice is twice as likely, as 26 and 32 are here. The count handed to
    // Play_Voice must match the length of the list.
    static const int soldier[] = {19, 26, 26, 32, 32, 25, 21};
    if (!Class) return;
    if (Class->TypeId == INFANTRY_VRKO) return Play_Voice(vrko, 3);
    if (Class->TypeId == INFANTRY_TERNIAN) return Play_Voice(ternian, 4);
    if (Class->Has_Infantry_Flag(InfantryType::IS_CIVILIAN)) {
        const int one = Class->Has_Infantry_Flag(InfantryType::IS_FEMALE) ? 15 : 17;
        return Play_Voice(&one, 1);
    }
    Play_Voice(soldier, 7);
}

void InfantryObject::Voice_Move()
{
    static const int vrko[] = {2, 7, 6};
    static const int ternian[] = {98, 99};
    static const int soldier[] = {22, 22, 22, 28, 27, 29, 20, 20};
    if (!Class) return;
    if (Class->TypeId == INFANTRY_VRKO) return Play_Voice(vrko, 3);
    if (Class->TypeId == INFANTRY_TERNIAN) return Play_Voice(ternian, 2);
    if (Class->Has_Infantry_Flag(InfantryType::IS_CIVILIAN)) {
        const int one = Class->Has_Infantry_Flag(InfantryType::IS_FEMALE) ? 14 : 16;
        return Play_Voice(&one, 1);
    }
    Play_Voice(soldier, 8);
}

void InfantryObject::Voice_Attack()
{
    static const int vrko[] = {6, 2, 6, 7};
    static const int soldier[] = {27, 20, 20, 29, 24, 32, 32, 32};
    if (!Class) return;
    if (Class->TypeId == INFANTRY_VRKO) return Play_Voice(vrko, 4);
    // INFANTRY_TERNIAN has no attack list of its own and shares the civilian replies.
    if (Class->Has_Infantry_Flag(InfantryType::IS_CIVILIAN) || Class->TypeId == INFANTRY_TERNIAN) {
        const int one = Class->Has_Infantry_Flag(InfantryType::IS_FEMALE) ? 14 : 16;
        return Play_Voice(&one, 1);
    }
    Play_Voice(soldier, 8);
}

RadioMessage InfantryObject::Hear_Radio(RadioObject* from, RadioMessage message, int32_t& param)
{
    static const int kicks[] = {10, 15, 4};
    static const int punches[] = {4, 7, 1};
    if (message == RADIO_KICK || message == RADIO_PUNCH) {
        const int* table = message == RADIO_KICK ? kicks : punches;
        int32_t damage = table[Random_In_Range(0, 2)];
        // A kick hits with warhead 7 and a punch with 6, which Absorb_Damage turns into death
        // sequences 20 and 17. The answer RADIO_STATIC tells the other fighter that this one is
        // dead.
        const DamageResult result = Absorb_Damage(damage, 0, message == RADIO_KICK ? 7 : 6, this);
        return result == RESULT_DESTROYED ? RADIO_STATIC : RADIO_ROGER;
    }
    if (message == RADIO_PREPARE_TO_BOX) {
        // The challenge is accepted only from the object already in radio contact, and even then
        // it interrupts whatever sequence is running.
        if (from && from == Radio) {
            Start_Action(DO_FIGHT_STANCE, true);
            FireTarget = static_cast<GameObject*>(from)->Target_Number();
            return RADIO_ROGER;
        }
        return RADIO_NEGATIVE;
    }
    return FootObject::Hear_Radio(from, message, param);
}

void InfantryObject::Order_Mission(MissionType mission)
{
    if (mission == MISSION_SABOTAGE) Sound_At(0, Coord);
    // A new mission ends the boxing state, whatever the mission is.
    InfantryFlags &= ~INF_BOXING;
    FootObject::Order_Mission(mission);
}

void InfantryObject::Go_Idle(bool)
{
    // A target comes before a destination, and a destination before waiting. With neither, a
    // computer soldier goes hunting outside GameType 0, while the others stand guard.
    if (FireTarget != TARGET_NONE) {
        Order_Mission(MISSION_ATTACK);
    } else if (Destination != TARGET_NONE) {
        Order_Mission(MISSION_MOVE);
    } else if (GameType == 0 || Is_Human_Owned()) {
        Order_Mission(MISSION_GUARD);
    } else {
        Order_Mission(MISSION_HUNT);
    }
}

// Fidgeting -----------------------------------------------------------

void InfantryObject::Idle_Fidget()
{
    if (Is_Moving() || Is_Prone() || (FootFlags & FOOT_FIRING)) return;
    // Fidgets start only from the two standing sequences, so they cannot cut into another action.
    if (Doing != DO_STAND_READY && Doing != DO_STAND) return;
    if (!Class) return;
    const bool computer_coward = Frightened() && !Is_Human_Owned();
    if (computer_coward && Fear > 10) {
        Step_Aside(0, true);
        return;
    }
    if (Class->TypeId == INFANTRY_C10 && Random_In_Range(0, 3) == 0) Start_Action(DO_IDLE2, false);
    // One of 56 outcomes. Those from 14 to 55 do nothing, so in three cases out of four the
    // soldier stays as it is.
    const int pick = Random_In_Range(0, 55);
    switch (pick) {
    case 0:
    case 3:
    case 4: BodyFacing.Set_Current(Dir_Facing(uint8_t(Random_In_Range(0, 7)))); break;
    case 1:
        Start_Action(DO_IDLE1, false);
        BodyFacing.Set_Current(Dir_Facing(uint8_t(Random_In_Range(0, 7))));
        // Whether this machine hears it hangs on its own selection.
        if (Class->TypeId == INFANTRY_TERNIAN && !Is_Selected() && Is_Discovered_By_Player() &&
            Voice_Random(1, 20) == 1) {
            Sound_At(Voice_Random(0, 1) ? 65 : 84, Coord);
        }
        break;
    case 2:
        Start_Action(DO_IDLE2, false);
        BodyFacing.Set_Current(Dir_Facing(uint8_t(Random_In_Range(0, 7))));
        // Heard only for the player's own soldier while it is not selected, and then one time in
        // three. It draws from Voice_Random because ownership and selection differ between
        // machines.
        if (Class->TypeId == INFANTRY_VRKO && !Is_Selected() && Is_Owned_By_Player() && Voice_Random(0, 2) == 0) {
            Sound_At(1, Coord);
        }
        break;
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
        if (computer_coward) Step_Aside(0, true);
        break;
    case 10: Start_Action(DO_GESTURE_28, false); break;
    case 11: Start_Action(DO_GESTURE_30, false); break;
    case 12: Start_Action(DO_GESTURE_27, false); break;
    case 13: Start_Action(DO_GESTURE_29, false); break;
    default: break;
    }
}

// Movement ------------------------------------------------------------

int InfantryObject::Walk_Distance() const
{
    if (!Class) return 0;
    int speed = Speed;
    if (Is_Prone()) {
        // Frightened soldiers of a type that does not crawl run at double speed while prone.
        // Others crawl at half speed.
        if (Frightened() && !Class->Has_Infantry_Flag(InfantryType::IS_CRAWLING)) {
            speed *= 2;
        } else {
            speed /= 2;
        }
    }
    // Speed is a fraction of 256, with rounding. Speed 255 and a MaxSpeed of 8 give 8 units; at
    // half speed, 127, the result is 4.
    return (speed * Class->MaxSpeed + 128) / 256;
}

bool InfantryObject::Begin_Drive(::Coord coord)
{
    const CellIndex cell = Coord_Cell(coord);
    if (cell < 0 || cell >= MAP_CELL_TOTAL) return false;
    MapCell& dest = MapScreen[cell];
    // Points from the destination back to the soldier, so that the search for a spot begins on the
    // near side of the cell.
    const Facing back = Facing(Facing_Between_Points(Coord_X(coord), Coord_Y(coord), Coord_X(Coord), Coord_Y(Coord)));
    ::Coord spot = dest.Nearest_Free_Spot(Offset_Coord(coord, back, 124), false);
    // The second try is made only when the cell is otherwise free to enter.
    if (!spot && Cell_Entry_Check(cell, 0) == 0) spot = dest.Nearest_Free_Spot(Offset_Coord(coord, back, 128), true);
    if (!spot) return false;
    const ::Coord from = Coord;
    if (!FootObject::Begin_Drive(spot)) return false;
    // The claim moves to the new spot before the walk begins, so no other soldier picks it
    // meanwhile. This waits until the base class has accepted the step, or a refusal would lose
    // the old spot.
    Vacate_Spot(Coord_Cell(from), MapCell::Spot_Number(from));
    Occupy_Spot(cell, MapCell::Spot_Number(spot));
    return true;
}

bool InfantryObject::End_Drive()
{
    // Undoes the claim made by Begin_Drive. When the soldier has arrived, Coord equals StepCoord,
    // and the same spot is given up and claimed again.
    if (StepCoord) Vacate_Spot(Coord_Cell(StepCoord), MapCell::Spot_Number(StepCoord));
    if (!In_Limbo()) Occupy_Spot(Coord_Cell(Coord), MapCell::Spot_Number(Coord));
    Start_Action(Is_Prone() ? DO_PRONE : DO_STAND_READY, false);
    return FootObject::End_Drive();
}

// Carries out what a soldier does when it reaches its place: capture, plant a charge, board, or
// step clear of a transport. On capture it deletes itself, and on boarding it leaves the map, so
// both return at once.
void InfantryObject::Cell_Arrival(bool at_centre)
{
    const CellIndex cell = Coord_Cell(Coord);
    if (at_centre) {
        if (Mission == MISSION_CAPTURE) {
            // A building, or a transport helicopter on its pad.
            for (GameObject* object = MapScreen[cell].OccupierPtr; object; object = object->Next) {
                if (object == this || !object->Has_Techno_Layer() || object->Target_Number() != Destination) continue;
                static_cast<TechnoObject*>(object)->Switch_Owner(House);
                // The soldier is used up by the capture. Nothing of it may be touched after this
                // line.
                delete this;
                return;
            }
            GameObject* building = MapScreen[cell].Building_Here();
            if (Destination == TARGET_NONE) {
                Go_Idle(false);
                // The target is gone but the soldier stands in a building, so it is made to step
                // out.
                if (building) Step_Aside(0, true);
            }
        } else if (Mission == MISSION_SABOTAGE) {
            Building* building = static_cast<Building*>(MapScreen[cell].Building_Here());
            if (building && building->Target_Number() == Destination) {
                building->BFlags |= Building::CHARGE_PLANTED;
                building->Flash.Set_Count(20);
                // The building gets a countdown of 20, and WhomToRepay keeps this soldier's target
                // number with it.
                building->DeathTimer.Set(20);
                building->WhomToRepay = Target_Number();
                // Must come before Step_Aside, which drops the force while a destination is set.
                Destination = TARGET_NONE;
                const uint32_t saved = SpecialFlags;
                // Raised for this step alone so that Step_Aside does not hold back a human
                // player's soldier. The saved value is put back afterwards, since the flags apply
                // to the whole game.
                SpecialFlags |= 0x800000;
                End_Cloak();
                ReloadCount = uint8_t(Reload_Delay(true));
                Step_Aside(building->Body_Centre(), true);
                SpecialFlags = saved;
            }
        } else if (Mission == MISSION_ENTER && Radio && Radio->Target_Number() == Destination &&
                   Coord_Cell(Radio->Coord) == cell) {
            // The transport has the last word: an answer other than RADIO_ATTACH leaves the
            // soldier outside, and nothing more is done for this arrival.
            if (Send_Radio(RADIO_IM_IN) != RADIO_ATTACH) return;
            // The transport is noted before the soldier leaves the map, and Radio is not read
            // again afterwards.
            TechnoObject* transport = static_cast<TechnoObject*>(static_cast<GameObject*>(Radio));
            Lift_Off_Map();
            transport->Cargo.Attach(this);
            return;
        }
        if (Is_Tethered() && Mission != MISSION_ENTER) {
            // Out of a transport: clear of it, and room made for the next.
            Send_Radio(RADIO_UNLOADED);
            Start_Action(Owner() == HOUSE_GOODGUY ? DO_GESTURE_27 : DO_GESTURE_29, false);
            if (Class && Class->TypeId == INFANTRY_VRKO) Sound_At(9, Coord);
            if ((MapScreen[cell].OccupyFlags & OCCUPY_SPOTS) == OCCUPY_SPOTS) {
                MapScreen[cell].Scatter_Occupants(Coord, false);
            }
        }
        Begin_Mission_Now();
    }
    Reveal_Sight(true);
    FootObject::Cell_Arrival(at_centre);
    // The base arrival may have removed the soldier, so it is checked again before the ground does
    // its damage. INFANTRY_E5 is immune to it.
    if (Is_Active() && !In_Limbo() && at_centre && MapScreen[cell].Land == LAND_DAVEZOZO && Class &&
        Class->TypeId != INFANTRY_E5) {
        int32_t damage = 2;
        Absorb_Damage(damage, 0, 3, nullptr);
    }
}

void InfantryObject::Walk_Step()
{
    // The marks must be lifted at the old position and set at the new one, so they enclose the
    // change of Coord.
    Mark_Area(MARK_UP);
    const int distance = ::Distance(Coord, StepCoord);
    // Within 16 units the step counts as finished and the soldier is put exactly on the spot.
    if (distance >= 16) {
        if (Is_Tethered()) Send_Radio(RADIO_REDRAW);
        const Facing facing = Facing(Facing_Between_Points(Coord_X(Coord), Coord_Y(Coord), Coord_X(StepCoord), Coord_Y(StepCoord)));
        Coord = Offset_Coord(Coord, facing, Walk_Distance());
    } else {
        Shift_Path(1);
        Coord = StepCoord;
        End_Drive();
        // A soldier walks spot to spot: the end of each step is where it
        // settles in the cell, whichever spot that is.
        Arriving = this;
        Cell_Arrival(true);
        // The destructor clears Arriving, so a mismatch means that the soldier was deleted by its
        // own arrival. Returning here keeps freed members from being used.
        if (Arriving != this) return;
        Arriving = nullptr;
        // Being in the right cell is enough, whichever of its spots the soldier got.
        if (!In_Limbo() && Destination != TARGET_NONE && Coord_Cell(Target_To_Coord(Destination)) == Coord_Cell(Coord)) {
            Destination = TARGET_NONE;
            if (Mission == MISSION_MOVE) Go_Idle(false);
            Clear_Path();
        }
    }
    Mark_Area(MARK_DOWN);
}

void InfantryObject::Stand_Step()
{
    // A guard with no order waiting forgets any destination, so that it stays at its post.
    if (Mission == MISSION_GUARD && MissionQueue == MISSION_NONE) Destination = TARGET_NONE;
    if (Destination != TARGET_NONE && Strength > 0 && Mission != MISSION_GUARD) {
        const CellIndex here = Coord_Cell(Coord);
        if (Has_Path() && Cell_Entry_Check(Step_Cell(here, Path[0]), 0) != 0) Shift_Path(1);
        // Cuts the path at the straight distance in cells, rounded. A distance of 700 gives 3, so
        // a fourth step is dropped and a new path is planned from there if needed.
        const int cells = (::Distance(Coord, Target_To_Coord(Destination)) + 128) / 256;
        if (cells < FOOT_PATH_MAX) Path[cells] = MOVE_END;
        if (!Has_Path()) {
            // Paces the planning, so that a soldier with no way through does not search on each
            // call.
            if (!PathDelay.Expired()) return;
            if (!Plan_Path()) {
                // Beyond 639 units, about two and a half cells, the soldier keeps its destination
                // and uses up a try. When nearer and not tethered, it takes the place it has
                // reached as good enough.
                if (::Distance(Coord, Target_To_Coord(Destination)) > 639 || Is_Tethered()) {
                    if (PathTries > 0) --PathTries;
                    if (PathTries == 0 && (FootFlags & FOOT_PLAYER_MOVE)) {
                        Sound_At(61, Coord);
                        FootFlags &= ~FOOT_PLAYER_MOVE;
                    }
                } else {
                    Destination = TARGET_NONE;
                }
                End_Drive();
                FootFlags &= ~FOOT_PLAYER_MOVE;
                return;
            }
            PathTries = PATH_TRIES;
        }
        const CellIndex next = Step_Cell(here, Path[0]);
        const uint8_t refusal = next == CELL_NONE ? 5 : Cell_Entry_Check(next, 0);
        if (refusal) {
            // A human player's soldier blocked within two cells of its goal gives up there and
            // does not push on.
            if (Is_Human_Owned() && (Mission == MISSION_MOVE || Mission == MISSION_ENTER) &&
                ::Distance(Coord, Target_To_Coord(Destination)) < 512) {
                Destination = TARGET_NONE;
            }
            // Code 3 means something can be shot out of the way. The first unfriendly object in
            // the cell becomes the target, and the destination is handed to Push_Mission along
            // with it.
            if (refusal == 3 && next != CELL_NONE) {
                GameObject* enemy = MapScreen[next].OccupierPtr;
                while (enemy && (enemy == this || Is_Friendly_To(enemy))) enemy = enemy->Next;
                if (enemy) Push_Mission(MISSION_ATTACK, enemy->Target_Number(), Destination);
            }
            // Dropping the path makes the next call plan a new one.
            Clear_Path();
            End_Drive();
            if (FootFlags & FOOT_PLAYER_MOVE) Sound_At(61, Coord);
        } else if (Begin_Drive(Cell_Coord(next))) {
            // Begin_Drive has just set StepCoord, so the body can turn to the spot that was really
            // chosen.
            BodyFacing.Set_Current(Facing(Facing8_Between_Points(Coord_X(Coord), Coord_Y(Coord), Coord_X(StepCoord), Coord_Y(StepCoord))));
            Set_Drive_Speed(255);
            Start_Action(Is_Prone() ? DO_CRAWL : DO_WALK, false);
        }
    }
    // The flag marks a fresh order by the player. Clearing it here keeps the refusal sound from
    // repeating on later steps.
    FootFlags &= ~FOOT_PLAYER_MOVE;
}

void InfantryObject::Fire_Step()
{
    if (FireTarget == TARGET_NONE || !Class) return;
    const FireStatus status = Fire_Readiness(FireTarget, 0);
    // Firing takes two stages: the sequence starts here, and the shot leaves below once the
    // animation reaches its launch frame. FOOT_FIRING links the two and holds off a second start.
    if (status == FIRE_OK && !(FootFlags & FOOT_FIRING)) {
        Start_Action(Is_Prone() ? DO_FIRE_PRONE : DO_FIRE, false);
        FootFlags |= FOOT_FIRING;
        const ::Coord aim = Target_To_Coord(FireTarget);
        BodyFacing.Set_Current(Facing(Facing8_Between_Points(Coord_X(Coord), Coord_Y(Coord), Coord_X(aim), Coord_Y(aim))));
        // A soldier that was walking towards its target stops as soon as it can fire.
        if (Destination == FireTarget) Destination = TARGET_NONE;
    } else if (status == FIRE_CLOAKED) {
        End_Cloak();
    }
    // Prone and upright sequences have their own launch frames. A launch frame of 0 lets the shot
    // go in the same call that starts the sequence.
    if ((FootFlags & FOOT_FIRING) && AnimStage.Stage == (Is_Prone() ? Class->ProneLaunch : Class->FireLaunch)) {
        FootFlags &= ~FOOT_FIRING;
        Shoot_At(FireTarget, 0);
    }
}

void InfantryObject::Frame_Update()
{
    TechnoObject::Frame_Update();
    if (!Is_Active()) return;
    if (FootFlags & FOOT_LANDED) Mark_Area(MARK_CHANGE);
    // An animation with rate 0 does not move on, so the launch frame would not come and the flag
    // would hold the soldier.
    if (AnimStage.Rate == 0) FootFlags &= ~FOOT_FIRING;
    // Removes a soldier without a team that was once inside the map and now stands guard outside
    // it.
    if (!Team && Mission == MISSION_GUARD && !MapScreen.In_Map(Coord_Cell(Coord)) && (Flags & IS_LOCATED)) {
        Freeze_Motion();
        delete this;
        return;
    }
    // A new mission waits until the soldier has finished its step and any sequence that may not be
    // interrupted.
    if (!Is_Moving() && (Doing < 0 || (DoInfo[Doing].Flags & DO_INTERRUPTIBLE))) Begin_Mission_Now();
    Fear_Step();
    if (Destination == TARGET_NONE && !Is_Prone() && (InfantryFlags & INF_CHEER) && StokeTimer.Expired()) {
        InfantryFlags &= ~INF_CHEER;
        Start_Action(Random_In_Range(0, 1) ? DO_GESTURE_29 : DO_GESTURE_27, false);
        if (Class && Class->TypeId == INFANTRY_VRKO) {
            static const int cheers[] = {5, 4, 3, 10};
            Sound_At(cheers[Table_Random_Range(0, 3)], Coord);
        }
    }
    Fire_Step();
    if (Class && (Doing < 0 || AnimStage.Stage >= Class->DoControls[Doing].Count)) {
        // This is where the dead leave the game, after their sequence has been shown in full.
        if (Doing >= 0 && Is_Death(Doing)) {
            delete this;
            return;
        }
        if (Is_Moving()) {
            Start_Action(Is_Prone() ? DO_CRAWL : DO_WALK, true);
        } else {
            Start_Action(Is_Prone() ? DO_PRONE : DO_STAND_READY, true);
        }
        // Start_Action refuses a sequence that is already running, so a walk or a stance repeats
        // only because its stage is set back here.
        if (Doing >= 0) AnimStage.Stage = 0;
    }
    // A soldier with a shot under way does not move until the shot has left or been called off.
    if (FootFlags & FOOT_FIRING) return;
    if (Is_Moving() && StepCoord) {
        Walk_Step();
    } else {
        Stand_Step();
    }
}

// Combat and orders --------------------------------------------------

namespace {

// A building the soldier may take over; in a single-player game the EYE
// holds out from scenario 13 on.
bool Capturable(const GameObject* object)
{
    if (!object || object->Kind_Of() != ClassKind::Structure) return false;
    const ObjectType& type = object->Type_Of();
    if (type.Kind_Of() != ClassKind::StructureType) return false;
    const BuildingType& building = static_cast<const BuildingType&>(type);
    if (!building.Has_Building_Flag(BuildingType::CAPTURABLE)) return false;
    return GameType != 0 || !(building.TypeId == STRUCT_EYE && ScenarioNumber >= 13);
}

// An empty transport helicopter may be taken over too.
bool Empty_Transport(const GameObject* object)
{
    if (!object || object->Kind_Of() != ClassKind::Aircraft) return false;
    const ObjectType& type = object->Type_Of();
    if (type.Kind_Of() != ClassKind::AircraftType) return false;
    return static_cast<const AircraftType&>(type).TypeId == AIRCRAFT_TRANSPORT &&
           static_cast<const TechnoObject*>(object)->Cargo_Pips() == 0;
}

}  // namespace

ActionType InfantryObject::Action_For(const GameObject* object) const
{
    ActionType action = FootObject::Action_For(object);
    if (action == ACTION_SELF) action = ACTION_NONE;
    if (!Class || !object) return action;
    if (Class->TypeId == INFANTRY_VRKO && action == ACTION_ATTACK && object->Kind_Of() == ClassKind::Structure) {
        return ActionType(15);
    }
    // Within 0x180 units, one and a half cells, a friendly object is asked by radio whether it
    // takes passengers. Only RADIO_ROGER turns the click into an order to enter.
    if (Is_Owned_By_Player() && object->Has_Techno_Layer() && Is_Friendly_To(object) &&
        ::Distance(Coord, object->Coord) < 0x180) {
        int32_t param = 0;
        RadioObject* other = const_cast<RadioObject*>(static_cast<const RadioObject*>(object));
        if (const_cast<InfantryObject*>(this)->Send_Radio(RADIO_CAN_LOAD, param, other) == RADIO_ROGER) {
            return ACTION_ENTER;
        }
    }
    if (Class->Has_Infantry_Flag(InfantryType::IS_CAPTURER)) {
        if (action == ACTION_ATTACK && (Capturable(object) || Empty_Transport(object))) return ActionType(9);
        // An unarmed capturer has nothing to offer against any other object, so the action is
        // dropped.
        if (!Has_Weapon()) return ACTION_NONE;
    }
    return action;
}

void InfantryObject::Order_With_Click(ActionType action, GameObject* object)
{
    // The situation may have changed since the action was chosen, so it is worked out again. An
    // entry that is no longer possible becomes a move, actions 9 and 15 become an attack, and
    // anything else is dropped.
    if (object && action != Action_For(object)) {
        if (action == ACTION_ENTER) {
            action = ACTION_MOVE;
        } else if (action == ActionType(9) || action == ActionType(15)) {
            action = ACTION_ATTACK;
        } else {
            action = ACTION_NONE;
        }
    }
    FootObject::Order_With_Click(action, object);
}

const CellIndex* InfantryObject::Overlap_Cells() const
{
    // Start_Action uses the same limit of 4 to decide when to mark the cells anew, so the two must
    // change together.
    const bool wide = (Doing >= 4) || Is_Selected();
    return Overlap_Offsets(Coord, wide ? 36 : 24);
}

void InfantryObject::Reveal_Sight(bool incremental)
{
    if (Is_Owned_By_Player() && !In_Limbo() && Class && Class->SightRange) {
        MapScreen.Reveal_From(Coord_Cell(Coord), Class->SightRange, incremental);
    }
}

FireStatus InfantryObject::Fire_Readiness(Target target, int which) const
{
    if (FootFlags & FOOT_FIRING) return FIRE_REARM;
    if (target == TARGET_NONE) return FIRE_ILLEGAL;
    // With the 0x20 flag a soldier must stand still to fire. Without it, the angle test below
    // decides.
    if (Is_Moving() && (SpecialFlags & 0x20)) return FIRE_MOVING;
    if (Doing >= 0 && !(DoInfo[Doing].Flags & DO_INTERRUPTIBLE)) return FIRE_MOVING;
    if (!(SpecialFlags & 0x20) && Is_Moving()) {
        const ::Coord aim = Target_To_Coord(target);
        const Facing to = Facing(Facing_Between_Points(Coord_X(Coord), Coord_Y(Coord), Coord_X(aim), Coord_Y(aim)));
        // The signed byte gives the shorter way round: from 10 to 250 the difference is 240, read
        // as -16, so 16. Less than 32, an eighth of a turn, lets the soldier fire while walking.
        int apart = int8_t(uint8_t(to - BodyFacing.Current));
        if (apart < 0) apart = -apart;
        if (apart >= 32) return FIRE_MOVING;
    }
    return FootObject::Fire_Readiness(target, which);
}

Bullet* InfantryObject::Shoot_At(Target target, int which)
{
    FootFlags &= ~FOOT_FIRING;
    Bullet* bullet = FootObject::Shoot_At(target, which);
    // After its last shot a frightened soldier panics and leaves the fight. Fear_Step gives the
    // ammunition back when the fear has worn off.
    if (bullet && Frightened() && Ammo == 0) {
        Fear = 255;
        if (Mission == MISSION_ATTACK || Mission == MISSION_HUNT) Order_Mission(MISSION_GUARD);
    }
    if (bullet) {
        const WeaponType* weapon = Weapon(which);
        if (weapon && weapon->Sound != 255) Sound_At(weapon->Sound, Coord);
        // Weapon 8 makes the occupants of the target cell scatter, away from the shooter.
        if (Class && Class->PrimaryWeapon == 8) {
            const CellIndex cell = Coord_Cell(Target_To_Coord(target));
            if (cell >= 0 && cell < MAP_CELL_TOTAL) MapScreen[cell].Scatter_Occupants(Coord, false);
        }
    }
    return bullet;
}

Target InfantryObject::Pick_Best_Threat(uint16_t threat)
{
    if (!Class) return TARGET_NONE;
    const bool armed = Has_Weapon();
    if (Class->Has_Infantry_Flag(InfantryType::IS_CAPTURER) && !armed) threat |= 0x200;
    if (Class->PrimaryWeapon == 0) {
        // A human player's soldier of this kind does not pick targets by itself while on guard.
        if (Is_Human_Owned() && (Mission == MISSION_GUARD || Mission == MISSION_GUARD_AREA)) return TARGET_NONE;
        return TechnoObject::Pick_Best_Threat(uint16_t(threat | 0x28));
    }
    // INFANTRY_E6 is let through without a weapon, since for it a target is something to capture.
    if (!armed && Class->TypeId != INFANTRY_E6) return TARGET_NONE;
    if (armed) {
        const WeaponType* weapon = Weapon(0);
        if (weapon && weapon->Bullet >= 0 && (Bullet_Type_Flags(weapon->Bullet) & 0x800)) threat |= 0x04;
    }
    return FootObject::Pick_Best_Threat(threat);
}

int InfantryObject::Attack_Mission_Step()
{
    // For INFANTRY_E6 an attack on a building is a capture: the target becomes the destination and
    // the mission changes at once.
    if (Class && Class->TypeId == INFANTRY_E6 && Target_Kind(FireTarget) == TargetKind::Structure) {
        Destination = FireTarget;
        Order_Mission(MISSION_CAPTURE);
        Begin_Mission_Now();
        return 1;
    }
    return FootObject::Attack_Mission_Step();
}

void InfantryObject::Order_Target(Target target)
{
    Clear_Path();
    FootObject::Order_Target(target);
    if (Destination != TARGET_NONE || !Class || !Class->Has_Infantry_Flag(InfantryType::IS_CAPTURER)) return;
    if (Has_Weapon()) return;
    // An unarmed INFANTRY_E6 has to walk to its target, so the target becomes the destination as
    // well, unless one is already set.
    if (Class->TypeId == INFANTRY_E6 && Capturable(Target_To_Object(target))) Destination = target;
}

void InfantryObject::Order_Destination(Target target)
{
    if (target != TARGET_NONE) End_Drive();
    // Ordering the same destination again makes a human player's prone soldier stand up.
    if (Is_Prone() && !Frightened() && Is_Human_Owned() && target == Destination && target != TARGET_NONE) {
        Start_Action(DO_GET_UP, false);
    }
    const bool entering = Mission == MISSION_ENTER || MissionQueue == MISSION_ENTER;
    // The path is kept only for a soldier on its way to enter something it has no radio contact
    // with yet.
    if (!(entering && !In_Radio_Contact())) Clear_Path();
    GameObject* object = Target_To_Object(target);
    if (object && object->Has_Techno_Layer() && object != this) {
        TechnoObject* other = static_cast<TechnoObject*>(object);
        if (!other->In_Radio_Contact()) {
            // Tries to arrange boarding first. If the other side agrees to both messages, the
            // destination is set without ordering a move; if it refuses the second, the contact is
            // closed again and a normal move follows.
            if (Send_Radio(RADIO_HELLO, other) == RADIO_ROGER) {
                if (Send_Radio(RADIO_TRYING_TO_LOAD) == RADIO_ROGER) {
                    FootObject::Order_Destination(target);
                    return;
                }
                Send_Radio(RADIO_OVER_OUT);
            }
        }
    }
    // A destination alone means a move; an order already queued, or a
    // mission that walks to its own destination, keeps its mission.
    const bool walks_there = Mission == MISSION_ENTER || Mission == MISSION_CAPTURE || Mission == MISSION_SABOTAGE;
    if (target != TARGET_NONE && MissionQueue == MISSION_NONE && !walks_there) Order_Mission(MISSION_MOVE);
    FootObject::Order_Destination(target);
}

// [INFANTRY] ----------------------------------------------------------

InfantryObject* InfantryObject::Read_Line(const char* value)
{
    if (!value) return nullptr;
    char buffer[128];
    std::strncpy(buffer, value, sizeof(buffer) - 1);
    buffer[sizeof(buffer) - 1] = '\0';
    const char* fields[8] = {};
    int count = 0;
    char* cursor = buffer;
    // Splits at commas and line ends, and keeps empty fields. The eight are house, type, strength,
    // cell, spot, mission, facing and trigger; a shorter line is refused.
    while (count < 8) {
        fields[count++] = cursor;
        char* stop = std::strpbrk(cursor, ",\r\n");
        if (!stop) break;
        *stop = '\0';
        cursor = stop + 1;
    }
    if (count < 8) return nullptr;
    const HouseTypeId house = HouseType::Find_By_Name(fields[0]);
    const int type = InfantryType::Find_By_Name(fields[1]);
    long strength = 0, cell = 0, spot = 0, facing = 0;
    if (house == HOUSE_NONE || type < 0) return nullptr;
    if (!Parse_Int(fields[2], strength) || !Parse_Int(fields[3], cell) || !Parse_Int(fields[4], spot) ||
        !Parse_Int(fields[6], facing)) {
        return nullptr;
    }
    if (cell < 0 || cell >= MAP_CELL_TOTAL || spot < 0 || spot > 4) return nullptr;
    // A soldier without strength could neither act nor be killed.
    if (strength <= 0) return nullptr;
    // Strength is given in 256ths of the type's full strength, so 256 is the most.
    if (strength > 256) strength = 256;
    InfantryObject* soldier = new InfantryObject(type, house);
    if (!soldier) return nullptr;
    if (Compare_No_Case(fields[7], "None") != 0) {
        soldier->Trigger = Trigger::Find_By_Name(fields[7]);
        // Counted before placement, so the failure branch below has to take it back.
        if (soldier->Trigger) ++soldier->Trigger->AttachCount;
    }
    // The low six bits of the cell are its column, the rest its row, and each cell is 256 units
    // wide. Cell 650 is column 10, row 10, so its corner is at 2560, 2560, and spot 1 lies 64
    // farther each way.
    const ::Coord corner = XY_Coord((cell & 63) << 8, (cell >> 6) << 8);
    const ::Coord at = XY_Coord(Coord_X(corner) + SpotOffsets[spot][0], Coord_Y(corner) + SpotOffsets[spot][1]);
    if (!soldier->Put_On_Map(at, Facing(facing & 255))) {
        // Never placed, never counted.
        if (soldier->Trigger) --soldier->Trigger->AttachCount;
        delete soldier;
        return nullptr;
    }
    // A strength of 128 for a type with 50 gives 25. Small values could round to 0, so at least 1
    // is kept.
    soldier->Strength = int16_t(Max(int32_t((strength * soldier->Class->MaxStrength + 128) / 256), 1));
    // The mission in the line counts in GameType 0 or for a human player's soldier. Elsewhere
    // Go_Idle chooses.
    if (GameType == 0 || soldier->Is_Human_Owned()) {
        soldier->Order_Mission(Mission_By_Name(fields[5]));
        soldier->Begin_Mission_Now();
    } else {
        soldier->Go_Idle(false);
    }
    return soldier;
}

void InfantryObject::Read_INI(const char* text)
{
    if (!text) return;
    static char keys[16384];
    // With no key named, the buffer receives the names of the entries, each ended by a zero, and
    // an empty name closes the list.
    if (!Get_Ini_String("INFANTRY", nullptr, "", keys, sizeof keys, text)) return;
    for (const char* key = keys; *key; key += std::strlen(key) + 1) {
        char value[128];
        Get_Ini_String("INFANTRY", key, "", value, sizeof value, text);
        // The line's trigger comes with the placed soldier.
        Read_Line(value);
    }
}

// ---------------------------------------------------------------- saved games

void InfantryObject::Swizzle_Pointers()
{
    // From here until Unswizzle_Pointers the Class member holds a type id, 255 for none, and must
    // not be followed as a pointer.
    Class = Code_Pointer<const InfantryType>(Class ? uint8_t(Class->TypeId) : 255);
    FootObject::Swizzle_Pointers();
}

// A type id outside the table gives no class.
void InfantryObject::Unswizzle_Pointers()
{
    Class = InfantryType::Type_Record(int(Pointer_Code(Class)));
    FootObject::Unswizzle_Pointers();
}

void InfantryObject::Save_Image(uint8_t* bytes) const
{
    ImageWriter out(bytes, IMAGE_SIZE);
    Put_Radio_Base(out, *this);
    Put_Foot_Base(out, *this);
    // The class goes out as its code, so the pointers must be swizzled before this is called. The
    // order of the fields has to match Load_Image.
    out.U32(Pointer_Code(Class));
    out.U8(uint8_t(Doing));
    Put_Timer(out, StokeTimer);
    out.U8(InfantryFlags);
    out.U8(Fear);
}

bool InfantryObject::Load_Image(const uint8_t* bytes)
{
    ImageReader in(bytes, IMAGE_SIZE);
    bool sane = Get_Radio_Base(in, *this);
    // The read stands before the test so that it happens even after a failure. The other way
    // round, the reader would stay behind and the fields after it would be wrong.
    sane = Get_Foot_Base(in, *this) && sane;
    const uint32_t type = in.U32();
    Class = Code_Pointer<const InfantryType>(type);
    Doing = int8_t(in.U8());
    Get_Timer(in, StokeTimer);
    InfantryFlags = in.U8();
    Fear = in.U8();
    // Doing serves as an index into the sequence tables, so a value outside them makes the load
    // fail, as does an unknown type. Class still holds a code at this point.
    return sane && InfantryType::Type_Record(int(type)) && Doing >= DO_NONE && Doing < DO_COUNT;
}
