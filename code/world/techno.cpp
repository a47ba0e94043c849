/*
 * Gives armed, owned objects their shared behaviour, from firing and target choice to cloaking,
 * radio, player actions, kill records, drawing and save coding. Order_Target sets FireTarget,
 * Fire_Readiness says whether a shot may go, and Shoot_At makes the bullet and loads ReloadCount,
 * which Frame_Update counts down. Target search runs from Pick_Best_Threat into Evaluate_Object,
 * which holds the filters and the score. The cloak is a state machine stepped in Frame_Update, and
 * both drawing and targeting read its state. Many methods extend a RadioObject method of the same
 * name and act on its result.
 */
#include "code/world/techno.h"

#include "code/interface/mouse.h"
#include "code/network/queue.h"
#include "code/shell/effects.h"
#include "code/shell/globals.h"
#include "code/shell/pending.h"
#include "code/shell/shapes.h"
#include "code/world/aircraft.h"
#include "code/world/building.h"
#include "code/world/bullet.h"
#include "code/world/house.h"
#include "code/shell/pending.h"
#include "code/world/infantry.h"
#include "code/world/overlay.h"
#include "code/world/team.h"
#include "code/world/typenumber.h"
#include "code/world/trigger.h"
#include "code/world/unit.h"
#include "code/shell/options.h"
#include "library/keyboard.h"
#include "library/misc.h"
#include "library/random.h"
#include "library/video/drawbuff.h"
#include "library/video/textwindow.h"


void Draw_Techno_Shape(const void* shape, int frame, int x, int y, int window, uint32_t flags, const uint8_t* remap,
                       const uint8_t* table)
{
    Draw_Shape(shape, frame, x, y, window, int32_t(flags), remap, table);
}

// Rows are known by position: LONG_REACH_WEAPON and the weapon numbers kept in the types count on
// this order, so a row cannot be moved or removed without changing them.
const WeaponType Weapons[WEAPON_COUNT] = {
    {0, 125, 40, 1408, 57, 255},  {16, 25, 50, 1024, 45, 50},  {1, 1, 7, 448, 41, 255},
    {1, 15, 20, 512, 51, 255},    {7, 30, 60, 1024, 33, 255},  {8, 35, 50, 512, 40, 14},
    {8, 50, 50, 512, 40, 14},     {9, 80, 70, 512, 40, 22},    {11, 50, 60, 832, 73, 255},
    {2, 25, 60, 1024, 66, 34},    {2, 30, 50, 1216, 67, 34},   {2, 40, 80, 1216, 68, 34},
    {2, 40, 60, 1536, 68, 34},    {4, 75, 80, 1280, 58, 255},  {5, 75, 80, 1536, 58, 255},
    {3, 150, 65, 1536, 65, 34},   {1, 15, 30, 1024, 50, 50},   {4, 60, 35, 1920, 59, 255},
    {4, 60, 40, 1664, 59, 255},   {10, 100, 20, 1152, 255, 255}, {12, 200, 90, 1920, 54, 255},
    {6, 50, 50, 1920, 59, 255},   {15, 100, 200, 2560, 58, 255}, {17, 100, 30, 384, 106, 255},
    {18, 155, 30, 384, 106, 255},
};

namespace {

// Weapon 21 reaches twice as far against a single player.
constexpr int LONG_REACH_WEAPON = 21;
constexpr int SOUND_CLOAK = 74;
// The muzzle flashes that come in eight directions.
constexpr uint8_t ANIM_MUZZLE_A = 14;
constexpr uint8_t ANIM_MUZZLE_B = 22;
constexpr uint8_t ANIM_MUZZLE_C = 50;
// Shoot_At makes no flash for a weapon that carries this value.
constexpr uint8_t ANIM_NONE = 255;
// Bullet type flags the firing reads.
constexpr uint32_t BULLET_FACES_FIRER = 0x004;
constexpr uint32_t BULLET_FROM_CENTRE = 0x008;
constexpr uint32_t BULLET_NO_RECOIL = 0x080;
constexpr uint32_t BULLET_HITS_AIRCRAFT = 0x800;
// Vehicle types that are never counted as inside the map and never ask for help.
constexpr int UNIT_GUNBOAT = 13;
constexpr int UNIT_HOVERCRAFT = 15;
constexpr int INFANTRY_UNTARGETABLE = 18;
constexpr int BUILDING_SAM = 10;
constexpr int BUILDING_PYLE = 15;
constexpr int LOCOMOTION_WATER = 5;
constexpr int LOCOMOTION_HOVER = 6;
constexpr int HELP_DELAY = 225;
constexpr int RESCUERS_MAX = 6;

HouseTypeId Player_Id() { return PlayerHouse ? PlayerHouse->Class_Id() : HOUSE_NONE; }

bool Key_Down(int key) { return (Keyboard::Down(key) & 0x8000) != 0; }

int Type_Number(const TechnoObject* object) { return Class_Type_Number(object); }

uint32_t Bullet_Flags(int type) { return Bullet_Type_Flags(type); }

// Null and anything that is not an aircraft stand at 0, so callers need no test of the kind first.
int Altitude_Of(const TechnoObject* object)
{
    if (!object || object->Kind_Of() != ClassKind::Aircraft) return 0;
    return static_cast<const AircraftObject*>(object)->Altitude;
}

void Sound_At(int sound, Coord coord)
{
    Play_Effect_At(sound, coord);
}

bool Voice_On() { return Options.Is_Voice_Responses(); }

// The villages' buildings, the only ones the civilian-building threat takes.
bool Is_Civilian_Building(const TechnoObject* object)
{
    // The cast is unchecked, so the caller must already know the object is a structure, as
    // Evaluate_Object does.
    const int type = static_cast<const Building*>(object)->Type_Id();
    return type >= STRUCT_V01 && type <= STRUCT_V37;
}

void Spring(Trigger* trigger, TriggerEvent event, GameObject* object)
{
    if (trigger) Trigger::Spring_Object(trigger, event, object);
}

bool Is_Unit_Kind(ClassKind kind)
{
    return kind == ClassKind::Vehicle || kind == ClassKind::Infantry || kind == ClassKind::Aircraft;
}

uint32_t Kind_Bit(ClassKind kind) { return 1u << uint32_t(kind); }

// The footprint's reach bonus of a building target.
int Building_Bonus(const GameObject* object)
{
    if (!object || object->Kind_Of() != ClassKind::Structure) return 0;
    const BuildingType& type = static_cast<const BuildingType&>(object->Type_Of());
    // A quarter cell for each cell of width and height: a 3 by 2 building adds 64 * 5 = 320.
    // Distance is measured to one point of the building, and this makes up for its extent.
    return 64 * (type.Width() + type.Height());
}

}  // namespace

// ---------------------------------------------------------------- types

TechnoType::TechnoType(bool needs_logic, bool flammable, bool crushable, bool stationary, bool selectable,
                       bool legal_target, bool insignificant, bool immune, int32_t name_text, const char* ini_name,
                       uint8_t armor, uint16_t max_strength)
    : TechnoType(needs_logic, flammable, crushable, stationary, selectable, legal_target, insignificant, immune,
                 name_text, ini_name, armor, max_strength, 0, 1, 0, LEVEL_NEVER, LEVEL_NEVER, 0, 0, 0, -1,
                 OWNED_BY_ALL, WEAPON_NONE, WEAPON_NONE)
{
}

// ThreatValue is worked out once, from the primary weapon alone; assigning PrimaryWeapon later
// would not refresh it.
TechnoType::TechnoType(bool needs_logic, bool flammable, bool crushable, bool stationary, bool selectable,
                       bool legal_target, bool insignificant, bool immune, int32_t name_text, const char* ini_name,
                       uint8_t armor, uint16_t max_strength, uint32_t flags, int32_t sight_range, int32_t cost,
                       uint8_t build_level, uint8_t multi_build_level, uint32_t prerequisites, int32_t points,
                       uint8_t max_speed, int32_t max_ammo, uint16_t owner_mask, int8_t primary, int8_t secondary)
    : ObjectType(needs_logic, flammable, crushable, stationary, selectable, legal_target, insignificant, immune,
                 name_text, ini_name, armor, max_strength),
      Flags(flags),
      SightRange(sight_range),
      Cost(cost),
      BuildLevel(build_level),
      MultiBuildLevel(multi_build_level),
      Prerequisites(prerequisites),
      ThreatValue(Threat_Of(primary)),
      Points(points),
      MaxSpeed(max_speed),
      MaxAmmo(max_ammo),
      OwnerMask(owner_mask),
      IconShapes(nullptr),
      PrimaryWeapon(primary),
      SecondaryWeapon(secondary)
{
}

// Damage per unit of reload time, scaled by range: damage 25, range 1024 and rate 50 give 25 * 64
// / 50 = 32. No weapon, or a rate of 0 that would divide by zero, gives 0.
int32_t TechnoType::Threat_Of(int8_t weapon)
{
    const WeaponType* w = Weapon_Of(weapon);
    if (!w || w->Rate == 0) return 0;
    return int32_t(w->Damage) * (w->Range >> 4) / int32_t(w->Rate);
}

int32_t TechnoType::Build_Time(HouseTypeId house) const
{
    int32_t time = Base_Price();
    // The computer's handicap: its buildings take longer.
    if (!(SpecialFlags & 0x04) && GameType == 0) {
        if (Kind_Of() == ClassKind::StructureType && house != Player_Id()) {
            // Averages the price with a fixed figure: 1000 becomes 1500, or 2500 with the 0x02
            // flag.
            time = (time + ((SpecialFlags & 0x02) ? 4000 : 2000)) / 2;
        }
    }
    // A vehicle whose owner mask lacks bit 0 takes three quarters of the time: 800 becomes 600.
    if (Kind_Of() == ClassKind::VehicleType && !(OwnerMask & 0x01)) time -= time / 4;
    return time;
}

// ---------------------------------------------------------------- objects

TechnoObject::TechnoObject(HouseTypeId house)
    : KillCount(0),
      Flags(0),
      House(::House::Find_By_Type(house)),
      CloakState(CLOAK_UNCLOAKED),
      FireTarget(TARGET_NONE),
      SuspendedTarget(TARGET_NONE),
      ReloadCount(0),
      Ammo(-1),
      PricePaid(0)
{
    // The stage starts at 1 because Frame_Update begins a cloak only from a stage other than 0; a
    // new cloakable object therefore need not wait for one.
    CloakStage.Set(1, 0, 0);
    if (house != HOUSE_NONE && house == Player_Id()) Flags |= IS_OWNED_BY_PLAYER;
}

HouseTypeId TechnoObject::Owner() const { return House && House->Class ? House->Class->House : HOUSE_NONE; }

uint8_t TechnoObject::Owner_Mask() const { return uint8_t(Techno_Type_Class().OwnerMask); }

bool TechnoObject::Is_Owned_By_Player() const { return House && House == PlayerHouse; }

bool TechnoObject::Is_Human_Owned() const { return House && House->Is_Human(); }

bool TechnoObject::Is_Friendly_To(const GameObject* object) const
{
    return House && House->Friendly_To_Object(object);
}

const WeaponType* TechnoObject::Weapon(int which) const
{
    const TechnoType& type = Techno_Type_Class();
    return Weapon_Of(which == 0 ? type.PrimaryWeapon : type.SecondaryWeapon);
}

bool TechnoObject::Has_Weapon() const { return Techno_Type_Class().Primary() != nullptr; }

int32_t TechnoObject::Threat_Weight() const { return Techno_Type_Class().ThreatValue; }

bool TechnoObject::Player_May_Move() const { return House && House == PlayerHouse; }

bool TechnoObject::Player_May_Fire() const { return Is_Human_Owned() && Player_May_Move() && Has_Weapon(); }

// The wait comes from the primary weapon, even when the secondary has fired. Without a weapon the
// full wait is 3.
int TechnoObject::Reload_Delay(bool full) const
{
    const WeaponType* weapon = Techno_Type_Class().Primary();
    if (!full) return 9;
    return (weapon ? weapon->Rate : 0) + 3;
}

// Evaluate_Object reads the answer the same way: -1 sets no limit, 0 means the object's own weapon
// reach, and a positive number is a distance. Otherwise it is twice the longer reach, capped at
// ten cells: 1024 gives 2048, while 1408 gives 2816 and is cut to 2560.
int32_t TechnoObject::Threat_Radius(int control) const
{
    if (control == -1) return -1;
    if (control == 0) return 0;
    int32_t range = 2 * (Reach(0) > Reach(1) ? Reach(0) : Reach(1));
    if (range < 0) range = 0;
    if (range > 2560) range = 2560;
    return range;
}

int32_t TechnoObject::Reach(int which) const
{
    const TechnoType& type = Techno_Type_Class();
    const int index = which == 0 ? type.PrimaryWeapon : type.SecondaryWeapon;
    const WeaponType* weapon = Weapon_Of(index);
    if (!weapon) return 0;
    if (index == LONG_REACH_WEAPON && GameType == 0) return weapon->Range * 2;
    return weapon->Range;
}

// Without IS_LOCATED an object reaches nothing. Put_On_Map and Cell_Arrival set that flag once it
// stands inside the map.
bool TechnoObject::Within_Reach(::Coord coord, int which) const
{
    if (!(Flags & IS_LOCATED)) return false;
    return ::Distance(Muzzle_Coord(which), coord) <= Reach(which);
}

bool TechnoObject::Within_Reach(Target target, int which) const
{
    if (!(Flags & IS_LOCATED) || target == TARGET_NONE) return false;
    int32_t range = Reach(which);
    if (Target_Kind(target) == TargetKind::Structure) {
        range += Building_Bonus(Target_To_Live_Object(target));
    }
    return ::Distance(Muzzle_Coord(which), Target_To_Coord(target)) <= range;
}

bool TechnoObject::Within_Reach(const GameObject* object, int which) const
{
    if (!(Flags & IS_LOCATED) || !object) return false;
    const int32_t range = Reach(which) + Building_Bonus(object);
    return ::Distance(Muzzle_Coord(which), object->Aim_Coord()) <= range;
}

// The order of the tests picks the answer when several fail: an object that is both reloading and
// too far away reports FIRE_REARM. Refusals that waiting or moving closer would not cure are
// mostly tested first.
FireStatus TechnoObject::Fire_Readiness(Target target, int which) const
{
    if (target == TARGET_NONE) return FIRE_ILLEGAL;
    const TechnoObject* techno = Target_To_Techno(target);
    if (techno && techno->CloakState == CLOAK_CLOAKED) return FIRE_CANT;
    const WeaponType* weapon = Weapon(which);
    if (!weapon) return FIRE_CANT;
    // An aircraft on the ground, at altitude 0, can be hit by every weapon; one in the air only by
    // bullets with BULLET_HITS_AIRCRAFT.
    if (techno && techno->Kind_Of() == ClassKind::Aircraft && Altitude_Of(techno) > 0 &&
        !(Bullet_Flags(weapon->Bullet) & BULLET_HITS_AIRCRAFT)) {
        return FIRE_CANT;
    }
    if (ReloadCount != 0) return FIRE_REARM;
    if (!Within_Reach(target, which)) return FIRE_RANGE;
    // Only exactly 0 means empty. The constructor's -1 passes here, and Shoot_At does not count it
    // down, so it works as an unlimited supply.
    if (Ammo == 0) return FIRE_AMMO;
    if (CloakState != CLOAK_UNCLOAKED) return FIRE_CLOAKED;
    return FIRE_OK;
}

// Changes FireTarget only to something that can still be shot at. Other methods should order
// targets through here, so that these checks are not passed by.
void TechnoObject::Order_Target(Target target)
{
    if (target == FireTarget) return;
    if (target == TARGET_NONE) {
        FireTarget = TARGET_NONE;
        return;
    }
    // Aiming at oneself means the ground one stands on.
    if (target == Target_Number()) {
        FireTarget = As_Target(Coord_Cell(Coord));
        return;
    }
    switch (Target_Kind(target)) {
    case TargetKind::Vehicle:
    case TargetKind::Infantry:
    case TargetKind::Structure:
    case TargetKind::Terrain:
    case TargetKind::Aircraft:
    case TargetKind::Projectile:
    case TargetKind::Animation: {
        const GameObject* object = Target_To_Live_Object(target);
        // An order to fire at a dead or vanished object clears the present target; it does not
        // leave the old one standing.
        FireTarget = object && object->Strength > 0 ? target : TARGET_NONE;
        return;
    }
    default: FireTarget = target; return;
    }
}

// Does not test range, reload or ammunition; that is the work of Fire_Readiness. Null has two
// meanings: either nothing was fired and nothing spent, or the bullet could not be placed and the
// reload and ammunition are spent all the same.
Bullet* TechnoObject::Shoot_At(Target target, int which)
{
    const WeaponType* weapon = Weapon(which);
    if (!weapon || weapon->Bullet < 0 || target == TARGET_NONE) return nullptr;

    const ::Coord aim = Target_To_Coord(target);
    ::Coord from = Muzzle_Coord(which);
    const uint32_t bullet_flags = Bullet_Flags(weapon->Bullet);
    Facing facing;
    // These bullets leave along the firer's own facing; the others are pointed straight from the
    // muzzle at the target.
    if (bullet_flags & (BULLET_FACES_FIRER | BULLET_FROM_CENTRE)) {
        facing = Fire_Facing();
        if (bullet_flags & BULLET_FROM_CENTRE) from = Body_Centre();
    } else {
        facing = Facing_Between_Points(Coord_X(from), Coord_Y(from), Coord_X(aim), Coord_Y(aim));
    }

    // The structure test must stay ahead of the cast, since only the other kinds are treated as a
    // FootObject.
    const bool inaccurate = (SpecialFlags & 0x20) && Kind_Of() != ClassKind::Structure &&
                            static_cast<const FootObject*>(this)->Is_Moving();
    Bullet* bullet = Make_Bullet(weapon->Bullet, target, this, weapon->Damage, inaccurate);
    if (!bullet) return nullptr;
    // A shot that could not be placed still counts.
    if (!bullet->Put_On_Map(from, facing)) {
        delete bullet;
        bullet = nullptr;
    }

    if (!(bullet_flags & BULLET_NO_RECOIL)) Flags |= IS_IN_RECOIL;
    // ReloadCount is a byte, so a weapon's rate plus 3 has to stay within 255.
    ReloadCount = uint8_t(Reload_Delay((Flags & IS_SECOND_SHOT) != 0));
    // Flipped only after the delay above has read the flag, so the short and the full wait
    // alternate.
    if (Techno_Type_Class().Has_Flag(TechnoType::FIRES_TWICE)) Flags ^= IS_SECOND_SHOT;

    int anim = weapon->Anim;
    if (anim == ANIM_MUZZLE_A || anim == ANIM_MUZZLE_B || anim == ANIM_MUZZLE_C) {
        // Adding 16 rounds the facing to the nearest of eight sectors of 32: facing 40 gives 56 /
        // 32 = 1, and 250 gives 266 / 32 = 8, which the remainder brings back to 0.
        anim += ((int(Fire_Facing()) + 16) / 32) % 8;
    }
    if (anim != ANIM_NONE) Muzzle_Flash(anim, Muzzle_Coord(which), this);

    if (Ammo > 0) --Ammo;
    Mark_Area(MARK_CHANGE);

    // The flash gives the firer's position away.
    const CellIndex cell = Coord_Cell(Coord);
    // Guards the uses of MapScreen[cell] below against a position off the map and against a map
    // with no cells.
    const bool cell_ok = cell >= 0 && cell < MAP_CELL_TOTAL && MapScreen.Count() > 0;
    const bool known = (Is_Owned_By_Player() || Is_Discovered_By_Player()) && cell_ok &&
                       (MapScreen[cell].Flags & CELL_MAPPED);
    if (!known && cell_ok) {
        // In the single-player game any firer in unseen ground is revealed. Otherwise only one
        // that shoots at something of the player's house is.
        bool reveal = GameType == 0;
        if (!reveal) {
            const TechnoObject* victim = Target_To_Techno(target);
            reveal = victim && PlayerHouse && victim->House == PlayerHouse;
        }
        if (reveal) MapScreen.Reveal_From(cell, 1, false);
    }
    return bullet;
}

// Filters first, then scores. A positive range limits the distance, 0 asks that either weapon
// reach the object, and a negative one sets no limit. A refusal leaves value at 0.
bool TechnoObject::Evaluate_Object(uint16_t threat, uint32_t kinds, int range, TechnoObject* object, int& value) const
{
    value = 0;
    if (!object || object->In_Limbo() || Is_Friendly_To(object)) return false;

    int dist = ::Distance(object->Aim_Coord(), Body_Centre());
    if (range > 0) {
        if (dist > range) return false;
    } else if (range == 0) {
        if (!Within_Reach(static_cast<const GameObject*>(object), 0) &&
            !Within_Reach(static_cast<const GameObject*>(object), 1)) {
            return false;
        }
    }

    const ClassKind kind = object->Kind_Of();
    // In the single-player game an object the player has not yet discovered is not picked as a
    // target, whoever is searching; aircraft are exempt.
    if (GameType == 0 && !object->Is_Owned_By_Player() && !object->Is_Discovered_By_Player() &&
        kind != ClassKind::Aircraft) {
        return false;
    }

    if (!(kinds & Kind_Bit(kind))) return false;
    if (object->CloakState == CLOAK_CLOAKED) return false;
    if (!(object->Type_Of().TypeFlags & ObjectType::IS_LEGAL_TARGET)) return false;
    if (kind == ClassKind::Infantry && Type_Number(object) == INFANTRY_UNTARGETABLE) return false;
    if (kind == ClassKind::Aircraft && Altitude_Of(object) == 0 && Kind_Of() == ClassKind::Structure &&
        Type_Number(this) == BUILDING_SAM) {
        return false;
    }

    if ((threat & THREAT_CIVILIANS) && object->Owner() != HOUSE_NEUTRAL) return false;
    if ((threat & THREAT_CIVIL_BUILDINGS) &&
        !(kind == ClassKind::Structure && Is_Civilian_Building(object))) {
        return false;
    }
    // Vehicles that move by water or hover are passed over unless the caller asks for them with
    // THREAT_BOATS.
    if (!(threat & THREAT_BOATS) && kind == ClassKind::Vehicle && static_cast<const DriveObject*>(object)->Class) {
        const int locomotion = static_cast<const DriveObject*>(object)->Class->MovementClass;
        if (locomotion == LOCOMOTION_WATER || locomotion == LOCOMOTION_HOVER) return false;
    }
    // Objects of a human house do not pick unarmed buildings by themselves.
    if (Is_Human_Owned() && kind == ClassKind::Structure && !object->Has_Weapon()) return false;
    // Narrows the search to harvesters and to buildings with storage.
    if (threat & THREAT_ECONOMY) {
        bool economy = false;
        if (kind == ClassKind::Vehicle) {
            const DriveObject* vehicle = static_cast<const DriveObject*>(object);
            economy = vehicle->Class && vehicle->Class->Has_Unit_Flag(UnitType::IS_HARVESTER);
        }
        if (kind == ClassKind::Structure) {
            const Building* building = static_cast<const Building*>(object);
            economy = building->Class && building->Class->Storage > 0;
        }
        if (!economy) return false;
    }

    const int32_t worth = object->Target_Worth();
    value = worth + object->KillCount;
    // Divides the worth by the distance as a share of the range. With range 2560, cells is 10; a
    // distance of 1280 becomes 128, and a worth of 600 scores 4. Below 256, and so also for 0 and
    // -1, the distance plays no part.
    const int cells = range / 256;
    if (cells != 0) {
        dist /= cells;
        if (dist != 0) value /= dist;
    }
    // Pick_Best_Threat takes only values above 0, so without this floor a distant target of small
    // worth would round away and be ignored.
    if (worth != 0 && value < 2) value = 2;
    return true;
}

bool TechnoObject::Evaluate_Cell(uint16_t threat, uint32_t kinds, CellIndex cell, int range, TechnoObject*& object,
                                 int& value) const
{
    object = nullptr;
    value = 0;
    // The mask refuses negative numbers and those from 4096 up before the map is asked.
    if ((cell & 0xF000) || !MapScreen.In_Map(cell)) return false;
    for (GameObject* occupant = MapScreen[cell].First_Occupant(); occupant; occupant = occupant->Next) {
        if (!occupant->Has_Techno_Layer() || Is_Friendly_To(occupant)) continue;
        TechnoObject* techno = static_cast<TechnoObject*>(occupant);
        // Only the first techno in the cell that is not a friend is judged. If it fails, the
        // occupants behind it are not looked at.
        if (!Evaluate_Object(threat, kinds, range, techno, value)) return false;
        object = techno;
        return true;
    }
    return false;
}

// Searches in one of two ways. Without a range or area flag it weighs all aircraft and the whole
// ground layer at any distance; with one it walks rings of cells outward from the muzzle's cell.
// Equal values keep the earlier find.
Target TechnoObject::Pick_Best_Threat(uint16_t threat)
{
    uint32_t kinds = 0;
    if (threat & THREAT_CIVILIANS) {
        kinds |= Kind_Bit(ClassKind::Infantry) | Kind_Bit(ClassKind::Vehicle) | Kind_Bit(ClassKind::Structure);
    }
    if (threat & THREAT_AIR) kinds |= Kind_Bit(ClassKind::Aircraft);
    if (threat & (THREAT_CIVIL_BUILDINGS | THREAT_BUILDINGS)) kinds |= Kind_Bit(ClassKind::Structure);
    if (threat & THREAT_INFANTRY) kinds |= Kind_Bit(ClassKind::Infantry);
    if (threat & THREAT_VEHICLES) kinds |= Kind_Bit(ClassKind::Vehicle);

    TechnoObject* best = nullptr;
    int best_value = 0;
    auto consider = [&](TechnoObject* object, int range) {
        int value = 0;
        if (Evaluate_Object(threat, kinds, range, object, value) && value > best_value) {
            best = object;
            best_value = value;
        }
    };

    if (!(threat & (THREAT_RANGE | THREAT_AREA))) {
        for (int32_t i = 0; i < Aircraft.Count(); ++i) consider(Aircraft[i], -1);
        const Layer& ground = MapScreen.Layers[LAYER_GROUND];
        for (int32_t i = 0; i < ground.Count(); ++i) {
            GameObject* object = ground[i];
            if (object && object->Has_Techno_Layer()) consider(static_cast<TechnoObject*>(object), -1);
        }
        return best ? best->Target_Number() : TARGET_NONE;
    }

    const int32_t range = Threat_Radius((threat & THREAT_RANGE) ? 0 : 1);
    int radius = range / 256;
    // Range 0 leaves the distance test to the weapons, so the ring count has to come from the
    // longer reach. A reach of 1024 gives 5, and the loop below then searches rings 1 to 4.
    if (range == 0) radius = (Reach(0) > Reach(1) ? Reach(0) : Reach(1)) / 256 + 1;
    const CellIndex centre = Coord_Cell(Muzzle_Coord(0));
    const int cx = Cell_X(centre);
    const int cy = Cell_Y(centre);

    if (threat & THREAT_AIR) {
        for (int32_t i = 0; i < Aircraft.Count(); ++i) consider(Aircraft[i], range);
    }
    // Landed aircraft are found in their cells along with the vehicles.
    if (threat & THREAT_VEHICLES) kinds |= Kind_Bit(ClassKind::Aircraft);

    auto visit = [&](int dx, int dy) {
        const int x = cx + dx;
        const int y = cy + dy;
        if (x < 0 || x >= MAP_CELL_W || y < 0 || y >= MAP_CELL_H) return;
        const CellIndex cell = XY_Cell(x, y);
        if (!MapScreen.In_Map(cell)) return;
        TechnoObject* object = nullptr;
        int value = 0;
        if (Evaluate_Cell(threat, kinds, cell, range, object, value) && value > best_value) {
            best = object;
            best_value = value;
        }
    };
    for (int ring = 1; ring < radius; ++ring) {
        for (int dx = -ring; dx <= ring; ++dx) {
            visit(dx, -ring);
            visit(dx, ring);
        }
        // The two rows above already took the corners, so the side columns leave them out and no
        // cell is visited twice.
        for (int dy = -(ring - 1); dy <= ring - 1; ++dy) {
            visit(-ring, dy);
            visit(ring, dy);
        }
        // Near finds are good enough.
        if (best && (ring == radius / 4 || ring == radius / 2)) break;
    }
    return best ? best->Target_Number() : TARGET_NONE;
}

// Keeps a target it already has, except that with THREAT_RANGE one beyond the primary weapon's
// reach is dropped and a new one sought. Returns whether a target is held at the end.
bool TechnoObject::Acquire_Nearby_Target(uint16_t threat)
{
    threat &= THREAT_RANGE | THREAT_AREA;
    if (FireTarget != TARGET_NONE && (threat & THREAT_RANGE) && !Within_Reach(FireTarget, 0)) {
        Order_Target(TARGET_NONE);
    }
    if (FireTarget == TARGET_NONE) Order_Target(Pick_Best_Threat(threat));
    return FireTarget != TARGET_NONE;
}

int32_t TechnoObject::Target_Worth() const
{
    const TechnoType& type = Techno_Type_Class();
    int32_t worth = Threat_Weight() + type.Points;
    // Passengers add their own worth, and that of anything they carry, so a loaded transport rates
    // higher than an empty one. In the single-player game this starts above build level 8.
    if (BuildLevel > 8 || GameType != 0) {
        for (GameObject* passenger = Cargo.First(); passenger; passenger = passenger->Next) {
            worth += passenger->Target_Worth();
        }
    }
    return worth;
}

bool TechnoObject::Put_On_Map(::Coord coord, Facing facing)
{
    if (!RadioObject::Put_On_Map(coord, facing)) return false;
    // Setting both facings keeps the object from turning right after it is placed.
    BodyFacing.Current = BodyFacing.Desired = facing;
    Go_Idle(true);
    Begin_Mission_Now();
    // An object may be placed outside the map proper, as when it is still to enter. It then cannot
    // fire until Cell_Arrival sets the flag.
    if (MapScreen.In_Map(Coord_Cell(coord))) {
        Flags |= IS_LOCATED;
    } else {
        Flags &= ~uint32_t(IS_LOCATED);
    }
    return true;
}

void TechnoObject::Push_Mission(MissionType mission, Target target, Target destination)
{
    // Saved before Order_Target below replaces it. There is room for one target only: a second
    // push before a resume overwrites the first.
    SuspendedTarget = FireTarget;
    RadioObject::Push_Mission(mission, target, destination);
    Order_Target(target);
}

bool TechnoObject::Resume_Mission()
{
    if (!RadioObject::Resume_Mission()) return false;
    // Goes through Order_Target, so a target that died in the meantime comes back as TARGET_NONE.
    Order_Target(SuspendedTarget);
    return true;
}

void TechnoObject::Cell_Arrival(bool)
{
    const CellIndex cell = Coord_Cell(Coord);
    if (!MapScreen.In_Map(cell)) return;
    const int number = Type_Number(this);
    if (!(Kind_Of() == ClassKind::Vehicle && (number == UNIT_GUNBOAT || number == UNIT_HOVERCRAFT))) {
        Flags |= IS_LOCATED;
    }
    // An object can also be discovered by its own movement, when it enters a cell the player can
    // see.
    if (!Is_Discovered_By_Player() && (MapScreen[cell].Flags & CELL_VISIBLE) && PlayerHouse) On_Reveal(PlayerHouse);
}

// One frame's upkeep: the door, the cloak, the reload count, the animation and the flash. Each
// step that may change the object's look asks for a redraw with MARK_CHANGE.
void TechnoObject::Frame_Update()
{
    RadioObject::Frame_Update();
    Door.Frame_Update();
    if (Flags & IS_CLOAKABLE) {
        switch (CloakState) {
        case CLOAK_UNCLOAKED:
            if (Is_Owned_By_Player()) Mark_Area(MARK_CHANGE);
            CloakStage.Step();
            // Only a badly hurt object draws for its chance to cloak.
            if (ReloadCount == 0 && CloakStage.Stage != 0 &&
                (Strength_Fraction() > 64 || Random_In_Range(0, 25) == 1)) {
                Begin_Cloak();
            }
            break;

        case CLOAK_CLOAKING: {
            CloakStage.Step();
            Mark_Area(MARK_CHANGE);
            const int grade = Visibility_Grade(false);
            if (grade == 2) {
                // Below a quarter of its strength the object has one chance in three, on each
                // frame spent at this grade, of failing and turning back to visible.
                if (Strength_Fraction() < 64 && Random_In_Range(1, 3) == 1) CloakState = CLOAK_UNCLOAKING;
            } else if (grade == 5) {
                CloakState = CLOAK_CLOAKED;
                // Stops the stage from advancing while the object is hidden.
                CloakStage.Countdown = CloakStage.Rate = 0;
                const bool vehicle = Kind_Of() == ClassKind::Vehicle;
                // A vehicle with a flag does not stay hidden: it is sent straight back into
                // cloaking and so keeps shimmering.
                if (vehicle && static_cast<const DriveObject*>(this)->Carries_Flag()) {
                    Flicker_Cloak();
                } else {
                    Forget_Everywhere(false);
                }
                if (vehicle && !Is_Human_Owned()) Step_Aside(0, true);
            }
            break;
        }

        case CLOAK_CLOAKED:
            if (Is_Owned_By_Player()) Mark_Area(MARK_CHANGE);
            break;

        case CLOAK_UNCLOAKING:
            CloakStage.Step();
            Mark_Area(MARK_CHANGE);
            if (Visibility_Grade(false) == 0) {
                // Stage 0 bars a new cloak, since the uncloaked case asks for a stage other than
                // 0. The object thus stays visible until the count of 15 has run out and the stage
                // moves on.
                CloakStage.Set(0, 15, 15);
                CloakState = CLOAK_UNCLOAKED;
            }
            break;
        }
    }
    if (ReloadCount != 0) --ReloadCount;
    const bool door_redraw = Door.Redraw_Wanted();
    if (Kind_Of() != ClassKind::Structure) {
        if (AnimStage.Step() || door_redraw) Mark_Area(MARK_CHANGE);
    }
    if (Flash.Step()) Mark_Area(MARK_CHANGE);
}

// ---------------------------------------------------------------- discovery and capture

bool TechnoObject::On_Reveal(::House* house)
{
    if (!house) return false;
    const bool player = house == PlayerHouse;
    // Discovery is held in two flags, one for the player and one shared by all other houses. Each
    // is handled once; later sightings return false here.
    if (player && Is_Discovered_By_Player()) return false;
    if (!player && (Flags & IS_DISCOVERED_BY_COMPUTER)) return false;
    if (!RadioObject::On_Reveal(house)) return false;

    // First sight by a computer house turns an ambush into a hunt.
    if (!house->Is_Human() && Mission == MISSION_AMBUSH) Order_Mission(MISSION_HUNT);
    if (player) {
        if (House != PlayerHouse) {
            Spring(Trigger, EVENT_DISCOVERED, this);
            if (House) House->Flags |= ::House::IS_DISCOVERED;
        } else {
            Reveal_Sight(false);
        }
    }
    // Set last, so whatever the trigger or the sight update above runs still finds the object
    // undiscovered.
    Flags |= player ? IS_DISCOVERED_BY_PLAYER : IS_DISCOVERED_BY_COMPUTER;
    return true;
}

void TechnoObject::Turn_Invisible()
{
    // Clears only the player's flag, so On_Reveal can discover the object afresh later.
    if (Is_Discovered_By_Player() && !Is_Human_Owned()) Flags &= ~uint32_t(IS_DISCOVERED_BY_PLAYER);
}

bool TechnoObject::Select()
{
    if (!Is_Discovered_By_Player() && !Is_Owned_By_Player() && !MapRevealed) return false;
    if (!RadioObject::Select()) return false;
    if (Is_Owned_By_Player() && Voice_On()) Voice_Select();
    return true;
}

void TechnoObject::Blink_As_Target(int count) { Flash.Set_Count(count); }

// Hands the object to another house; false for a null house or the present one. Log_Kill books the
// loss with the old owner but, given no source, credits nobody, so the new house's tally is raised
// here by hand. All of this reads the old House and must come before it is replaced.
bool TechnoObject::Switch_Owner(::House* house)
{
    if (!house || house == House) return false;
    Spring(Trigger, EVENT_PLAYER_ENTERED, this);
    Log_Kill(nullptr);
    const HouseTypeId old_id = Owner();
    if (old_id >= 0 && old_id < HOUSE_TYPE_COUNT) {
        if (Kind_Of() == ClassKind::Structure) {
            ++house->BuildingsKilled[old_id];
        } else if (Is_Unit_Kind(Kind_Of())) {
            ++house->UnitsKilled[old_id];
        }
    }
    // Goes to the old owner, so it has to stay above the assignment of House.
    if (House) House->WhoLastHurtMe = uint8_t(house->Class_Id());
    Forget_Everywhere(false);
    House = house;
    // This flag repeats what House says and has to be kept in step with it by hand.
    if (House == PlayerHouse) {
        Flags |= IS_OWNED_BY_PLAYER;
    } else {
        Flags &= ~uint32_t(IS_OWNED_BY_PLAYER);
    }
    return true;
}

// ---------------------------------------------------------------- cloaking

int TechnoObject::Visibility_Grade(bool for_drawing) const
{
    // Grades run from 0, fully visible, to 5, hidden. When drawing, the player's own objects never
    // go past 3, so their owner can still make them out; game rules ask with false and get the
    // true grade.
    const bool own_shadow = for_drawing && Is_Owned_By_Player();
    switch (CloakState) {
    case CLOAK_UNCLOAKED: return 0;
    case CLOAK_CLOAKED: return own_shadow ? 3 : 5;
    default: break;
    }
    // The stage counts up in both directions, so uncloaking reads the scale backwards: stage 0 is
    // then fully hidden.
    const int v = CloakState == CLOAK_CLOAKING ? int(CloakStage.Stage) : CLOAK_STAGES - int(CloakStage.Stage);
    if (v <= 0) return 0;
    // Puts the stage on a scale of 256, in quarters: half of the stages done gives 128, which is
    // grade 3.
    const unsigned fraction = unsigned(v) * 256u / CLOAK_STAGES;
    if (fraction < 64) return 1;
    if (fraction < 128) return 2;
    if (fraction < 192) return 3;
    if (own_shadow) return 3;
    return fraction < 255 ? 4 : 5;
}

// May also interrupt an uncloaking. The stage begins again at 0, so the object is fully visible
// for a moment before it fades.
void TechnoObject::Begin_Cloak()
{
    if (CloakState != CLOAK_UNCLOAKED && CloakState != CLOAK_UNCLOAKING) return;
    Sound_At(SOUND_CLOAK, Coord);
    Forget_Everywhere(false);
    CloakState = CLOAK_CLOAKING;
    CloakStage.Set(0, 1, 1);
}

// The stage begins again at 0, which on the reversed scale is fully hidden, even if the cloak had
// only just begun to form.
void TechnoObject::End_Cloak()
{
    if (CloakState != CLOAK_CLOAKING && CloakState != CLOAK_CLOAKED) return;
    Sound_At(SOUND_CLOAK, Coord);
    CloakState = CLOAK_UNCLOAKING;
    CloakStage.Set(0, 1, 1);
}

// Works only on a fully cloaked object. It replays the cloaking from stage 19 instead of the
// start, and Frame_Update then brings the object back to cloaked.
void TechnoObject::Flicker_Cloak()
{
    if (CloakState != CLOAK_CLOAKED) return;
    CloakState = CLOAK_CLOAKING;
    CloakStage.Set(19, 1, 1);
}

// Builds the look from up to three passes. Grade 0 draws the plain shape; 1 adds the 0x230 pass; 2
// also lays the shade over it; 3 drops the coloured shape; 4 keeps only the 0x230 pass; and 5
// draws nothing.
void TechnoObject::Draw_Cloaked(const void* shape, int frame, int x, int y, int window)
{
    const int grade = Visibility_Grade(true);
    if (grade <= 3) {
        if (grade == 3) {
            Draw_Techno_Shape(shape, frame, x, y, window, 0x330, nullptr, ShadeRemap);
        } else {
            Draw_Techno_Shape(shape, frame, x, y, window, 0x1130, Colour_Remap(), UnitsTranslucency);
            if (grade == 2) Draw_Techno_Shape(shape, frame, x, y, window, 0x330, Colour_Remap(), ShadeRemap);
        }
    }
    if (grade >= 1 && grade <= 4) Draw_Techno_Shape(shape, frame, x, y, window, 0x230, nullptr, nullptr);
}

// ---------------------------------------------------------------- radio

RadioMessage TechnoObject::Hear_Radio(RadioObject* from, RadioMessage message, int32_t& param)
{
    // A case that returns has dealt with the message; one that breaks leaves the answer to
    // RadioObject.
    switch (message) {
    case RADIO_STATIC:
        // A dock pings its contact to learn it is still there and listening;
        // unanswered, a repair bay would never start.
        if (from && from == Radio) {
            RadioObject::Hear_Radio(from, message, param);
            return RADIO_ROGER;
        }
        break;

    case RADIO_OVER_OUT:
        Send_Radio(RADIO_UNTETHER, from);
        RadioObject::Hear_Radio(from, message, param);
        return RADIO_ROGER;

    case RADIO_HOLD_STILL:
    case RADIO_UNLOAD:
    case RADIO_BACKUP_NOW:
        Send_Radio(RADIO_TETHER, from);
        RadioObject::Hear_Radio(from, message, param);
        return RADIO_ROGER;

    case RADIO_UNLOADED:
        Send_Radio(RADIO_UNTETHER, from);
        return Send_Radio(RADIO_OVER_OUT, from);

    case RADIO_TETHER:
        if (Is_Tethered()) break;
        // The two sides answer each other with the same message. Changing the flag before sending,
        // and breaking out above when it is already set, ends the exchange after one round;
        // sending first would let it run on without end.
        Flags |= IS_TETHERED;
        Send_Radio(RADIO_TETHER, from);
        return RADIO_ROGER;

    case RADIO_UNTETHER:
        if (!Is_Tethered()) break;
        // As with the tether, the flag has to be cleared before the echo goes out.
        Flags &= ~uint32_t(IS_TETHERED);
        Send_Radio(RADIO_UNTETHER, from);
        return RADIO_ROGER;

    // Each message buys one step of repair, and both price and step are at least 1. At full
    // strength, or when the house cannot pay, nothing is taken and the base class answers.
    case RADIO_REPAIR: {
        if (Strength_Fraction() >= FRACTION_FULL) break;
        const TechnoType& type = Techno_Type_Class();
        const int32_t cost = type.Repair_Price() > 1 ? type.Repair_Price() : 1;
        const int32_t step = type.Repair_Increment() > 1 ? type.Repair_Increment() : 1;
        if (!House || House->Total_Money() < cost) break;
        House->Pay_Money(cost);
        // Never past full strength.
        const int32_t mended = Strength + step;
        // The sum is formed in 32 bits and capped before it is narrowed, so it cannot overflow the
        // 16-bit strength.
        Strength = int16_t(mended > type.MaxStrength ? type.MaxStrength : mended);
        return RADIO_ROGER;
    }

    case RADIO_ATTACK_THIS:
        if (!Has_Weapon()) break;
        Order_Target(Target(param));
        Order_Mission(MISSION_ATTACK);
        return RADIO_ROGER;

    case RADIO_RELOAD:
        // Adds one round per message; at the maximum the refusal tells the sender there is nothing
        // more to load.
        if (Ammo == Techno_Type_Class().MaxAmmo) return RADIO_NEGATIVE;
        ++Ammo;
        return RADIO_ROGER;

    default: break;
    }
    return RadioObject::Hear_Radio(from, message, param);
}

bool TechnoObject::Mark_Area(MarkType mark)
{
    if (!RadioObject::Mark_Area(mark)) return false;
    // Objects joined by a tether are redrawn together, so the contact is told whenever this one's
    // marking succeeds.
    if (Is_Tethered() && Radio) Send_Radio(RADIO_REDRAW);
    return true;
}

// ---------------------------------------------------------------- the player's orders

ActionType TechnoObject::Action_For(const GameObject* object) const
{
    if (!object) return ACTION_NONE;
    const bool own = Is_Owned_By_Player();
    if (object == this && SelectedObjects.Used_Count() == 1 && own) return ACTION_SELF;

    const bool alt = Key_Down(platform::VK_MENU);
    const bool ctrl = Key_Down(platform::VK_CONTROL);
    const bool shift = Key_Down(platform::VK_SHIFT);

    // Ctrl with Alt has to be tested before Alt alone, or the guard order could not be reached.
    if (own && ctrl && alt && Player_May_Move() && Player_May_Fire()) return ACTION_GUARD_AREA;
    if (alt && own && Player_May_Move()) return ACTION_MOVE;
    if (shift && own && !(Flags & IS_DELIVERY)) return ACTION_TOGGLE_SELECT;

    // Bit 12 of SpecialFlags makes terrain a target as well.
    const bool legal = (object->Type_Of().TypeFlags & ObjectType::IS_LEGAL_TARGET) != 0 ||
                       ((SpecialFlags & (1u << 12)) && object->Kind_Of() == ClassKind::Terrain);
    // Ctrl forces the attack: it overrides both friendship and the legal-target rule.
    if (own && (ctrl || !Is_Friendly_To(object)) && (ctrl || legal)) {
        // An object the player cannot move attacks only what is already within reach; one that can
        // move may drive up to its target.
        if (Player_May_Move() || Within_Reach(object, 0)) return ACTION_ATTACK;
    }
    if (Has_Weapon() && own && object->Owner() != Owner()) return ACTION_NONE;

    // An object of the player's marked as a delivery cannot be picked by clicking.
    bool delivery = false;
    if (object->Has_Techno_Layer()) {
        const TechnoObject* techno = static_cast<const TechnoObject*>(object);
        delivery = techno->Is_Owned_By_Player() && (techno->Flags & IS_DELIVERY);
    }
    if (!delivery && object->Type_Of().Is_Selectable() && !object->Is_Selected()) return ACTION_SELECT;
    return ACTION_NONE;
}

ActionType TechnoObject::Action_For(CellIndex cell) const
{
    if (cell < 0 || cell >= MAP_CELL_TOTAL) return ACTION_NONE;
    const bool own = Is_Owned_By_Player();
    const bool alt = Key_Down(platform::VK_MENU);
    // Structures ignore Ctrl, so they cannot be made to fire at bare ground this way.
    const bool ctrl = Kind_Of() != ClassKind::Structure && Key_Down(platform::VK_CONTROL);
    const bool shift = Key_Down(platform::VK_SHIFT);

    if (own && ctrl && alt && Player_May_Move() && Player_May_Fire()) return ACTION_GUARD_AREA;

    const uint8_t overlay = MapScreen[cell].Overlay;
    const WeaponType* weapon = Techno_Type_Class().Primary();
    if (own && weapon) {
        const OverlayType* kind = overlay != OVERLAY_NONE ? OverlayType::Type_Record(overlay) : nullptr;
        const bool target = kind && (kind->TypeFlags & ObjectType::IS_LEGAL_TARGET);
        // The ground is a target when Ctrl is held or when its overlay is one by itself. Where
        // there is an overlay, the weapon's bullet must also be able to hurt it.
        if (ctrl || target) {
            const bool hurts = overlay == OVERLAY_NONE || Bullet_Hurts_Overlay(weapon->Bullet, overlay);
            if (hurts && (Player_May_Move() || Within_Reach(As_Target(cell), 0))) return ACTION_ATTACK;
        }
    }
    if (own && Player_May_Move()) {
        // Shift gives the move without asking whether the cell can be entered; otherwise only the
        // answers 0 and 1 count as open.
        if (shift) return ACTION_MOVE;
        return Cell_Entry_Check(cell, 255) <= 1 ? ACTION_MOVE : ACTION_NOMOVE;
    }
    return ACTION_NONE;
}

void TechnoObject::Player_Order_Mission(MissionType mission, Target target, Target destination)
{
    if (Voice_On()) {
        if (mission == MISSION_ATTACK) {
            Voice_Attack();
        } else {
            Voice_Move();
        }
    }
    // The order is only posted here; code after this call must not expect the mission to have
    // changed yet.
    Post_Mission_Event(Target_Number(), mission, target, destination);
}

// ---------------------------------------------------------------- damage and kills

DamageResult TechnoObject::Absorb_Damage(int32_t& damage, int distance, uint8_t warhead, TechnoObject* source)
{
    // The base class applies the hit first, and the rest depends on its verdict.
    const DamageResult result = RadioObject::Absorb_Damage(damage, distance, warhead, source);
    if (result == RESULT_DESTROYED) {
        Send_Radio(RADIO_OVER_OUT);
        Freeze_Motion();
    } else if (result != RESULT_NONE) {
        if (source && !Is_Friendly_To(source)) Flags |= IS_TICKED_OFF;
        // A hit that does not destroy makes a fully cloaked object shimmer; in the other cloak
        // states this does nothing.
        Flicker_Cloak();
    }
    return result;
}

// Cuts the object's ties before it goes: target, destination, radio contact, references elsewhere
// and selection.
void TechnoObject::Freeze_Motion()
{
    Order_Target(TARGET_NONE);
    Order_Destination(TARGET_NONE);
    Send_Radio(RADIO_OVER_OUT);
    Forget_Everywhere(true);
    Unselect();
}

// The source may be null, as when Switch_Owner calls. Then only the destroyed trigger springs, and
// no house or object is credited with the kill.
void TechnoObject::Log_Kill(TechnoObject* source)
{
    if (source) {
        Spring(Trigger, EVENT_ATTACKED, this);
        Spring(Trigger, EVENT_DISCOVERED, this);
    }
    Spring(Trigger, EVENT_DESTROYED, this);

    if (source) {
        // Soldiers count their own kills.
        if (source->Kind_Of() != ClassKind::Infantry) ++source->KillCount;
        if (House) House->WhoLastHurtMe = uint8_t(source->Owner());
    }

    const ClassKind kind = Kind_Of();
    const bool building = kind == ClassKind::Structure;
    if (House) {
        if (building) {
            if (static_cast<const Building*>(this)->BFlags & Building::CAPTURED) ++House->BuildingsLost;
        } else if (Is_Unit_Kind(kind)) {
            ++House->UnitsLost;
        }
    }
    const HouseTypeId owner = Owner();
    // The owner indexes the killer's tallies, so HOUSE_NONE and other numbers out of range must be
    // turned away here.
    if (source && source->House && owner >= 0 && owner < HOUSE_TYPE_COUNT) {
        ::House* killer = source->House;
        if (building) {
            ++killer->BuildingsKilled[owner];
        } else if (Is_Unit_Kind(kind)) {
            ++killer->UnitsKilled[owner];
        }
        // Game type 4 also counts kills by exact type; a house may have no counter for a class,
        // hence the null test below.
        if (GameType == 4) {
            int counter = -1;
            switch (kind) {
            case ClassKind::Aircraft: counter = ::House::KILLED_AIRCRAFT; break;
            case ClassKind::Infantry: counter = ::House::KILLED_INFANTRY; break;
            case ClassKind::Vehicle: counter = ::House::KILLED_UNITS; break;
            case ClassKind::Structure: counter = ::House::KILLED_BUILDINGS; break;
            default: break;
            }
            const int number = Type_Number(this);
            if (counter >= 0 && number >= 0 && killer->Counters[counter]) killer->Counters[counter]->Increment(number);
        }
    }
    if (MapScreen.RadarFlags & RADAR_NAMES) MapScreen.Show_Player_Names(true);
}

void TechnoObject::Forget(Target target, bool everywhere)
{
    // The suspended mission must be cleared first. Resume_Mission below would otherwise restore
    // the very target that is being forgotten.
    if (SuspendedMission != MISSION_NONE && SuspendedTarget == target) {
        SuspendedMission = MISSION_NONE;
        SuspendedTarget = TARGET_NONE;
    }
    if (FireTarget == target) {
        FireTarget = TARGET_NONE;
        Resume_Mission();
    }
    if (everywhere && Radio && Radio->Target_Number() == target) Send_Radio(RADIO_OVER_OUT);
}

void TechnoObject::Kill_Cargo(TechnoObject* source)
{
    // Each passenger is taken off the list before it is logged and deleted, so the cargo list
    // never holds a dead object.
    while (GameObject* passenger = Cargo.Detach_Object()) {
        passenger->Log_Kill(source);
        delete passenger;
    }
}

// Lets an unarmed object of a computer house summon soldiers and vehicles of its own house against
// an attacker on the ground. Up to six of the best rated are kept, sorted, and sent until their
// combined threat outweighs twice the attacker's.
void TechnoObject::Call_For_Help(TechnoObject* attacker)
{
    if (!attacker || !House) return;
    if (Is_Friendly_To(attacker) || Is_Human_Owned() || Has_Weapon()) return;
    const ClassKind kind = attacker->Kind_Of();
    if (kind != ClassKind::Infantry && kind != ClassKind::Vehicle) return;
    if (kind == ClassKind::Vehicle) {
        const int number = Type_Number(attacker);
        if (number == UNIT_GUNBOAT || number == UNIT_HOVERCRAFT) return;
    }
    FootObject* mover = static_cast<FootObject*>(attacker);
    // The timer sits on the attacker, so several victims of the same one do not each raise their
    // own rescue.
    if (!mover->HelpTimer.Expired()) return;

    int32_t need = 2 * attacker->Threat_Weight();
    Team::Suspend_Teams(20);

    struct Candidate {
        TechnoObject* Object;
        int32_t Rating;
    };
    Candidate held[RESCUERS_MAX];
    int count = 0;
    const Target attacker_target = attacker->Target_Number();
    auto rate = [&](TechnoObject* object) {
        if (need <= 0 || !object || object->Owner() != Owner()) return;
        if (object->Mission == MISSION_SLEEP || object->Mission == MISSION_STICKY) return;
        const int32_t rating = static_cast<FootObject*>(object)->Rescue_Rating(attacker_target);
        // A negative rating lowers the need by its size. Once the need is 0 or less, no further
        // object is rated and nobody is sent.
        if (rating < 0) {
            need += rating;
        } else if (rating > 0) {
            if (count < RESCUERS_MAX) {
                held[count++] = {object, rating};
            } else {
                int lowest = 0;
                for (int i = 1; i < count; ++i) {
                    if (held[i].Rating < held[lowest].Rating) lowest = i;
                }
                // With all six places taken, a newcomer replaces the lowest rated, and only if it
                // rates higher.
                if (rating > held[lowest].Rating) held[lowest] = {object, rating};
            }
        }
    };
    for (int32_t i = 0; i < Infantry.Count(); ++i) rate(Infantry[i]);
    for (int32_t i = 0; i < Units.Count(); ++i) rate(Units[i]);
    if (need <= 0) return;

    // Best first; equal ratings keep their order.
    for (int i = 1; i < count; ++i) {
        const Candidate moving = held[i];
        int j = i;
        for (; j > 0 && held[j - 1].Rating < moving.Rating; --j) held[j] = held[j - 1];
        held[j] = moving;
    }
    int32_t sum = 0;
    // Goes on until the sum passes the need: with a need of 60 and rescuers of weight 32, the sum
    // runs 32, 64, and two are sent.
    for (int i = 0; i < count && sum <= need; ++i) {
        held[i].Object->Order_Mission(MISSION_RESCUE);
        held[i].Object->Order_Target(attacker_target);
        sum += held[i].Object->Threat_Weight();
    }
    // The delay starts only when enough were sent; a rescue that fell short may be called again at
    // once.
    if (sum > need) mover->HelpTimer.Set(HELP_DELAY);
}

// ---------------------------------------------------------------- value, survivors, docks

int32_t TechnoObject::Refund_Value() const
{
    // A fullness of 256 gives 256 * 700 + 128 = 179328, which is 700 after the first shift and 350
    // after the second. The 128 rounds the first shift to the nearest.
    uint32_t cargo = uint32_t(Cargo_Fullness()) * 700u + 128u;
    if (cargo > 0xFFFFFF) cargo = 0xFFFFFF;
    int32_t value = Techno_Type_Class().Price() + int32_t((cargo >> 8) >> 1);
    if (Is_Human_Owned()) value /= 2;
    return value;
}

int TechnoObject::Survivor_Type() const
{
    if (Owner() == HOUSE_NEUTRAL) return Random_In_Range(7, 15);
    if (Has_Weapon()) return 0;
    // An unarmed object yields 0 six times in seven; otherwise 7 or 13 with even odds. The neutral
    // house was dealt with above.
    if (Random_In_Range(0, 6) == 1) return Random_In_Range(0, 1) == 0 ? 7 : 13;
    return 0;
}

bool TechnoObject::Repairable() const
{
    // Movers are refused whatever their type's flag says; only other kinds can be repairable in
    // this sense.
    if (Is_Unit_Kind(Kind_Of())) return false;
    const TechnoType& type = Techno_Type_Class();
    return type.Has_Flag(TechnoType::REPAIRABLE) && Strength < type.MaxStrength;
}

CellIndex TechnoObject::Find_Way_Out(const GameObject*) const { return Coord_Cell(Dock_Point()); }

bool TechnoObject::Loading_Facing(GameObject*, CellIndex& cell) const
{
    // The base has no loading side; the cell is still set, so a caller that ignores the answer
    // reads 0 and not an unset value.
    cell = 0;
    return false;
}

Building* TechnoObject::Find_Dock(int building_type, bool any_friendly)
{
    // The mask covers only the object's own house, so without a building of this type of its own
    // it gets no dock, even when any_friendly would accept an ally's.
    if (!House || !(House->Masks[::House::KIND_BUILDING].Present & ::House::Type_Bit(building_type))) return nullptr;
    Building* best = nullptr;
    int best_distance = 0;
    for (int32_t i = 0; i < Buildings.Count(); ++i) {
        Building* building = Buildings[i];
        if (Type_Number(building) != building_type || building->In_Limbo()) continue;
        const bool owner_ok =
            building->House == House || (any_friendly && building->House && building->House->Friendly_To(Owner()));
        if (!owner_ok) continue;
        // The building is asked by radio and counts only if it agrees, so a dock that turns the
        // object down is skipped.
        if (Send_Radio(RADIO_CAN_LOAD, building) != RADIO_ROGER) continue;
        const int distance = ::Distance(building->Aim_Coord(), Body_Centre());
        // The primary building is taken however far it is.
        if (!best || distance < best_distance || (building->Flags & IS_LEADER)) {
            best = building;
            best_distance = distance;
        }
    }
    return best;
}

// Searches rings outward from the object's own cell, which counts as ring 0 and may be the answer.
// The nearest ring with a clear cell wins; within a ring it is the last one visited, since found
// is overwritten.
CellIndex TechnoObject::Nearby_Clear_Cell() const
{
    const CellIndex origin = Coord_Cell(Coord);
    const int ox = Cell_X(origin);
    const int oy = Cell_Y(origin);
    // Columns and rows are stepped apart, so a ring never wraps to the far
    // side of a row.
    int found = -1;
    auto visit = [&](int dx, int dy) {
        const int x = ox + dx;
        const int y = oy + dy;
        if (x < 0 || x >= MAP_CELL_W || y < 0 || y >= MAP_CELL_H) return;
        const CellIndex cell = XY_Cell(x, y);
        if (MapScreen.In_Map(cell) && MapScreen[cell].Is_Clear_To_Build()) found = cell;
    };
    for (int r = 0; r < 32; ++r) {
        for (int c = -r; c <= r; ++c) {
            visit(c, -r);
            visit(c, r);
        }
        for (int c = -(r - 1); c <= r - 1; ++c) {
            visit(-r, c);
            visit(r, c);
        }
        if (found >= 0) return CellIndex(found);
    }
    // No clear cell within 31 rings; callers have to read 0 as none.
    return 0;
}

// ---------------------------------------------------------------- drawing

const uint8_t* TechnoObject::Colour_Remap() const
{
    return House ? House->Choose_Remap_Table(Flash.Is_Flashing(), Kind_Of() != ClassKind::Structure) : nullptr;
}

void TechnoObject::Draw_At(int x, int y, int window)
{
    // Cleared ahead of the early return below, since an unselected object is being drawn as well
    // and the door's request is met.
    Door.Clear_Redraw();
    if (!Is_Selected() && !(SpecialFlags & (1u << 17))) return;

    if (!LogicPage || !LogicPage->Owner || uint32_t(window) >= uint32_t(TEXT_WINDOW_COUNT)) return;
    // The bars are placed within the window the object is drawn in.
    const TextWindow& area = WindowList[window];
    // Window X and width are counted in units of eight pixels, Y and height in single pixels.
    ViewPort port(LogicPage->Owner, LogicPage->XPos + area.X * 8, LogicPage->YPos + area.Y, area.Width * 8, area.Height);
    if (Kind_Of() == ClassKind::Infantry) y -= 6;
    if (Kind_Of() == ClassKind::Structure && Type_Number(this) == BUILDING_PYLE) y -= 5;

    int width = 0;
    int height = 0;
    Type_Of().Pixel_Size(width, height);
    const int left = x - width / 2;
    const int top = y - height / 2;
    const bool friendly = House && PlayerHouse && House->Friendly_To(PlayerHouse->Class_Id());

    // Others than friends show their bar only when SpecialFlags has bit 0.
    const bool bar = Strength > 0 && (friendly || (SpecialFlags & 0x01));
    if (bar && width > 2) {
        port.Remap_Rect(left + 1, top + 1, width - 2, 2, ShadeRemap);
        port.Draw_Rect(int16_t(left), int16_t(top), int16_t(left + width - 1), int16_t(top + 3), 12);
        const int fraction = Strength_Fraction();
        // Scales the strength to the inner width and rounds: fraction 128 with a width of 26 gives
        // (128 * 24 + 128) / 256 = 12. The limits below keep at least one pixel for anything alive
        // and hold the fill inside its frame.
        int length = (fraction * (width - 2) + 128) / 256;
        if (length < 1) length = 1;
        if (length > width - 2) length = width - 2;
        // The colour changes at about half and about a quarter of full strength.
        const uint8_t colour = fraction >= 127 ? 4 : fraction >= 63 ? 5 : 8;
        port.Lock();
        port.Fill_Rect(int16_t(left + 1), int16_t(top + 1), int16_t(left + length), int16_t(top + 2), colour);
        port.Unlock();
    }

    if (Is_Selected()) {
        // The brackets move down by the height of the bar so that the two do not overlap.
        const int shift = bar ? 4 : 0;
        const int right = left + width - 1;
        const int upper = top + shift;
        const int lower = top + height - 1 + shift;
        const int across = width / 5;
        const int down = height / 5;
        port.Lock();
        for (int corner = 0; corner < 4; ++corner) {
            // Bit 0 of the corner number picks the right side and bit 1 the lower edge; the signs
            // turn both arms inward.
            const int cx = (corner & 1) ? right : left;
            const int cy = (corner & 2) ? lower : upper;
            const int sx = (corner & 1) ? -1 : 1;
            const int sy = (corner & 2) ? -1 : 1;
            if (across > 0) port.Draw_Line(cx, cy, cx + sx * (across - 1), cy, 15);
            if (down > 0) port.Draw_Line(cx, cy, cx, cy + sy * (down - 1), 15);
        }
        port.Unlock();
    }

    // What an object carries is shown only for the player's friends.
    if (friendly) Draw_Cargo_Pips(x - width / 2 + 5, y + height / 2 - 3, window);
}

void TechnoObject::Draw_Cargo_Pips(int x, int y, int window)
{
    if (!PipShapes) return;
    const int slots = Type_Of().Pip_Capacity();
    // Carriers show one pip per passenger by walking the cargo list alongside the slots: frame 0
    // is an empty slot, 1 a plain passenger, and certain soldiers have frames of their own. Other
    // types show a plain count.
    if (Techno_Type_Class().Has_Flag(TechnoType::CARRIES_PASSENGERS)) {
        const GameObject* passenger = Cargo.First();
        for (int i = 0; i < slots; ++i) {
            int frame = 0;
            if (passenger) {
                frame = 1;
                if (passenger->Kind_Of() == ClassKind::Infantry) {
                    const TechnoObject* soldier = static_cast<const TechnoObject*>(passenger);
                    const int number = Type_Number(soldier);
                    const InfantryType* type = static_cast<const InfantryObject*>(soldier)->Class;
                    if (type && type->Has_Infantry_Flag(InfantryType::IS_CIVILIAN)) {
                        frame = 6;
                    } else if (number == 5) {
                        frame = 5;
                    } else if (number == 6) {
                        frame = 7;
                    }
                }
                passenger = passenger->Next;
            }
            Draw_Techno_Shape(PipShapes, frame, x + i * 3, y, window, 0, nullptr, nullptr);
        }
    } else {
        const int pips = Cargo_Pips();
        for (int i = 0; i < slots; ++i) Draw_Techno_Shape(PipShapes, i < pips ? 1 : 0, x + i * 3, y, window, 0, nullptr, nullptr);
    }
    if (Flags & IS_LEADER) Draw_Techno_Shape(PipShapes, 2, x - 2, y - 3, window, 0, nullptr, nullptr);
}

// ---------------------------------------------------------------- saved games

void TechnoObject::Swizzle_Pointers()
{
    // Owner reads through House, so the id has to be taken before the pointer is overwritten;
    // after this line Owner must not be called until Unswizzle_Pointers has run.
    House = reinterpret_cast<::House*>(uintptr_t(uint8_t(Owner())));
    if (Cargo.CargoHead) {
        // Only the head of the cargo list is coded here; the links between passengers are not
        // touched.
        Cargo.CargoHead = reinterpret_cast<GameObject*>(uintptr_t(Cargo.CargoHead->Target_Number()));
    }
    RadioObject::Swizzle_Pointers();
}

void TechnoObject::Unswizzle_Pointers()
{
    // The byte goes back through int8_t, so a negative id, saved as a large unsigned number, is
    // negative again when the house is looked up.
    House = ::House::Find_By_Type(int8_t(uint8_t(reinterpret_cast<uintptr_t>(House))));
    if (Cargo.CargoHead) Cargo.CargoHead = Target_To_Object(Target(reinterpret_cast<uintptr_t>(Cargo.CargoHead)));
    RadioObject::Unswizzle_Pointers();
}
