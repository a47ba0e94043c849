/*
 * Runs the vehicles on the map: their life in the Units pool, frame work, movement tests, damage,
 * drawing, missions, radio talk and saved image. Frame_Update drives a vehicle and hands most of
 * the work to TargetingObject; the mission steps return the delay until their next call and keep
 * their place in Status. Missions give destinations, and Cell_Arrival finishes what needs a
 * position: docking, deploying, leaving the map, flags. A vehicle may be deleted by its own
 * actions, so Delete_Self and the FrameOwner pair put the deletion off while its frame runs, and
 * callers must not touch it afterwards.
 */
#include "code/shell/pending.h"
#include "code/shell/effects.h"
#include "code/world/team.h"
#include "code/world/typenumber.h"
#include "code/world/unit.h"
#include "code/world/objectimage.h"

#include <cstdlib>
#include <cstring>

#include "code/interface/mouse.h"
#include "code/shell/globals.h"
#include "code/shell/ini.h"
#include "code/shell/shapes.h"
#include "code/world/aircraft.h"
#include "code/world/anim.h"
#include "code/world/building.h"
#include "code/world/bullet.h"
#include "code/world/house.h"
#include "code/world/housetype.h"
#include "code/world/infantry.h"
#include "code/world/target.h"
#include "code/world/trigger.h"
#include "code/world/warhead.h"
#include "code/shell/options.h"
#include "library/globals.h"
#include "library/misc.h"
#include "library/random.h"


namespace {

constexpr int ANIM_FLAME_DEATH = 10;
constexpr int ANIM_BURN_M = 40;
constexpr int SOUND_CREATURE_DIE = 107;
constexpr int WARHEAD_FIRE = 3;
constexpr int WARHEAD_HE = 4;
constexpr int BUILDING_PROC = 7;
constexpr int BUILDING_FIX = 17;
constexpr int SPEECH_CANNOT_DEPLOY = 6;
// Facings divide the circle into 256, 32 to each of the eight directions. 160 is therefore
// direction 5, lower left, counting clockwise from 0 at the top.
constexpr Facing DEPLOY_FACING = 160;
constexpr uint32_t SPECIAL_CRUSH_HARVESTER = 1u << 2;
constexpr uint32_t SPECIAL_NO_CRUSH = 1u << 1;
constexpr uint32_t SPECIAL_SET_UP = 1u << 5;
constexpr uint32_t SPECIAL_HUMAN_RETALIATES = 1u << 11;
constexpr uint8_t OVERLAY_WOODEN = 0x10;
// Crates are left to the players.
constexpr uint8_t OVERLAY_COMPUTER_BARRED = OVERLAY_IS_CRATE;

// Positions inside a cell of 256 by 256 leptons: the centre first, then the four quarters.
// Land_Cargo adds them to the cell's corner; Draw_At subtracts 128 to get offsets from the craft's
// centre.
const int SpotOffsets[5][2] = {{128, 128}, {64, 64}, {192, 64}, {64, 192}, {192, 192}};

void Play(int sound, ::Coord coord)
{
    Play_Effect_At(sound, coord);
}

// Null both for a cell off the grid and while the map has no cells yet, so callers test the result
// instead of the map.
MapCell* Cell_At(int cell)
{
    if (!Cell_On_Grid(cell) || MapScreen.Count() == 0) return nullptr;
    return &MapScreen[cell];
}

// The art runs the opposite way round from the facing frames, so a frame is turned about zero: 8
// becomes 24, 24 becomes 8, and 0 and 16 stay as they are.
int Mirror(int frame) { return (32 - frame) & 31; }


// The vehicle whose frame runs, and whether it has asked to be removed.
Unit* FrameOwner = nullptr;
bool FrameOwnerGone = false;

// Minus one when there is no weapon, no bullet or no bullet record. It must be ruled out before
// narrowing to a byte, where it would turn into 255 and pass for a warhead number.
int Warhead_Of(const WeaponType* weapon)
{
    const BulletType* type = weapon && weapon->Bullet >= 0 ? BulletType::Type_Record(weapon->Bullet) : nullptr;
    return type ? type->Warhead : -1;
}

// Relies on the creature ids standing together in the type list; a type inserted between the two
// ends becomes a creature here.
bool Is_Creature_Id(int id) { return id >= UNIT_TRIC && id <= UNIT_STEG; }

void Attached_Anim(int anim, ::Coord coord, Unit* attach)
{
    Anim* made = Anim::Create(anim, coord);
    if (made && attach) made->Attach_To(attach);
}

// The kind is tested before the cast, which is valid for structures. The -1 for anything else
// matches none of the building numbers it is compared with.
int Type_Of_Building(const GameObject* object)
{
    if (!object || object->Kind_Of() != ClassKind::Structure) return -1;
    return Class_Type_Number(static_cast<const TechnoObject*>(object));
}

// The house-controlled question asked of a house that may be gone.
bool Human(const ::House* house) { return house && house->Is_Human(); }

}  // namespace

// One pixel of kick against the facing, indexed by the unmirrored facing frame. Frame 8 faces
// right and gives (-1, 0), a shift to the left; frame 16 faces down and gives (0, -1), a shift up.
void Recoil_Shift(int frame, int& dx, int& dy)
{
    frame &= 31;
    static const int8_t Table[32][2] = {
        {0, 1},  {0, 1},   {0, 1},   {-1, 1},  {-1, 1},  {-1, 1}, {-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}, {-1, -1},
        {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {0, -1},  {0, -1}, {0, -1}, {0, -1}, {1, -1}, {1, -1}, {1, -1},
        {1, 0},  {1, 0},   {1, 0},   {1, 0},   {1, 1},   {1, 1},  {1, 1},  {1, 1},  {0, 1},  {0, 1}};
    dx = Table[frame][0];
    dy = Table[frame][1];
}

// Where a launcher's mount sits relative to the hull's centre, in pixels. It is indexed by the
// body's unmirrored frame, not the turret's, because the mount turns with the hull: frame 0 gives
// (1, 2), frame 16 gives (0, -5).
void Mount_Shift(int frame, int& dx, int& dy)
{
    static const int8_t Table[32][2] = {
        {1, 2},   {-1, 1},  {-2, 0},  {-3, 0},  {-3, 1},  {-4, -1}, {-4, -1}, {-5, -2}, {-5, -3}, {-5, -3}, {-3, -3},
        {-3, -4}, {-3, -4}, {-3, -5}, {-2, -5}, {-1, -5}, {0, -5},  {1, -6},  {2, -5},  {3, -5},  {4, -5},  {6, -4},
        {6, -3},  {6, -3},  {6, -3},  {5, -1},  {5, -1},  {4, 0},   {3, 0},   {2, 0},   {2, 1},   {1, 2}};
    dx = Table[frame & 31][0];
    dy = Table[frame & 31][1];
}

// ---------------------------------------------------------------- life

Unit::Unit(int type, HouseTypeId house) : TargetingObject(type, house)
{
    ReloadTimer.Set(0);
    // A type without a record leaves a bare object. The methods that read Class test it first and
    // fall back to the base class or do nothing.
    if (!Class) return;
    Ammo = Class->MaxAmmo;
    if (Class->Has_Unit_Flag(UnitType::IS_CLOAKABLE)) Flags |= IS_CLOAKABLE;
    if (Class->Has_Unit_Flag(UnitType::IS_ANIMATED)) AnimStage.Set(0, 3, 3);
    // An Internet game keeps the statistics of the vehicles each side fields.
    if (GameType == 4 && House && House->Counters[::House::BUILT_UNITS]) {
        House->Counters[::House::BUILT_UNITS]->Increment(Class->TypeId);
    }
}

// The motion is frozen while the vehicle still has its place on the map, because Freeze_Motion
// sets a carried flag down in the cell it stands in. The object may be gone when this returns.
void Unit::Remove_Self()
{
    Freeze_Motion();
    Delete_Self();
}

// Either the object is deleted at once or it is off the map with FrameOwnerGone set, and
// Frame_Update deletes it later. Callers can't tell which, so they must return without using the
// vehicle again.
void Unit::Delete_Self()
{
    // Inside its own frame the layers below still run on this object: it
    // leaves the map now and is deleted once they have returned.
    if (FrameOwner == this) {
        Lift_Off_Map();
        FrameOwnerGone = true;
        return;
    }
    delete this;
}

Unit::~Unit()
{
    // With the game not active, the other objects may already be torn down, so the hold, the map
    // and the team are left alone. Otherwise the passengers still aboard die with their carrier.
    if (GameActive && Class) {
        while (GameObject* passenger = Cargo.Detach_Object()) delete passenger;
        Lift_Off_Map();
        if (Team) Team->Drop_Member(this);
    }
}

// Being noexcept, a null from here makes the new expression yield null without running the
// constructor. That is why the callers can test the result of new for a full pool.
void* Unit::operator new(size_t) noexcept { return Take_Object_Slot(Units); }

void Unit::operator delete(void* pointer) { Units.Release_Object(pointer); }

// Empties the pool from its last vehicle down. Each delete passes through the operator below,
// which gives the slot back, and the loop counts on that to lower Units.Count.
void Unit::Init()
{
    // A vehicle carried in a hold (a landing craft's, a cargo plane's, a
    // refinery's) leaves it first: its carrier would delete it once more.
    const auto unload_vehicles = [](CargoHold& hold) {
        for (GameObject* passenger = hold.First(); passenger;) {
            // The link is read before Detach, which takes the passenger out of the chain being
            // walked.
            GameObject* next = passenger->Next;
            if (passenger->Kind_Of() == ClassKind::Vehicle) hold.Detach(passenger);
            passenger = next;
        }
    };
    for (int32_t i = 0; i < Units.Count(); ++i) unload_vehicles(Units[i]->Cargo);
    for (int32_t i = 0; i < Aircraft.Count(); ++i) unload_vehicles(Aircraft[i]->Cargo);
    for (int32_t i = 0; i < Buildings.Count(); ++i) unload_vehicles(Buildings[i]->Cargo);
    while (Units.Count() > 0) delete Units[Units.Count() - 1];
}

// The number stands for the slot in the pool, not for the object, so it means this vehicle only as
// long as it holds the slot.
Target Unit::Target_Number() const { return Build_Target(TargetKind::Vehicle, Units.Index_Of(this)); }

bool Unit::Player_May_Move() const
{
    if (Is_Type(UNIT_LST) || Is_Type(UNIT_BOAT)) return false;
    return TargetingObject::Player_May_Move();
}

::Coord Unit::Depth_Key() const
{
    // The sort key normally lies half a cell below the centre. A tethered landing craft is keyed
    // half a cell above it, a whole cell earlier, so that cargo leaving its deck doesn't sort
    // behind it.
    const int shift = (Is_Type(UNIT_LST) && Is_Tethered()) ? -128 : 128;
    return XY_Coord(Coord_X(Coord), Coord_Y(Coord) + shift);
}

bool Unit::Lift_Off_Map()
{
    // The track marks are taken back first, while the coordinates that laid them still stand. A
    // vehicle in limbo has none to take back.
    if (!In_Limbo()) End_Drive();
    return TargetingObject::Lift_Off_Map();
}

bool Unit::Put_On_Map(::Coord coord, Facing facing)
{
    if (!Class) return TargetingObject::Put_On_Map(coord, facing);
    // Rounds to the nearest of the eight directions: 100 plus 16 is 116, masked to 96, and 250
    // plus 16 is 266, masked to 0, so the wrap past north comes out right.
    if (!TargetingObject::Put_On_Map(coord, Facing((facing + 16) & 0xE0))) return false;
    if (House) {
        // The house learns of the type when the vehicle is placed, not when it is made, so one
        // that never reaches the map leaves no trace in these masks.
        House::TypeMasks& masks = House->Masks[::House::KIND_UNIT];
        masks.Present |= ::House::Type_Bit(Class->TypeId);
        masks.Active |= ::House::Type_Bit(Class->TypeId);
    }
    // A cloakable vehicle that has not been located yet starts out fully cloaked, without going
    // through the fade.
    if ((Flags & (IS_CLOAKABLE | IS_LOCATED)) == IS_CLOAKABLE) CloakState = CLOAK_CLOAKED;
    AnimStage.Set(0, 0, 0);
    // The delivery flag lets these two cross cells outside the playable map in Cell_Entry_Check,
    // and lets Cell_Arrival remove them or turn them back out there.
    if (Is_Type(UNIT_LST) || Is_Type(UNIT_BOAT)) Flags |= IS_DELIVERY;
    if (Is_Type(UNIT_BOAT)) AnimStage.Set(0, 2, 2);
    return true;
}

bool Unit::Flag_Attach(HouseTypeId house)
{
    // The owner is kept in one byte, so a house whose byte equals FLAG_NONE is refused too:
    // stored, it would read as no flag. A vehicle already carrying a flag takes no second one.
    if (house == HOUSE_NONE || uint8_t(house) == FLAG_NONE || FlagOwner != FLAG_NONE) return false;
    FlagOwner = uint8_t(house);
    Mark_Area(MARK_CHANGE);
    return true;
}

bool Unit::Flag_Remove()
{
    // Clears the carried mark and redraws, nothing more. Telling the flag's house is left to the
    // caller; Freeze_Motion shows the way that puts the flag back on the ground.
    if (FlagOwner == FLAG_NONE) return false;
    FlagOwner = FLAG_NONE;
    Mark_Area(MARK_CHANGE);
    return true;
}

// ---------------------------------------------------------------- per frame

void Unit::Frame_Update()
{
    if (!Class) {
        TargetingObject::Frame_Update();
        return;
    }
    // An ordered mission waits until the vehicle stands still with its door shut, so a transport
    // isn't called away with the door open.
    if (!Is_Moving() && Door.Is_Closed()) Begin_Mission_Now();
    // The previous owner is kept on the stack, so a frame run from within another vehicle's frame
    // gives the pair back unchanged. The result must be read before the restore overwrites it.
    Unit* const outer = FrameOwner;
    const bool outer_gone = FrameOwnerGone;
    FrameOwner = this;
    FrameOwnerGone = false;
    TargetingObject::Frame_Update();
    const bool gone = FrameOwnerGone;
    FrameOwner = outer;
    FrameOwnerGone = outer_gone;
    if (gone) {
        delete this;
        return;
    }
    if (!Is_Active()) return;

    // A vehicle without a team that stands guard outside the playable map has nothing left to
    // bring it in, so it is removed. FrameOwner no longer names it here, so it can be deleted
    // directly.
    if (!Team && Mission == MISSION_GUARD && MapScreen.Count() > 0 && !MapScreen.In_Map(Coord_Cell(Coord))) {
        Freeze_Motion();
        delete this;
        return;
    }

    // Rockets come back one at a time, and only at rest. While moving, the timer is pushed back by
    // the frame that has passed, 20 left being set to 21, and it is kept at 1 or more so it can't
    // run out on the road.
    if (Is_Type(UNIT_MLRS) && Ammo < Class->MaxAmmo) {
        if (Is_Moving()) {
            const int32_t left = ReloadTimer.Remaining() + 1;
            ReloadTimer.Set(left < 1 ? 1 : left);
        } else if (ReloadTimer.Expired()) {
            ++Ammo;
            if (Ammo < Class->MaxAmmo) ReloadTimer.Set(ROCKET_RELOAD);
            Mark_Area(MARK_CHANGE);
        }
    }
    if (Is_Type(UNIT_LST)) Mark_Area(MARK_CHANGE);
    // Repairs itself by one point every 16 frames while below half strength; fractions count 256
    // as full, so 128 is half and the repair stops there.
    if (Is_Type(UNIT_HTNK) && Frame % 16 == 0 && Strength_Fraction() < 128) {
        ++Strength;
        Mark_Area(MARK_CHANGE);
    }
    // Heals in the same rhythm but up to full strength, and only while its cell is of the davezozo
    // land type.
    if (Is_Type(UNIT_VICE) && Frame % 16 == 0 && Strength_Fraction() < 256) {
        const MapCell* cell = Cell_At(Coord_Cell(Coord));
        if (cell && cell->Land == LAND_DAVEZOZO) {
            ++Strength;
            Mark_Area(MARK_CHANGE);
        }
    }
    // The door stays open as long as a radio partner answers that it is docking. Without a
    // partner, or on any other answer, it starts to close. Unloading is left out because that
    // mission works the door itself.
    if (Class->Has_Flag(TechnoType::CARRIES_PASSENGERS) && !Door.Is_Closed() && Mission != MISSION_UNLOAD) {
        int32_t param = 0;
        if (!Radio || Send_Radio(RADIO_DOCKING, param) != RADIO_ROGER) Close_Door();
    }
    // Asked again because the frame may have brought the vehicle to rest; a waiting mission then
    // starts now instead of a frame later.
    if (!Is_Moving() && Door.Is_Closed()) Begin_Mission_Now();
    // The kick is dropped here after the techno frame, and the redraw puts the shifted picture
    // back in place.
    if (Flags & IS_IN_RECOIL) {
        Flags &= ~uint32_t(IS_IN_RECOIL);
        Mark_Area(MARK_CHANGE);
    }
    // The techno frame above has already stepped the stage: these only start
    // the counter and wrap it.
    if (Class->Has_Unit_Flag(UnitType::IS_ANIMATED)) {
        if (AnimStage.Rate == 0) AnimStage.Set(AnimStage.Stage, 2, 2);
        // The art's last frame is never shown.
        if (AnimStage.Stage >= Class->ImageFrames - 1) AnimStage.Stage = 0;
    }
    // The stage limits match the art blocks in Body_Frame: 8 steps per direction for movement and
    // for the two short attackers, 12 for the other attacks. The end of an attack also stops the
    // counter and clears FOOT_FIRING, without which Fire_Readiness could not begin a new one.
    if (Class->Has_Unit_Flag(UnitType::IS_CREATURE) && Hidden_Special_Mode() && (FootFlags & (FOOT_MOVING | FOOT_FIRING))) {
        if (AnimStage.Rate == 0) AnimStage.Set(0, 2, 2);
        const bool short_run = Is_Moving() || Is_Type(UNIT_TREX) || Is_Type(UNIT_RAPT);
        if (AnimStage.Stage >= (short_run ? 8 : 12)) {
            AnimStage.Stage = 0;
            if (FootFlags & FOOT_FIRING) {
                AnimStage.Rate = AnimStage.Countdown = 0;
                FootFlags &= uint8_t(~FOOT_FIRING);
            }
        }
    }
    if (CloakState == CLOAK_CLOAKED && FlagOwner != FLAG_NONE) Flicker_Cloak();
}

FireStatus Unit::Fire_Readiness(Target target, int which) const
{
    const FireStatus status = TargetingObject::Fire_Readiness(target, which);
    // For types that strike with their body, asking has a side effect in spite of the const. The
    // first call starts the attack animation and answers busy, later calls stay busy until stage
    // 4, and then the shot may go. A caller that doesn't mean to fire still sets the creature
    // moving.
    if (status != FIRE_OK || !Class || !Class->Has_Unit_Flag(UnitType::ATTACK_ANIMATES)) return status;
    Unit* self = const_cast<Unit*>(this);
    if (FootFlags & FOOT_FIRING) return AnimStage.Stage >= 4 ? FIRE_OK : FIRE_BUSY;
    self->AnimStage.Set(0, 2, 2);
    self->FootFlags |= FOOT_FIRING;
    return FIRE_BUSY;
}

// ---------------------------------------------------------------- entry

uint8_t Unit::Cell_Entry_Check(CellIndex cell, Facing facing) const
{
    // The answers form a scale: 0 free, 1 a hidden enemy, 2 blocked for the moment, 3 something to
    // be shot first, 4 a friend standing still, 5 no way through. The occupier loop keeps the
    // highest it meets, and 5 returns at once.
    if (!Cell_On_Grid(cell)) return 5;
    if (!Class) return TargetingObject::Cell_Entry_Check(cell, facing);
    if (Is_Type(UNIT_BOAT)) return 0;
    if (MapScreen.Count() == 0) return 0;
    // A located vehicle may not leave the playable area. Deliveries and anything tested while
    // ScenarioInit is raised are exempt, since they start from outside.
    if ((Flags & IS_LOCATED) && !(Flags & IS_DELIVERY) && ScenarioInit == 0 && !MapScreen.In_Map(cell)) return 5;

    const MapCell& here = MapScreen[cell];
    const bool armed = Class->Primary() != nullptr;
    if (here.Overlay != OVERLAY_NONE) {
        const OverlayRules* rules = Overlay_Rules(here.Overlay);
        if (rules) {
            if ((rules->Flags & OVERLAY_COMPUTER_BARRED) && !Human(House)) return 5;
            // Walls count as 3, to be shot down, only for a computer house whose weapon breaks
            // them and which isn't allied with their owner. For a human house they are closed, so
            // its vehicles don't fire at walls on their way by themselves.
            if (rules->Flags & OVERLAY_IS_WALL) {
                if (!armed) return 5;
                const int warhead = Warhead_Of(Class->Primary());
                const bool wooden = (rules->Flags & OVERLAY_WOODEN) != 0;
                const bool breaks = warhead >= 0 && warhead <= 255 &&
                                    (Warhead_Breaks_Walls(uint8_t(warhead)) ||
                                     (wooden && Warhead_Breaks_Wood(uint8_t(warhead))));
                const bool allied = House && here.Owner != OWNER_NONE && House->Friendly_To(here.Owner);
                if (breaks && !Human(House) && !allied) return 3;
                return 5;
            }
        }
    }
    // The remainder keeps an odd movement class inside the speed table. A speed of zero on this
    // land closes the cell, even when it is empty.
    if (here.Land < LAND_COUNT && LandTypes[here.Land].Speed[Class->MovementClass % MOVE_CLASS_COUNT] == 0) return 5;

    uint8_t result = 0;
    bool crushable = false;
    const Facing own = facing == DIR_ANY ? BodyFacing.Current : facing;
    for (const GameObject* other = here.OccupierPtr; other; other = other->Next) {
        if (other == this) continue;
        // The radio partner must not block a vehicle that is docking with it. The 0 is final:
        // whatever else stands in the cell is not looked at.
        if (other == Radio && (Is_Tethered() || Type_Of_Building(other) == BUILDING_FIX)) return 0;
        const bool techno = other->Has_Techno_Layer();
        const bool friendly = House && House->Friendly_To_Object(other);
        if (friendly) {
            const ClassKind kind = other->Kind_Of();
            const bool mover = kind == ClassKind::Infantry || kind == ClassKind::Vehicle;
            if (mover && static_cast<const FootObject*>(other)->Destination != TARGET_NONE) {
                const auto* foot = static_cast<const FootObject*>(other);
                // Two friends meeting head on would wait for each other forever if both got 2.
                // When the other faces the opposite way, direction 6 against 2 for example, and is
                // within 511 leptons, just under two cells, the cell is closed and another path is
                // needed.
                if (Facing_Dir(foot->BodyFacing.Current) == ((Facing_Dir(own) + 4) & 7) &&
                    ::Distance(other->Aim_Coord(), Body_Centre()) <= 511) {
                    return 5;
                }
                if (result < 2) result = 2;
            } else if (kind == ClassKind::Structure) {
                return 5;
            } else if (result < 4) {
                result = 4;
            }
            continue;
        }
        const bool cloaked = techno && static_cast<const TechnoObject*>(other)->CloakState == CLOAK_CLOAKED;
        if (!cloaked) {
            // A victim that can be run over doesn't raise the result; it is remembered, because
            // its own occupation bits would otherwise block the cell in the tests after the loop.
            if (Class->Is_Crusher() && other->Type_Of().Is_Crushable()) {
                crushable = true;
                continue;
            }
            if (!armed) return 5;
            // Terrain can be cleared only by setting it alight, so it needs to be flammable and
            // the primary weapon to carry the fire warhead. Otherwise being armed doesn't help.
            if (other->Kind_Of() == ClassKind::Terrain && !(other->Type_Of().Is_Flammable() && Warhead_Of(Class->Primary()) == WARHEAD_FIRE)) {
                return 5;
            }
            if (result < 3) result = 3;
        } else if (result < 1) {
            result = 1;
        }
    }
    // The bits can be set with no object in the list to explain them, as when a vehicle has
    // claimed the cell with Mark_Track but not arrived. A vehicle's claim or friendly soldiers
    // will pass, so the answer is 2; what is left counts as hostile.
    if (result == 0 && !crushable) {
        if (here.OccupyFlags & OCCUPY_UNIT) return 2;
        if ((here.OccupyFlags & OCCUPY_SPOTS) && House && here.SecondOwner != OWNER_NONE &&
            House->Friendly_To(here.SecondOwner)) {
            return 2;
        }
        if (here.OccupyFlags & ~OCCUPY_UNIT) return armed ? 3 : 5;
    }
    if (result == 0 && crushable && (here.OccupyFlags & OCCUPY_UNIT)) return 2;
    return result;
}

void Unit::Step_Aside(::Coord source, bool forced)
{
    if (!Class || Is_Type(UNIT_BOAT) || Is_Type(UNIT_LST)) return;
    // A vehicle with a target or a destination heeds an unforced request one time in four, so that
    // a crowd doesn't break off its orders together.
    if ((FireTarget != TARGET_NONE || Destination != TARGET_NONE) && !forced && Random_In_Range(1, 4) != 1) return;
    int b;
    if (source) {
        // The direction leads from the source to the vehicle, that is away from the source, and is
        // varied by one step either way. With the source straight to the left it is 2, so the
        // search starts at 1, 2 or 3. A source of 0 means none, and the search starts from the
        // vehicle's own heading.
        b = (Facing_Dir(Facing8_Between_Points(Coord_X(source), Coord_Y(source), Coord_X(Coord), Coord_Y(Coord))) +
             Random_In_Range(0, 2) - 1) &
            7;
    } else {
        b = Facing_Dir(BodyFacing.Current);
    }
    const CellIndex cell = Coord_Cell(Coord);
    for (int i = 0; i < 8; ++i) {
        const CellIndex next = Step_Cell(cell, (b + i) & 7);
        if (next == CELL_NONE || (MapScreen.Count() > 0 && !MapScreen.In_Map(next))) continue;
        if (Cell_Entry_Check(next, DIR_ANY) == 0) Order_Destination(As_Target(next));
    }
}

// ---------------------------------------------------------------- damage

int Unit::Survivor_Type() const
{
    if (!Class || Class->Primary()) return TargetingObject::Survivor_Type();
    // An unarmed vehicle leaves a civilian, one of two kinds at even odds.
    return Random_In_Range(0, 1) ? INFANTRY_C7 : INFANTRY_C1;
}

int Unit::Cargo_Pips() const
{
    if (!Class) return 0;
    if (Class->Has_Flag(TechnoType::CARRIES_PASSENGERS)) return Cargo.How_Many();
    // Fullness runs to 256 and is rounded to seven pips: 128 gives 1024 >> 8, or 4. Below 19 the
    // answer is 0, and Absorb_Damage then treats the harvester as empty.
    if (Class->Has_Unit_Flag(UnitType::IS_HARVESTER)) return (Cargo_Fullness() * 7 + 128) >> 8;
    return 0;
}

DamageResult Unit::Absorb_Damage(int32_t& damage, int distance, uint8_t warhead, TechnoObject* source)
{
    if (!Class) return TargetingObject::Absorb_Damage(damage, distance, warhead, source);
    // The damage is raised to three times what the boat has left before the base class applies it.
    // The argument is a reference, so the caller sees the raised figure too.
    if (Is_Type(UNIT_BOAT) && warhead == WARHEAD_HE) damage = 3 * Strength;
    const DamageResult result = TargetingObject::Absorb_Damage(damage, distance, warhead, source);
    if (result != RESULT_DESTROYED) {
        const int id = Class->TypeId;
        if (Strength_Fraction() < 128 && !(Bits & 0x20) && id != UNIT_VICE && !Is_Creature_Id(id)) {
            Attached_Anim(ANIM_SMOKE_M, XY_Coord(Coord_X(Coord), Coord_Y(Coord) - 84), this);
        }
        if (Is_Type(UNIT_BOAT) && result == RESULT_HALF) {
            // Spreads the fires along the hull: 0 lands 84 leptons left of the centre, 8 on it and
            // 16 lands 85 to the right.
            const int r = Random_In_Range(0, 16);
            Attached_Anim(ANIM_BURN_M, XY_Coord(Coord_X(Coord) + (r * 256 - 2036) / 24, Coord_Y(Coord) - 20),
                                this);
        }
        // Vehicles in a team leave the answer to the team. A human house's vehicles hit back on
        // their own only when the special flag allows it.
        if (!Team && source && !Is_Tethered() && House && !House->Friendly_To_Object(source) &&
            (!Human(House) || (SpecialFlags & SPECIAL_HUMAN_RETALIATES))) {
            bool consider = true;
            if (Class->Primary()) {
                // An armed vehicle normally shoots back, so it turns to crushing only within 384
                // leptons, a cell and a half, and not when it carries fire. An unarmed one has no
                // such limit.
                consider = ::Distance(source->Coord, Coord) < 384 && Warhead_Of(Class->Primary()) != WARHEAD_FIRE;
            }
            const bool may_crush = (GameType != 0 || !Is_Type(UNIT_HARV) || BuildLevel > 8 ||
                                    (SpecialFlags & SPECIAL_CRUSH_HARVESTER)) &&
                                   !(SpecialFlags & SPECIAL_NO_CRUSH) && Class->Is_Crusher() &&
                                   source->Type_Of().Is_Crushable();
            if (consider && may_crush) {
                // Crushing is just a drive to the attacker's position; the crush happens on the
                // way, when Cell_Arrival runs Crush_Test.
                Order_Destination(source->Target_Number());
                Order_Mission(MISSION_MOVE);
            } else if (Is_Type(UNIT_HARV) && Cargo_Pips() > 0 && Strength_Fraction() < 128) {
                // A harvester below half strength with a load to save tries to bring it home, but
                // enters only once the dock has accepted the call. Without a free dock it carries
                // on.
                Building* dock = Find_Dock(BUILDING_PROC, false);
                if (dock && Send_Radio(RADIO_HELLO, dock) == RADIO_ROGER) Order_Mission(MISSION_ENTER);
            }
        }
        if (Is_Type(UNIT_HARV) && source && !Human(House)) Call_For_Help(source);
        return result;
    }

    // From here the vehicle is lost. The announcement, the explosion and the survivors all need
    // its house, place and hold, so they come before the deletion at the end.
    Announce_Loss(source);
    if (Class->DeathAnim >= 0) {
        int anim = Class->DeathAnim;
        // A launcher with rockets left goes up in flames for show. The blast below depends on the
        // type's own death animation, so this substitution alone does no damage around it.
        if (Is_Type(UNIT_MLRS) && Ammo > 0) anim = ANIM_FLAME_DEATH;
        if (Class->Has_Unit_Flag(UnitType::IS_CREATURE)) Play(SOUND_CREATURE_DIE, Coord);
        Anim::Create(anim, Coord);
        // The type's own flame death blasts, not a launcher shown burning.
        if (Class->DeathAnim == ANIM_FLAME_DEATH) {
            Blast_Damage(Coord, 200, source, WARHEAD_FIRE);
        }
    }
    // The wreck's marks come up before anyone climbs out, because the survivors are placed at its
    // own coordinate and it would otherwise stand in their way.
    Mark_Area(MARK_UP);
    const bool selected = Is_Selected() && Is_Owned_By_Player();
    // Survivors move off the spot, then guard for a human and hunt for the computer. They inherit
    // the selection, so the player keeps hold of them.
    auto free_soldier = [&](FootObject* soldier) {
        soldier->Step_Aside(0, true);
        soldier->Order_Mission(Human(House) ? MISSION_GUARD : MISSION_HUNT);
        if (selected) soldier->Select();
    };
    if (Class->Has_Flag(TechnoType::CREW_ESCAPES) && !Class->Has_Flag(TechnoType::CARRIES_PASSENGERS)) {
        // One time in two a crew member gets out, with between 5 points and half of the full
        // strength. One that can't be placed is deleted, since nothing else refers to it.
        if (Random_In_Range(0, 1) == 0) {
            const bool armed = Class->Primary() != nullptr;
            InfantryObject* crew = new InfantryObject(armed ? INFANTRY_E1 : INFANTRY_C1, Owner());
            if (crew) {
                if (!armed) crew->InfantryFlags |= InfantryObject::INF_TECHNICIAN;
                if (crew->Put_On_Map(Coord, 0)) {
                    crew->Strength = int16_t(Random_In_Range(5, crew->Type_Of().MaxStrength / 2));
                    free_soldier(crew);
                } else {
                    delete crew;
                }
            }
        }
    } else if (Is_Type(UNIT_LST)) {
        // Cargo on the deck is lost with the craft, while other carriers let their soldiers out.
        Kill_Cargo(source);
    } else {
        while (GameObject* passenger = Cargo.Detach_Object()) {
            // Passengers that are not soldiers, or find no room, are logged as kills of the
            // attacker before they are deleted; afterwards there would be nothing left to log.
            if (passenger->Is_Soldier() && passenger->Put_On_Map(Coord, 0)) {
                free_soldier(static_cast<FootObject*>(passenger));
            } else {
                passenger->Log_Kill(source);
                delete passenger;
            }
        }
    }
    if (Is_Type(UNIT_MHQ) && House) House->Schedule_Destruction();
    // Killed on its own drive (a crate that blows up under it), its frame
    // still has to return.
    Delete_Self();
    return RESULT_DESTROYED;
}

// ---------------------------------------------------------------- drawing

int Unit::Body_Frame() const
{
    if (!Class) return 0;
    const int body = Facing_Frame(BodyFacing.Current);
    if (Class->Has_Unit_Flag(UnitType::IS_CREATURE)) {
        // Creature art has eight standing frames, moving steps from 16 and attack steps from 80,
        // with the directions running backwards. Direction 2 has base 6: it stands in frame 6 and
        // moves in 6 * 8 + 16, that is 64 to 71.
        const int base = (8 - Facing_Dir(BodyFacing.Current)) & 7;
        if (Is_Moving()) return base * 8 + AnimStage.Stage + 16;
        if (FootFlags & FOOT_FIRING) {
            const int step = (Is_Type(UNIT_TREX) || Is_Type(UNIT_RAPT)) ? 8 : 12;
            return AnimStage.Stage + base * step + 80;
        }
        return base;
    }
    if (Class->Has_Unit_Flag(UnitType::IS_VESSEL)) {
        if (!Is_Type(UNIT_BOAT)) return 0;
        // The boat's turret is drawn into the hull, so the turret's facing picks among 32 frames.
        // Rightward headings add 96, and damage adds 32 below half strength and 32 more below a
        // quarter.
        int frame = Mirror(Facing_Frame(TurretFacing.Current));
        const Facing f = BodyFacing.Current;
        if (f >= 16 && f <= 111) frame += 96;
        if (Strength_Fraction() < 128) frame += 32;
        if (Strength_Fraction() < 64) frame += 32;
        return frame;
    }
    const bool turning = BodyFacing.Current != BodyFacing.Desired;
    // The harvesting arm shows only at a standstill; turning or having somewhere to go brings back
    // the plain hull, even with the harvesting flag still set.
    if (!(DriveFlags & DRIVE_HARVESTING) || turning || Destination != TARGET_NONE || Is_Moving()) {
        int frame = Class->Has_Unit_Flag(UnitType::IS_ANIMATED) ? AnimStage.Stage : Mirror(body);
        // Door art exists for two headings: from frame 32 when facing 32, from frame 35 when
        // facing 224. At other headings an open door isn't visible, and Open_Door hurries through
        // its stages.
        if (!Door.Is_Closed() && (BodyFacing.Current == 32 || BodyFacing.Current == 224)) {
            frame = (BodyFacing.Current == 32 ? 32 : 35) + Door.Door_Stage();
        }
        return frame;
    }
    static const int Arm[6] = {0, 1, 2, 3, 2, 1};
    // The arm goes down and back up through four frames, and each of the eight headings has its
    // own four. A body facing 64 has frame 8, mirrored 24; (24 + 2) / 4 * 4 is 24, so its arm
    // frames are 56 to 59.
    return Arm[AnimStage.Stage % 6] + ((Mirror(body) + 2) / 4) * 4 + 32;
}

int Unit::Turret_Frame() const
{
    // Minus one tells Draw_At that there is no separate turret to draw. Vessels give it even with
    // a turret, because Body_Frame already contains theirs.
    if (!Class || !Class->Has_Flag(TechnoType::HAS_TURRET) || Class->Has_Unit_Flag(UnitType::IS_VESSEL)) return -1;
    int frame = Mirror(Facing_Frame(TurretFacing.Current)) + 32;
    // The launcher's turret shows its load: 32 frames further with one rocket left, 64 when empty.
    // Empty and facing 64, it is 24 + 32 + 64, frame 120. Frame_Update redraws after each reload
    // for this reason.
    if (Is_Type(UNIT_MLRS)) {
        if (Ammo <= 0) frame += 64;
        else if (Ammo == 1) frame += 32;
    }
    return frame;
}

void Unit::Draw_At(int x, int y, int window)
{
    if (!Class) {
        TechnoObject::Draw_At(x, y, window);
        return;
    }
    if (!Class->ImageData) return;
    // Grade 5 leaves out wake, hull and turret. The deck passengers and a carried flag come after
    // this block and are still drawn.
    if (Visibility_Grade(true) != 5) {
        if (Is_Type(UNIT_BOAT) && UnitType::WakeShapes) {
            const Facing f = BodyFacing.Current;
            const int wake = AnimStage.Stage % 6 + ((f >= 16 && f <= 111) ? 0 : 6);
            const int shift = (f >= 16 && f <= 111) ? 0 : 4;
            Draw_Techno_Shape(UnitType::WakeShapes, wake, x - 1 + shift, y + 3, window, 0, nullptr, nullptr);
        }
        int bx = x;
        int by = y;
        // This gun is fixed in the hull, so the whole body is kicked back along the body's facing.
        // Where there is a turret, only the turret moves, along its own facing.
        if (Is_Type(UNIT_ARTY) && (Flags & IS_IN_RECOIL)) {
            int dx, dy;
            Recoil_Shift(Facing_Frame(BodyFacing.Current), dx, dy);
            bx += dx;
            by += dy;
        }
        Draw_Cloaked(Class->ImageData, Body_Frame(), bx, by, window);
        if (Class->Has_Unit_Flag(UnitType::SPINS_TURRET)) {
            // The spinning part turns one frame per game frame through frames 32 to 63, whatever
            // way the body faces.
            Draw_Cloaked(Class->ImageData, Frame % 32 + 32, x, y - 5, window);
        }
        const int turret = Turret_Frame();
        if (turret >= 0) {
            int tx = x;
            int ty = y;
            int dx = 0, dy = 0;
            if (Flags & IS_IN_RECOIL) {
                Recoil_Shift(Facing_Frame(TurretFacing.Current), dx, dy);
                tx += dx;
                ty += dy;
            }
            // The mount shift is taken from the hull's facing and added to any recoil already in
            // tx and ty; dx and dy are only reused as scratch.
            if (Is_Type(UNIT_MLRS) || Is_Type(UNIT_MSAM)) {
                Mount_Shift(Facing_Frame(BodyFacing.Current), dx, dy);
                tx += dx;
                ty += dy;
            }
            if (Is_Type(UNIT_JEEP) || Is_Type(UNIT_BGGY)) ty -= 4;
            Draw_Cloaked(Class->ImageData, turret, tx, ty, window);
        }
    }
    if (Is_Type(UNIT_LST)) {
        // A reinforcement may load a whole team; the deck shows five.
        int spot = 0;
        for (GameObject* passenger = Cargo.First(); passenger && spot < 5; passenger = passenger->Next, ++spot) {
            // The spots are measured from the cell's corner; less 128 they become offsets from the
            // centre, so the first passenger stands in the middle of the deck.
            const int px = x + Lepton_To_Pixel(SpotOffsets[spot][0] - 128);
            const int py = y + Lepton_To_Pixel(SpotOffsets[spot][1] - 128);
            passenger->Draw_At(px, py, 2);
        }
    }
    if (FlagOwner != FLAG_NONE) {
        const void* flag = Fetch_Shape("FLAGFLY.SHP");
        const ::House* owner = House::Find_By_Type(FlagOwner);
        if (flag && owner) {
            Draw_Techno_Shape(flag, Frame % 14, x, y, window, 0x1120, owner->Choose_Remap_Table(false, true),
                                   nullptr);
        }
    }
    TechnoObject::Draw_At(x, y, window);
}

const uint8_t* Unit::Colour_Remap() const
{
    // The harvester and the construction vehicle wear their house's building colours.
    if (House && (Is_Type(UNIT_MCV) || Is_Type(UNIT_HARV))) return House->Choose_Remap_Table(Flash.Is_Flashing(), false);
    return TargetingObject::Colour_Remap();
}

void Unit::Voice_Select()
{
    if (!Class || !Options.Is_Voice_Responses()) return;
    static const int Sounds[6] = {31, 30, 32, 32, 32, 21};
    // Repeated entries weigh the choice: 32 fills three of the six places and is heard half the
    // time. Voices draw from Voice_Random, apart from the Random_In_Range used for decisions that
    // affect play.
    const int sound = Class->Has_Unit_Flag(UnitType::IS_CREATURE) ? 105 : Sounds[Voice_Random(0, 5)];
    Play(sound, 0);
}

void Unit::Voice_Move()
{
    if (!Class || !Options.Is_Voice_Responses()) return;
    static const int Sounds[6] = {22, 22, 22, 19, 20, 20};
    const int sound = Class->Has_Unit_Flag(UnitType::IS_CREATURE) ? 104 : Sounds[Voice_Random(0, 5)];
    Play(sound, 0);
}

void Unit::Voice_Attack()
{
    if (!Class || !Options.Is_Voice_Responses()) return;
    static const int Sounds[5] = {20, 19, 32, 32, 32};
    const int sound = Class->Has_Unit_Flag(UnitType::IS_CREATURE) ? 104 : Sounds[Voice_Random(0, 4)];
    Play(sound, 0);
}

// ---------------------------------------------------------------- [UNITS]

namespace {

// The next comma-separated field, trimmed; false when the line has ended.
bool Next_Field(const char*& from, char* field, size_t size)
{
    // The caller's pointer turns null once the last field is taken, which makes the next call
    // answer false. An empty field between two commas counts as a field; nothing after a final
    // comma does not.
    if (!from) return false;
    while (*from == ' ' || *from == '\t') ++from;
    if (*from == '\0' || *from == '\r' || *from == '\n') {
        from = nullptr;
        return false;
    }
    size_t length = 0;
    while (*from && *from != ',' && *from != '\r' && *from != '\n') {
        // A field too long for the buffer is cut but still read to its comma, so the fields after
        // it keep their places.
        if (length + 1 < size) field[length++] = *from;
        ++from;
    }
    while (length > 0 && (field[length - 1] == ' ' || field[length - 1] == '\t')) --length;
    field[length] = '\0';
    if (*from == ',') ++from;
    else from = nullptr;
    return true;
}

bool Parse_Int(const char* text, int32_t& value)
{
    char* end = nullptr;
    // Fails only when no digits are found: "12abc" gives 12. The clamp comes before the narrowing
    // to 32 bits, so a huge number can't wrap into a plausible one.
    const long parsed = std::strtol(text, &end, 10);
    if (end == text) return false;
    value = int32_t(parsed < -100000 ? -100000 : parsed > 100000 ? 100000 : parsed);
    return true;
}

}  // namespace

void Unit::Read_INI(const char* text)
{
    if (!text) return;
    // Filled with the key names one after another, each ended by a zero and the list by an empty
    // name, which is what stops the loop. Being static, it is shared by all calls.
    static char keys[8192];
    if (!Get_Ini_String("UNITS", nullptr, "", keys, sizeof keys, text)) return;
    for (const char* key = keys; *key; key += std::strlen(key) + 1) {
        char value[128];
        Get_Ini_String("UNITS", key, "", value, sizeof value, text);
        const char* from = value;
        char fields[7][40];
        int count = 0;
        while (count < 7 && Next_Field(from, fields[count], sizeof fields[count])) ++count;
        // The fields are house, type, strength, cell, facing, mission and trigger. A line with
        // fewer is skipped whole, and text beyond the seventh is ignored.
        if (count < 7) continue;
        const HouseTypeId house = HouseType::Find_By_Name(fields[0]);
        const int type = UnitType::Find_By_Name(fields[1]);
        int32_t strength = 0, cell = 0, facing = 0;
        // House, type, numbers and cell are checked before the vehicle is made, so a bad line
        // costs no slot in the pool.
        if (!HouseType::Type_Record(house) || type < 0) continue;
        if (!Parse_Int(fields[2], strength) || !Parse_Int(fields[3], cell) || !Parse_Int(fields[4], facing)) continue;
        if (!Cell_On_Grid(cell)) continue;
        // A vehicle without strength could neither act nor be destroyed.
        if (strength <= 0) continue;
        strength = strength > 256 ? 256 : strength;
        Unit* unit = new Unit(type, house);
        if (!unit) continue;
        if (std::strcmp(fields[6], "None") != 0) {
            unit->Trigger = Trigger::Find_By_Name(fields[6]);
            // Counted before the placement, so the trigger already knows of the vehicle while it
            // is put on the map; a failed placement takes the count back.
            if (unit->Trigger) ++unit->Trigger->AttachCount;
        }
        if (!unit->Put_On_Map(Cell_Coord(CellIndex(cell)), Facing(facing))) {
            // Never placed, never counted.
            if (unit->Trigger) --unit->Trigger->AttachCount;
            unit->Trigger = nullptr;
            delete unit;
            continue;
        }
        // The file gives strength in 256ths of the type's maximum: 128 of a maximum of 300 is
        // (38400 + 128) >> 8, or 150. The floor of 1 keeps a weak type from rounding down to
        // nothing.
        unit->Strength = int16_t(Max((unit->Class->MaxStrength * strength + 128) >> 8, 1));
        const MissionType mission = Mission_By_Name(fields[5]);
        // The written mission holds in a solo game or for a human house. Elsewhere a computer's
        // vehicle picks its own through Go_Idle.
        if (GameType == 0 || Human(unit->House)) {
            unit->Order_Mission(mission);
            unit->Begin_Mission_Now();
        } else {
            unit->Go_Idle(false);
        }
        if (unit->Is_Type(UNIT_BOAT)) {
            unit->BodyFacing.Current = unit->BodyFacing.Desired = 192;
            unit->TurretFacing.Current = unit->TurretFacing.Desired = 192;
            unit->Order_Mission(MISSION_HUNT);
            unit->Begin_Mission_Now();
            // The boat starts leftward for the column just outside the playable map, where
            // Cell_Arrival turns it round. The floor of 0 keeps the column on the grid.
            unit->Order_Destination(As_Target(XY_Cell(Max(MapScreen.MapCellX - 1, 0), Cell_Y(CellIndex(cell)))));
        }
    }
}

// ---------------------------------------------------------------- missions

void Unit::Open_Door()
{
    // Refused while driving or turning, so a caller has to look at the door's state afterwards, as
    // the unloading mission does, and ask again.
    if (Is_Moving() || (FootFlags & FOOT_TURRET_ROTATING)) return;
    const Facing f = BodyFacing.Current;
    Door.Open((f == 224 || f == 32) ? 10 : 1, 2);
}

void Unit::Close_Door() { Door.Close(10, 2); }

void Unit::Go_Idle(bool initial)
{
    if (!Class) return;
    // A finished move ends the radio contact made for it, so the partner isn't kept waiting for a
    // vehicle that is going idle.
    if (Mission == MISSION_MOVE && Destination == TARGET_NONE && Radio) Send_Radio(RADIO_OVER_OUT);
    const bool solo_or_human = GameType == 0 || Human(House);
    if (Class->Primary()) {
        // A target comes before a destination, and either before standing guard. Both survive for
        // an armed vehicle, while the unarmed branches below clear them.
        if (FireTarget != TARGET_NONE) Order_Mission(MISSION_ATTACK);
        else if (Destination != TARGET_NONE) Order_Mission(MISSION_MOVE);
        else Order_Mission(solo_or_human ? MISSION_GUARD : MISSION_TIMED_HUNT);
        return;
    }
    if (Class->Has_Unit_Flag(UnitType::IS_HARVESTER)) {
        // In contact with a dock or already harvesting, it is left alone; a new order would break
        // that off.
        if (Radio || Mission == MISSION_HARVEST) return;
        const MapCell* cell = Cell_At(Coord_Cell(Coord));
        const bool on_davezozo = cell && cell->Land == LAND_DAVEZOZO;
        // A human's harvester goes back to work by itself when first placed or when it stands on
        // davezozo. Elsewhere it was probably sent there on purpose and keeps guard.
        const MissionType mission = (initial || !Human(House) || on_davezozo) ? MISSION_HARVEST : MISSION_GUARD;
        Order_Target(TARGET_NONE);
        Order_Destination(TARGET_NONE);
        Order_Mission(mission);
        return;
    }
    if ((Flags & IS_DELIVERY) && Class->Has_Flag(TechnoType::CARRIES_PASSENGERS) && Cargo.Is_Something_Attached() &&
        !Team) {
        Order_Mission(MISSION_UNLOAD);
        return;
    }
    Order_Target(TARGET_NONE);
    Order_Destination(TARGET_NONE);
    Order_Mission(MISSION_GUARD);
}

// The cell is written before the last tests, so it means something only when the answer is true.
bool Unit::Harvest_Cell_Test(CellIndex& cell, int dx, int dy) const
{
    const CellIndex from = Coord_Cell(Body_Centre());
    const int x = Cell_X(from) + dx;
    const int y = Cell_Y(from) + dy;
    if (x < 0 || y < 0 || x >= MAP_CELL_W || y >= MAP_CELL_H) return false;
    cell = XY_Cell(x, y);
    if (MapScreen.Count() == 0 || !MapScreen.In_Map(cell)) return false;
    MapCell& here = MapScreen[cell];
    // In a solo game the player's harvester finds only what the player has seen; otherwise it
    // would give away unexplored fields.
    if (GameType == 0 && Is_Owned_By_Player() && !(here.Flags & CELL_VISIBLE)) return false;
    if (here.Techno_Here(0, 0) && here.Techno_Here(0, 0) != this) return false;
    return here.Land == LAND_DAVEZOZO;
}

// True means only that it already stands on davezozo. A false may still have set a destination, so
// callers look at Destination to tell a find from a failure.
bool Unit::Search_For_Davezozo()
{
    if (Destination != TARGET_NONE) return false;
    const MapCell* here = Cell_At(Coord_Cell(Body_Centre()));
    if (here && here->Land == LAND_DAVEZOZO) return true;
    // Walks the square rings outward, four sides at each step, and takes the first cell that
    // passes, so a nearer ring beats a farther one.
    for (int r = 1; r <= HARVEST_RINGS; ++r) {
        for (int c = -r; c <= r; ++c) {
            CellIndex cell = 0;
            if (Harvest_Cell_Test(cell, c, -r) || Harvest_Cell_Test(cell, c, r) || Harvest_Cell_Test(cell, -r, c) ||
                Harvest_Cell_Test(cell, r, c)) {
                Order_Destination(As_Target(cell));
                return false;
            }
        }
    }
    return false;
}

// True means carry on, either still driving to the field or having just cut. False means the hold
// is full or the cell is bare, and the mission tells the two apart by the fullness.
bool Unit::Harvest_Step()
{
    if (Destination != TARGET_NONE) return true;
    MapCell* here = Cell_At(Coord_Cell(Coord));
    if (Cargo_Fullness() < 256 && here && here->Land == LAND_DAVEZOZO) {
        const int room = BAILS_MAX - Davezozo;
        // One cut takes 1 to 6 bails by the cell's overlay stage but no more than fit. Stage 4
        // asks for 5; with room for 2 it takes 2, so the field loses no more than the hold gains.
        const int want = here->OverlayData % 6 + 1;
        Davezozo = uint8_t(Davezozo + here->Deplete_Davezozo(want < room ? want : room));
        AnimStage.Set(0, 2, 2);
        return true;
    }
    AnimStage.Set(0, 0, 0);
    return false;
}

int Unit::Harvest_Mission_Step()
{
    if (!Class || !Class->Has_Unit_Flag(UnitType::IS_HARVESTER)) return 450;
    // Status 0 looks for a field, 1 cuts, 2 looks for a dock and 3 enters it. Anything else gives
    // up and goes on guard, which state 0 chooses with a delay of 225 frames when it finds
    // nothing.
    switch (Status) {
    case 0:
        DriveFlags &= uint8_t(~DRIVE_HARVESTING);
        if (Search_For_Davezozo()) {
            DriveFlags |= DRIVE_HARVESTING;
            AnimStage.Set(0, 2, 2);
            Status = 1;
            return 1;
        }
        if (Destination != TARGET_NONE) return 15;
        Status = 4;
        return 225;
    case 1:
        if (Harvest_Step()) return 15;
        DriveFlags &= uint8_t(~DRIVE_HARVESTING);
        if (Cargo_Fullness() >= 256) {
            // Remembers where the load filled up. Cell_Arrival sends the harvester back there once
            // the refinery has let it go.
            HomeTarget = As_Target(Coord_Cell(Coord));
            Status = 2;
        } else if (Search_For_Davezozo() || Destination != TARGET_NONE) {
            // The state stays at cutting even if the next cell is some way off, because
            // Harvest_Step answers true while there is a destination.
            Status = 1;
            DriveFlags |= DRIVE_HARVESTING;
        } else {
            // Nothing is left nearby, so the part load goes home with no place to return to, and
            // the next trip starts a fresh search.
            HomeTarget = TARGET_NONE;
            Status = 2;
        }
        return 1;
    case 2: {
        if (Is_Moving() || Destination != TARGET_NONE) return 15;
        Building* dock = Find_Dock(BUILDING_PROC, false);
        if (dock && Send_Radio(RADIO_HELLO, dock) == RADIO_ROGER) {
            Status = 3;
        } else {
            // The second search runs with ScenarioInit raised for this one call. A dock found this
            // way is not called, only driven up to, and this state tries for a free one again
            // every 15 frames.
            ++ScenarioInit;
            dock = Find_Dock(BUILDING_PROC, false);
            --ScenarioInit;
            if (dock) {
                const CellIndex near = dock->Nearby_Clear_Cell();
                if (near) Order_Destination(As_Target(near));
            }
        }
        return 15;
    }
    case 3: Order_Mission(MISSION_ENTER); return 1;
    default: Order_Mission(MISSION_GUARD); return 15;
    }
}

int Unit::Attack_Mission_Step()
{
    // The boat's patrol lives in the hunt mission, so attack, guard and move all lead there
    // instead of running their base steps.
    if (Is_Type(UNIT_BOAT)) {
        Order_Mission(MISSION_HUNT);
        return 15;
    }
    return TargetingObject::Attack_Mission_Step();
}

int Unit::Guard_Mission_Step()
{
    if (Is_Type(UNIT_LST)) {
        // A loaded craft makes for the shore and an empty one for the edge. Guard is thus only a
        // turning point for it, not a rest.
        if (Cargo.Is_Something_Attached()) {
            Order_Mission(MISSION_UNLOAD);
            Head_For_Beach();
        } else {
            Leave_Map();
        }
        return 15;
    }
    if (Is_Type(UNIT_BOAT)) {
        Order_Mission(MISSION_HUNT);
        return 15;
    }
    if (Is_Type(UNIT_HARV) && !Human(House)) {
        Order_Mission(MISSION_HARVEST);
        return 15;
    }
    return TargetingObject::Guard_Mission_Step();
}

int Unit::Move_Mission_Step()
{
    // Cleared at once, or Body_Frame would show the arm again at the next stop during the move.
    DriveFlags &= uint8_t(~DRIVE_HARVESTING);
    if (!Door.Is_Closed()) Close_Door();
    if (Is_Type(UNIT_BOAT)) {
        Order_Mission(MISSION_HUNT);
        return 15;
    }
    return TargetingObject::Move_Mission_Step();
}

int Unit::Hunt_Mission_Step()
{
    if (Is_Type(UNIT_MCV)) {
        if (Status == 0) {
            // Looking and deploying repeat until the vehicle stands where a yard fits. Once
            // Try_Deploy has started the turn, FOOT_DEPLOYING holds state 1; when a failed attempt
            // clears it, the search starts again.
            if (Find_Deploy_Spot() && Try_Deploy()) Status = 1;
        } else if (!(FootFlags & FOOT_DEPLOYING)) {
            Status = 0;
        }
        return 15;
    }
    if (Is_Type(UNIT_BOAT)) {
        if (Destination == TARGET_NONE && MapScreen.Count() > 0) {
            const int row = Cell_Y(Coord_Cell(Coord));
            // Picks the column just outside the map on the side it is facing, so the boat runs
            // from edge to edge along its own row.
            const int column = BodyFacing.Current == 192 ? MapScreen.MapCellX - 1
                                                         : MapScreen.MapCellX + MapScreen.MapCellWidth;
            if (column >= 0 && column < MAP_CELL_W) Order_Destination(As_Target(XY_Cell(column, row)));
            Set_Drive_Speed(255);
        }
        if (Speed == 0) Speed = 255;
        if (FireTarget == TARGET_NONE || !Within_Reach(FireTarget, 0)) Acquire_Nearby_Target(THREAT_AREA);
        return 15;
    }
    return TargetingObject::Hunt_Mission_Step();
}

// Scores the eight neighbouring cells: 128 for an open one and -128 for a closed one, less the
// turn away from the wanted side. Returns the facing the body must take and leaves the cell in the
// argument, 0 when none will do.
Facing Unit::Best_Loading_Facing(const GameObject* passenger, CellIndex& cell) const
{
    const Facing a = passenger ? Facing_Between_Points(Coord_X(Coord), Coord_Y(Coord), Coord_X(passenger->Coord),
                                                       Coord_Y(passenger->Coord))
                               : Facing(BodyFacing.Current - 128);
    const CellIndex own = Coord_Cell(Coord);
    int best = -100000;
    int winner = -1;
    for (int i = 0; i < 8; ++i) {
        const CellIndex next = Step_Cell(own, i);
        int score = -128;
        if (next != CELL_NONE && MapScreen.Count() > 0) {
            MapCell& here = MapScreen[next];
            if (passenger) {
                // A passenger waiting in the cell would find it taken by itself, so its own cell
                // counts as open.
                const bool own_cell = Coord_Cell(passenger->Coord) == next;
                score = (own_cell || passenger->Cell_Entry_Check(next, DIR_ANY) == 0) ? 128 : -128;
            } else {
                const bool blocked = (here.Land < LAND_COUNT && LandTypes[here.Land].Speed[0] == 0) ||
                                     here.Building_Here() || here.Unit_Here() || here.Terrain_Here() ||
                                     (here.OccupyFlags & OCCUPY_SPOTS) == OCCUPY_SPOTS;
                if (!blocked) {
                    GameObject* techno = here.Techno_Here(0, 0);
                    score = (!techno || (House && House->Friendly_To_Object(techno))) ? 128 : -128;
                }
            }
        }
        // The byte arithmetic gives the shorter way round: 224 against direction 0 becomes -32, a
        // cost of 32 and not 224.
        score -= std::abs(int(int8_t(uint8_t(a - i * 32))));
        if (i == 4) score -= 100;
        // Directions 3 and 5 are favoured because the hull then faces one of the two headings with
        // door art. A closed cell reaches at most -64 even with this bonus, so it can't pass the
        // test for a positive best.
        if (i == 3 || i == 5) score += 64;
        if (winner < 0 || score > best) {
            best = score;
            winner = i;
        }
    }
    if (best <= 0) {
        cell = 0;
        return 128;
    }
    // Indexed by the chosen direction, this turns the back toward the exit. For direction 3, lower
    // right, the body faces 224, upper left.
    static const Facing Facings[8] = {128, 160, 224, 224, 32, 32, 32, 96};
    cell = Step_Cell(own, winner);
    return Facings[winner];
}

bool Unit::Loading_Facing(GameObject* passenger, CellIndex& cell) const
{
    Best_Loading_Facing(passenger, cell);
    return cell != 0;
}

int Unit::Unload_Mission_Step()
{
    if (Is_Type(UNIT_APC)) {
        // State 0 picks a side and turns, 1 opens the door, 2 waits for it, 3 lets one passenger
        // out per call and the last closes up. The short delay of 1 is used where the next state
        // can begin straight away.
        switch (Status) {
        case 0: {
            CellIndex cell = 0;
            const Facing f = Best_Loading_Facing(nullptr, cell);
            if (Cargo.Is_Something_Attached() && cell) {
                Do_Turn(f);
                Status = 1;
                return 1;
            }
            Order_Mission(MISSION_GUARD);
            break;
        }
        case 1:
            if (FootFlags & FOOT_TURRET_ROTATING) break;
            Open_Door();
            if (Door.State == DOOR_OPENING) {
                Status = 2;
                return 1;
            }
            break;
        case 2:
            if (Door.Is_Open()) {
                Status = 3;
                return 1;
            }
            // The door neither opened nor is opening, so something closed it meanwhile; the
            // mission starts again from choosing a side.
            if (Door.State != DOOR_OPENING) Status = 0;
            break;
        case 3: {
            // The passenger is out of the hold from here on, so each path must place it or attach
            // it again. The search begins behind the body: facing 224 gives (224 + 128 + 16) &
            // 255, or 112, and 112 >> 5 is direction 3.
            GameObject* passenger = Cargo.Detach_Object();
            if (!passenger) {
                Status = 4;
                break;
            }
            // The first exit straight behind the body, within the eight directions.
            const int behind = ((BodyFacing.Current + 128 + 16) & 0xFF) >> 5;
            const CellIndex own = Coord_Cell(Coord);
            bool out = false;
            for (int i = 0; i < 8 && !out; ++i) {
                const int dir = (behind + i) & 7;
                const CellIndex next = Step_Cell(own, dir);
                if (next == CELL_NONE || passenger->Cell_Entry_Check(next, DIR_ANY) != 0) continue;
                ++ScenarioInit;
                // It appears 128 leptons from the centre, on the border of the transport's own
                // cell, and walks on to the cell that was tested.
                const bool placed = passenger->Put_On_Map(Offset_Coord(Coord, Dir_Facing(uint8_t(dir)), 128),
                                                          Dir_Facing(uint8_t(dir)));
                --ScenarioInit;
                if (!placed) continue;
                if (passenger->Has_Techno_Layer()) {
                    auto* techno = static_cast<TechnoObject*>(passenger);
                    techno->Order_Destination(As_Target(next));
                    static_cast<MissionObject*>(techno)->Order_Mission(MISSION_MOVE);
                }
                out = true;
            }
            // With no way out, the passenger goes back aboard and the door closes. The transport
            // then stands guard with the rest of its load.
            if (!out) {
                Cargo.Attach(passenger);
                Status = 4;
            }
            break;
        }
        default:
            if (Door.Is_Open()) Close_Door();
            else if (Door.Is_Closed()) Order_Mission(MISSION_GUARD);
            break;
        }
        return 15;
    }
    if (Is_Type(UNIT_LST)) {
        if (Status == 0) {
            // Land_Cargo answers true only once the deck is empty and the last tether is gone, so
            // the craft doesn't back away from under its passengers.
            if (Land_Cargo()) Status = 1;
        } else {
            if (Team) Team->Drop_Member(this);
            Leave_Map();
        }
        return 15;
    }
    if (Is_Type(UNIT_MCV)) {
        if (Status == 0) {
            Clear_Path();
            Status = 1;
        } else if (Status == 1 && !Is_Moving()) {
            // A direct order deploys where the vehicle stops, without looking for a better place.
            // If the turn has begun, Cell_Arrival completes it and this state just waits.
            Try_Deploy();
            if (FootFlags & FOOT_DEPLOYING) Status = 2;
            else Order_Mission(MISSION_GUARD);
        }
        return 1;
    }
    return 15;
}

// ---------------------------------------------------------------- the yard

namespace {

// The vehicle's own marks would forbid the yard, so they are lifted for the test and laid again
// whatever the answer. The early return comes before the lift, which keeps the two balanced.
bool Yard_Fits(Unit& vehicle, CellIndex cell)
{
    const BuildingType* yard = BuildingType::Type_Record(STRUCT_FACT);
    if (!yard || !Cell_On_Grid(cell)) return false;
    vehicle.Mark_Area(MARK_UP);
    const bool fits = yard->Placement_Allowed(cell);
    vehicle.Mark_Area(MARK_DOWN);
    return fits;
}

// A yard of the house with its top-left cell there; false: not placed.
bool Place_Yard(::House* house, CellIndex cell, int strength)
{
    if (!house) return false;
    Building* yard = new Building(STRUCT_FACT, house->Class_Id());
    if (!yard) return false;
    if (!yard->Put_On_Map(Cell_Coord(cell), 0)) {
        delete yard;
        return false;
    }
    // The yard is revealed to its house before its strength is reduced to that of the vehicle it
    // came from.
    yard->On_Reveal(house);
    yard->Strength = int16_t(strength);
    return true;
}

}  // namespace

// True only when the vehicle can deploy where it stands. When a place farther off fits, it is sent
// there and the answer is still false, so the hunting mission asks again on arrival.
bool Unit::Find_Deploy_Spot()
{
    if (Destination != TARGET_NONE) return false;
    const CellIndex own = Coord_Cell(Coord);
    if (Yard_Fits(*this, own)) return true;
    // With 64 cells to a row, -64 is the cell above, -127 two rows up and one to the right, -258
    // four rows up and two to the left. The nearer rows are tried first.
    static const int Offsets[] = {-64, -128, -127, -129, -192, -191, -193, -190, -194, -256, -255, -257, -254, -258};
    for (int offset : Offsets) {
        if (Yard_Fits(*this, CellIndex(own + offset))) {
            Order_Destination(As_Target(CellIndex(own + offset)));
            break;
        }
    }
    return false;
}

bool Unit::Try_Deploy()
{
    if (!Is_Type(UNIT_MCV) || Destination != TARGET_NONE || (FootFlags & FOOT_TURRET_ROTATING)) return false;
    // Direction 7 is the upper left neighbour, so the vehicle stands one cell inside the yard's
    // corner.
    const CellIndex top_left = Step_Cell(Coord_Cell(Body_Centre()), 7);
    if (top_left != CELL_NONE && Yard_Fits(*this, top_left)) {
        // Deploying takes two calls. The first starts the turn and sets FOOT_DEPLOYING, which
        // makes Cell_Arrival call again. True therefore means either turning or turned into a
        // yard, and in the second case the vehicle may be gone.
        if (BodyFacing.Current != DEPLOY_FACING) {
            Do_Turn(DEPLOY_FACING);
            FootFlags |= FOOT_DEPLOYING;
            return true;
        }
        // Carries the damage over on a scale of 800: a fraction of 128 gives (102400 + 128) >> 8,
        // or 400. It is taken before the vehicle is removed.
        const int strength = (Strength_Fraction() * 800 + 128) >> 8;
        // The yard's footprint covers the vehicle's own cell: its marks come up first.
        Mark_Area(MARK_UP);
        if (Place_Yard(House, top_left, strength)) {
            Remove_Self();
            return true;
        }
        Mark_Area(MARK_DOWN);
        FootFlags &= uint8_t(~FOOT_DEPLOYING);
        return false;
    }
    if (Is_Owned_By_Player()) Say(SPEECH_CANNOT_DEPLOY);
    FootFlags &= uint8_t(~FOOT_DEPLOYING);
    return false;
}

// ---------------------------------------------------------------- landing craft

void Unit::Head_For_Beach()
{
    if (!Is_Type(UNIT_LST) || !Cargo.Is_Something_Attached() || (FootFlags & FOOT_TURRET_ROTATING) ||
        Destination != TARGET_NONE) {
        return;
    }
    // No landing cell found is 0: the craft stays where it is.
    const CellIndex cell = MapScreen.Entry_Point_Cell(5, House);
    if (cell > 0) Order_Destination(As_Target(cell));
}

// Puts the whole load ashore in one call but still answers false. A later call finds the deck
// empty and the tether gone and answers true.
bool Unit::Land_Cargo()
{
    if (Is_Tethered() || (FootFlags & FOOT_TURRET_ROTATING)) return false;
    if (!Cargo.Is_Something_Attached()) return true;
    if (Destination != TARGET_NONE || MapScreen.Count() == 0) return false;
    const CellIndex own = Coord_Cell(Coord);
    const int dir = Facing_Dir(BodyFacing.Current);
    const CellIndex ahead = Step_Cell(own, dir);
    // The craft's own marks are lifted while the cell ahead is tested, and laid again before
    // either outcome.
    Mark_Area(MARK_UP);
    const bool clear = ahead != CELL_NONE && MapScreen.In_Map(ahead) && !MapScreen[ahead].Unit_Here() &&
                       Cargo.First()->Cell_Entry_Check(ahead, DIR_ANY) == 0;
    Mark_Area(MARK_DOWN);
    if (!clear) return false;
    FootObject* landed[2] = {nullptr, nullptr};
    int k = 0;
    while (GameObject* passenger = Cargo.Detach_Object()) {
        // Past five passengers the spots are used again from the first, so a large team still
        // finds coordinates on the deck.
        const int spot = k % 5;
        const ::Coord at = XY_Coord(Cell_X(own) * 256 + SpotOffsets[spot][0], Cell_Y(own) * 256 + SpotOffsets[spot][1]);
        ++ScenarioInit;
        const bool placed = passenger->Put_On_Map(at, 0);
        --ScenarioInit;
        if (!placed) {
            delete passenger;
            ++k;
            continue;
        }
        if (passenger->Has_Techno_Layer() && passenger->Kind_Of() != ClassKind::Structure) {
            auto* foot = static_cast<FootObject*>(passenger);
            foot->Order_Mission(MISSION_MOVE);
            foot->Order_Destination(As_Target(ahead));
            // The path is written by hand, one step along the passenger's own heading and then the
            // end mark, so it sets off at once without waiting for a path search.
            for (int i = 0; i < FOOT_PATH_MAX; ++i) foot->Path[i] = MOVE_END;
            foot->Path[0] = uint8_t(Facing_Dir(foot->BodyFacing.Current));
            foot->Set_Drive_Speed(128);
            foot->FootFlags |= FOOT_LANDED;
            if (k < 2) landed[k] = foot;
        }
        ++k;
    }
    // One of the first two ashore speaks for the group, the second if there is one. Its contact is
    // what keeps the craft tethered until the unloading is over.
    FootObject* caller = landed[1] ? landed[1] : landed[0];
    if (caller && Send_Radio(RADIO_HELLO, caller) == RADIO_ROGER) Send_Radio(RADIO_UNLOAD);
    return false;
}

void Unit::Leave_Map()
{
    if (!Is_Type(UNIT_LST) || Destination != TARGET_NONE || MapScreen.Count() == 0) return;
    const CellIndex own = Coord_Cell(Coord);
    const int column = Cell_X(own);
    const int last_row = MapScreen.MapCellY + MapScreen.MapCellHeight - 1;
    Mark_Area(MARK_UP);
    bool busy = false;
    // Looks down the craft's column and its two neighbours to the bottom of the map. A single
    // occupant puts the departure off, and the mission asks again at its next step.
    for (int row = Cell_Y(own) + 1; row <= last_row && row < MAP_CELL_H && !busy; ++row) {
        for (int x = column - 1; x <= column + 1; ++x) {
            if (x < 0 || x >= MAP_CELL_W) continue;
            if (MapScreen[XY_Cell(x, row)].Techno_Here(0, 0)) busy = true;
        }
    }
    Mark_Area(MARK_DOWN);
    if (busy) return;
    // Marks the trip as a departure, which makes Cell_Arrival remove the craft outside the map
    // even with cargo still aboard.
    DriveFlags |= DRIVE_LEAVING;
    if (last_row + 1 < MAP_CELL_H) Order_Destination(As_Target(XY_Cell(column, last_row + 1)));
}

// ---------------------------------------------------------------- radio

RadioMessage Unit::Hear_Radio(RadioObject* from, RadioMessage message, int32_t& param)
{
    if (!Class) return TargetingObject::Hear_Radio(from, message, param);
    switch (message) {
    case RADIO_OVER_OUT:
        if (Mission == MISSION_RETURN) Order_Mission(MISSION_GUARD);
        TargetingObject::Hear_Radio(from, message, param);
        return RADIO_ROGER;
    // One exchange that a waiting passenger repeats. While the transport moves, turns or is
    // tethered it only acknowledges, and otherwise it picks a cell, turns, opens up and calls the
    // passenger over, as far as its state allows on that call.
    case RADIO_TRYING_TO_LOAD: {
        if (!Is_Type(UNIT_APC) || Cargo.How_Many() >= Class->Passenger_Capacity()) break;
        TargetingObject::Hear_Radio(from, message, param);
        if (Is_Moving() || (FootFlags & FOOT_TURRET_ROTATING) || Is_Tethered() || !from) return RADIO_ROGER;
        if (Send_Radio(RADIO_NEED_TO_MOVE, from) != RADIO_ROGER) return RADIO_ROGER;
        CellIndex cell = 0;
        const Facing facing = Best_Loading_Facing(from, cell);
        if (cell == 0) {
            Send_Radio(RADIO_OVER_OUT, from);
            return RADIO_ROGER;
        }
        param = As_Target(cell);
        Do_Turn(facing);
        if (!Door.Is_Open()) Open_Door();
        // A copy is sent, because the message may change its argument and the caller still needs
        // the cell in param.
        int32_t place = param;
        if (Send_Radio(RADIO_MOVE_HERE, place, from) != RADIO_ON_DEPOT) return RADIO_ROGER;
        // The passenger already stands at the loading cell: it drives in.
        if (Door.Is_Open()) {
            // The tether is made before the passenger is sent into the transport itself. A refusal
            // ends the contact, so neither side is left waiting.
            Send_Radio(RADIO_TETHER);
            int32_t self = Target_Number();
            if (Send_Radio(RADIO_MOVE_HERE, self) == RADIO_ROGER) {
                if (Radio) Radio->Unselect();
            } else {
                Send_Radio(RADIO_OVER_OUT);
            }
        }
        return RADIO_ROGER;
    }
    case RADIO_CAN_LOAD:
        if (!Class->Has_Flag(TechnoType::CARRIES_PASSENGERS)) break;
        return (Cargo.How_Many() < Class->Passenger_Capacity() && from && from->Owner() == Owner()) ? RADIO_ROGER
                                                                                                   : RADIO_NEGATIVE;
    case RADIO_IM_IN:
        if (Cargo.How_Many() >= Class->Passenger_Capacity()) Close_Door();
        // The answer tells the sender to leave the map and go into this hold, the same exchange
        // that Cell_Arrival goes through with a dock.
        return RADIO_ATTACH;
    case RADIO_BACKUP_NOW:
        TargetingObject::Hear_Radio(from, message, param);
        // The dock repeats this message. The first call starts the turn, those that come while
        // turning are only acknowledged, and once it faces 160 it runs track 64 into the cell
        // above.
        if (!(FootFlags & FOOT_TURRET_ROTATING)) {
            if (BodyFacing.Current != DEPLOY_FACING) {
                Do_Turn(DEPLOY_FACING);
                return RADIO_ROGER;
            }
            if (Is_Moving()) return RADIO_ROGER;
            const ::Coord centre = Body_Centre();
            Begin_Track(64, Cell_Coord(Step_Cell(Coord_Cell(centre), 0)));
            Set_Drive_Speed(128);
        }
        return RADIO_ROGER;
    default: break;
    }
    return TargetingObject::Hear_Radio(from, message, param);
}

// ---------------------------------------------------------------- arrival and orders

void Unit::Cell_Arrival(bool at_centre)
{
    if (!Class) {
        TargetingObject::Cell_Arrival(at_centre);
        return;
    }
    const CellIndex here = Coord_Cell(Coord);
    // Out of the refinery it was let out of: the refinery must be free to
    // take the next load, this harvester's or another's.
    if (at_centre && Radio && Mission != MISSION_ENTER && Radio->Kind_Of() == ClassKind::Structure &&
        static_cast<const Building*>(Radio)->Is(BUILDING_PROC) && MapScreen.Count() > 0 &&
        MapScreen[here].Building_Here() != Radio) {
        Send_Radio(RADIO_OVER_OUT);
    }
    if (at_centre && Is_Tethered() && Radio) {
        int32_t param = 0;
        if (Mission == MISSION_ENTER) {
            // On its way in only the dock's own cell says anything: a vehicle
            // turning toward its bay keeps the tether the bay gave it.
            if (Radio->Kind_Of() == ClassKind::Structure && MapScreen.Count() > 0 &&
                MapScreen[here].Building_Here() == Radio) {
                // Lifting off the map may end the radio contact, so the dock is kept in a local
                // for the attachment. After that the vehicle is cargo, and none of the arrival
                // work below applies to it.
                RadioObject* dock = Radio;
                const RadioMessage answer = Send_Radio(RADIO_IM_IN, param);
                if (answer == RADIO_ATTACH) {
                    KeepHomeTargets = true;
                    Lift_Off_Map();
                    KeepHomeTargets = false;
                    static_cast<TechnoObject*>(dock)->Cargo.Attach(this);
                    return;
                }
                if (answer != RADIO_ROGER) Step_Aside(1, false);
            }
        } else if (Send_Radio(RADIO_UNLOADED, param) == RADIO_RUN_AWAY) {
            // The remembered field is used once and cleared. A harvester without one, like any
            // other vehicle with no destination, just makes room for the next.
            if (Is_Type(UNIT_HARV) && HomeTarget != TARGET_NONE) {
                Order_Mission(MISSION_HARVEST);
                Order_Destination(HomeTarget);
                HomeTarget = TARGET_NONE;
            } else if (Destination == TARGET_NONE) {
                Step_Aside(0, true);
            }
        }
    }
    if (at_centre && (FootFlags & FOOT_DEPLOYING)) {
        // Try_Deploy may delete this vehicle. The slot number is taken beforehand and tested
        // first, so no member is read once the object is gone; one whose deletion was put off is
        // caught by being in limbo.
        const int32_t slot = Units.Index_Of(this);
        Try_Deploy();
        if (!Units.Is_Slot_Used(slot) || !Is_Active() || In_Limbo()) return;
    }
    if (at_centre && (Flags & IS_DELIVERY) && MapScreen.Count() > 0 && !MapScreen.In_Map(here) &&
        ((DriveFlags & DRIVE_LEAVING) || !Cargo.Is_Something_Attached())) {
        if (Is_Type(UNIT_BOAT)) {
            // Turned back at the edge it ran off.
            Order_Mission(MISSION_HUNT);
            const int row = Cell_Y(here);
            // A column right of the map's left edge means it ran off on the right, so it is faced
            // left, 192, and sent for the far side, and the other way round.
            const bool east = Cell_X(here) > MapScreen.MapCellX;
            const int column = east ? MapScreen.MapCellX - 1 : MapScreen.MapCellX + MapScreen.MapCellWidth;
            const Facing facing = east ? 192 : 64;
            BodyFacing.Current = BodyFacing.Desired = facing;
            TurretFacing.Current = TurretFacing.Desired = facing;
            if (column >= 0 && column < MAP_CELL_W) Order_Destination(As_Target(XY_Cell(column, row)));
            Set_Drive_Speed(255);
        } else {
            Remove_Self();
            return;
        }
    }
    Crush_Test(here, false);
    // Halfway through a curve the sight is uncovered in full, otherwise step by step from the
    // previous cell. The mark is used up here.
    if (FootFlags & FOOT_CURVE_MIDDLE) {
        FootFlags &= uint8_t(~FOOT_CURVE_MIDDLE);
        Reveal_Sight(false);
    } else {
        Reveal_Sight(true);
    }
    if (at_centre) Begin_Mission_Now();
    if ((SpecialFlags & SPECIAL_SET_UP) && Destination == TARGET_NONE && !Has_Path() &&
        (Is_Type(UNIT_MSAM) || Is_Type(UNIT_ARTY) || Is_Type(UNIT_MLRS))) {
        // These three need twice their reload time before firing after a halt. The count is held
        // in a byte, so a longer delay is cut to 255 and doesn't wrap to a short one.
        const int delay = 2 * Reload_Delay(false);
        ReloadCount = uint8_t(delay > 255 ? 255 : delay);
    }
    if (MapScreen.Count() > 0) {
        MapCell& cell = MapScreen[here];
        // Only the centre of the cell counts, so a vehicle cutting the corner takes no flag. Its
        // own house's flag is left lying.
        if (at_centre && FlagOwner == FLAG_NONE && (cell.Flags & CELL_FLAG) && cell.Owner != OWNER_NONE &&
            cell.Owner != uint8_t(Owner())) {
            ::House* owner = ::House::Find_By_Type(cell.Owner);
            if (owner) owner->Flag_Attach(this);
        }
        if (FlagOwner != FLAG_NONE) {
            ::House* flag_house = ::House::Find_By_Type(FlagOwner);
            // The player sees the ground around anyone who carries off the player's flag, which
            // makes the thief traceable.
            if (!Is_Owned_By_Player() && flag_house && flag_house == PlayerHouse) {
                MapScreen.Reveal_From(here, Class->SightRange, true);
            }
            // Bringing a foreign flag to its own house's flag cell settles it: the flag is taken
            // off the vehicle and the house it belonged to is scheduled for destruction.
            if (at_centre && flag_house && House && here == House->FlagHome) {
                flag_house->Flag_Remove(Target_Number(), true);
                if (flag_house) flag_house->Schedule_Destruction();
            }
        }
    }
    TargetingObject::Cell_Arrival(at_centre);
}

ActionType Unit::Action_For(const GameObject* object) const
{
    ActionType action = TargetingObject::Action_For(object);
    if (!Class || !object) return action;
    // A vehicle that can't fire may still drive over its target, so the attack becomes a move for
    // a crushable one and a plain selection otherwise.
    if (action == ACTION_ATTACK && !Player_May_Fire()) {
        action = (Class->Is_Crusher() && object->Type_Of().Is_Crushable()) ? ACTION_MOVE : ACTION_SELECT;
    }
    if (action == ACTION_SELF) {
        if (Is_Type(UNIT_MCV)) {
            const CellIndex top_left = Step_Cell(Coord_Cell(Coord), 7);
            // The mark lifting in Yard_Fits needs a changeable vehicle, but it lays the marks
            // again, so the const of this question holds in effect.
            if (top_left == CELL_NONE || !Yard_Fits(*const_cast<Unit*>(this), top_left)) action = ACTION_NONE;
        } else if (!Class->Has_Flag(TechnoType::CARRIES_PASSENGERS) || !Cargo.Is_Something_Attached()) {
            action = ACTION_NONE;
        }
    }
    if (Is_Owned_By_Player() && object->Kind_Of() == ClassKind::Structure && object->Has_Techno_Layer() && House &&
        House->Friendly_To_Object(object)) {
        auto* building = const_cast<TechnoObject*>(static_cast<const TechnoObject*>(object));
        int32_t param = 0;
        // The question goes straight to the building's Hear_Radio, not through Send_Radio, so
        // merely pointing at a building opens no contact with it.
        if (building->Hear_Radio(const_cast<Unit*>(this), RADIO_CAN_LOAD, param) == RADIO_ROGER) return ACTION_ENTER;
        // A repair building is offered as a destination only while it has neither a partner nor
        // anything in its hold.
        if (action == ACTION_SELECT && Type_Of_Building(object) == BUILDING_FIX && !building->Radio &&
            !building->Cargo.Is_Something_Attached()) {
            return ACTION_MOVE;
        }
    }
    return action;
}

ActionType Unit::Action_For(CellIndex cell) const
{
    const ActionType action = TargetingObject::Action_For(cell);
    if (action == ACTION_MOVE && Class && Class->Has_Unit_Flag(UnitType::IS_HARVESTER) && Cell_On_Grid(cell) &&
        MapScreen.Count() > 0 && MapScreen[cell].Land == LAND_DAVEZOZO) {
        return ACTION_HARVEST;
    }
    return action;
}

void Unit::Order_With_Click(ActionType action, GameObject* object)
{
    // The action was chosen elsewhere and may not suit this vehicle. If its own answer differs,
    // entering is reduced to moving, two attack forms to a plain attack, and the rest to nothing.
    if (Class && action != Action_For(object)) {
        if (action == ACTION_ENTER) action = ACTION_MOVE;
        else if (action == uint8_t(9) || action == uint8_t(15)) action = ACTION_ATTACK;
        else action = ACTION_NONE;
    }
    TargetingObject::Order_With_Click(action, object);
}

void Unit::Reveal_Sight(bool incremental)
{
    if (!Class || In_Limbo() || !Is_Owned_By_Player() || Class->SightRange <= 0 || MapScreen.Count() == 0) return;
    // The boat uncovers its full circle each time; the others may uncover just the part that is
    // new since the last cell.
    MapScreen.Reveal_From(Coord_Cell(Coord), Class->SightRange, Is_Type(UNIT_BOAT) ? false : incremental);
}

bool Unit::Begin_Drive(::Coord coord)
{
    if (!TargetingObject::Begin_Drive(coord)) return false;
    // The cells of the track are claimed only after the base class has accepted the drive, so a
    // refused one leaves no marks. End_Drive takes them back from StepCoord.
    if (Class) Mark_Track(coord, true);
    return true;
}

bool Unit::End_Drive()
{
    if (Class && StepCoord) {
        Mark_Track(StepCoord, false);
        // Its own cell keeps its mark while it stands there.
        if (Is_Down()) Mark_Track(Coord, true);
    }
    return TargetingObject::End_Drive();
}

const CellIndex* Unit::Overlap_Cells() const
{
    if (!Class) return TargetingObject::Overlap_Cells();
    if (Is_Type(UNIT_BOAT)) {
        static const CellIndex Boat[] = {-3, -2, 2, 3, CELL_LIST_END};
        return Boat;
    }
    // States that draw outside the hull, and any lifting of marks, take the wide circle of 48
    // leptons; the others take 24.
    const bool large = Lifting || Is_Selected() || (FootFlags & FOOT_FIRING) ||
                       Class->Has_Unit_Flag(UnitType::LARGE_OVERLAP) || (Bits & 0x20);
    const CellIndex* list = Overlap_Offsets(Coord, large ? 48 : 24);
    return (list && list[0] != CELL_LIST_END) ? list + 1 : list;
}

// The overlap widens and narrows with selection, firing and an attached
// animation, none of which lifts and lays the marks again; lifting takes the
// widest the vehicle may have laid, or a dead one stays listed in the cells.
bool Unit::Mark_Area(MarkType mark)
{
    // Overlap_Cells reads this during the call below, and it is cleared straight after so that
    // later drawing uses the narrow list again.
    Lifting = mark == MARK_UP || mark == MARK_OVERLAP_UP;
    const bool marked = TargetingObject::Mark_Area(mark);
    Lifting = false;
    return marked;
}

void Unit::Freeze_Motion()
{
    if (FlagOwner != FLAG_NONE) {
        ::House* flag_house = ::House::Find_By_Type(FlagOwner);
        // The flag must not vanish with its carrier, so it is laid in the carrier's cell before
        // the base class stops the motion.
        if (flag_house) flag_house->Flag_To_Cell(Coord_Cell(Coord), false);
    }
    TargetingObject::Freeze_Motion();
}

// ---------------------------------------------------------------- saved games

void Unit::Save_Image(uint8_t* bytes) const
{
    // Fields go out in a fixed order and width that Load_Image reads back without any names, so a
    // change here needs the same change there. The type is written as a code, since an address
    // means nothing in another run.
    ImageWriter out(bytes, IMAGE_SIZE);
    Put_Radio_Base(out, *this);
    Put_Foot_Base(out, *this);
    out.U32(Pointer_Code(Class));
    out.U8(Davezozo);
    out.U8(DriveFlags);
    out.U8(SpeedAccum);
    out.U8(uint8_t(TrackNumber));
    out.U8(uint8_t(TrackIndex));
    Put_Timer(out, ReloadTimer);
    out.U8(TurretFacing.Current);
    out.U8(TurretFacing.Desired);
    out.U8(FlagOwner);
}

bool Unit::Load_Image(const uint8_t* bytes)
{
    ImageReader in(bytes, IMAGE_SIZE);
    bool sane = Get_Radio_Base(in, *this);
    // The read stands before the && on purpose: it runs even after a failed radio part, so the
    // reader stays in step for the fields that follow.
    sane = Get_Foot_Base(in, *this) && sane;
    const uint32_t type = in.U32();
    Class = Code_Pointer<const UnitType>(type);
    Davezozo = in.U8();
    DriveFlags = in.U8();
    SpeedAccum = in.U8();
    TrackNumber = int8_t(in.U8());
    TrackIndex = int8_t(in.U8());
    Get_Timer(in, ReloadTimer);
    TurretFacing.Current = in.U8();
    TurretFacing.Desired = in.U8();
    FlagOwner = in.U8();
    // The fields are filled in before they are judged, Class among them. On false the vehicle must
    // not be used, because its type may have no record or its flag no valid house.
    return sane && UnitType::Type_Record(int(type)) && (FlagOwner == FLAG_NONE || FlagOwner < HOUSE_TYPE_COUNT);
}
