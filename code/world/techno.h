// The techno layer: TechnoType, the type of everything a house owns, builds
// and arms, with the weapon table every such type refers to; and
// TechnoObject, the objects of those types: ownership, weapons, firing and
// target selection, discovery, capture, cloaking, the radio conversation,
// the player's orders, kill accounting, docking and the health bar.
#pragma once

#include <cstdint>

#include "code/world/cargo.h"
#include "code/world/door.h"
#include "code/world/facing.h"
#include "code/world/flasher.h"
#include "code/world/radio.h"
#include "code/world/stage.h"
#include "code/world/type.h"

class House;
class Building;
class Bullet;
class ViewPort;

struct WeaponType {
    int8_t Bullet;   // BulletType id, -1 none
    uint8_t Damage;  // carried by each projectile
    uint8_t Rate;    // reload frames (the object waits rate + 3)
    int32_t Range;   // leptons
    uint8_t Sound;   // 255 none
    uint8_t Anim;    // muzzle flash AnimType id, 255 none
};
constexpr int WEAPON_COUNT = 25;
constexpr int8_t WEAPON_NONE = -1;
extern const WeaponType Weapons[WEAPON_COUNT];
// Null for -1 or an index outside the table.
inline const WeaponType* Weapon_Of(int weapon)
{
    if (weapon < 0 || weapon >= WEAPON_COUNT) return nullptr;
    return &Weapons[weapon];
}

class TechnoType : public ObjectType {
public:
    // TechnoTypeFlags.
    enum : uint32_t {
        SELECTS_AS_LEADER = 0x001,
        TYPE_FLAG_1 = 0x002,  // infantry, aircraft and building types tell
        SHOWS_TRUE_NAME = 0x004,
        TYPE_FLAG_3 = 0x008,  // building types tell
        HAS_TURRET = 0x010,
        FIRES_TWICE = 0x020,
        REPAIRABLE = 0x040,
        BUILDABLE = 0x080,
        CREW_ESCAPES = 0x100,
        CARRIES_PASSENGERS = 0x200,
    };
    static constexpr uint8_t LEVEL_NEVER = 99;
    static constexpr uint16_t OWNED_BY_ALL = 1023;

    // The ObjectType part alone: no weapons, never built, owned by all.
    TechnoType(bool needs_logic, bool flammable, bool crushable, bool stationary, bool selectable, bool legal_target,
               bool insignificant, bool immune, int32_t name_text, const char* ini_name, uint8_t armor,
               uint16_t max_strength);
    TechnoType(bool needs_logic, bool flammable, bool crushable, bool stationary, bool selectable, bool legal_target,
               bool insignificant, bool immune, int32_t name_text, const char* ini_name, uint8_t armor,
               uint16_t max_strength, uint32_t flags, int32_t sight_range, int32_t cost, uint8_t build_level,
               uint8_t multi_build_level, uint32_t prerequisites, int32_t points, uint8_t max_speed, int32_t max_ammo,
               uint16_t owner_mask, int8_t primary, int8_t secondary);

    uint16_t Owner_Mask() const override { return OwnerMask; }
    int32_t Price() const override { return Cost; }
    int32_t Build_Time(HouseTypeId house) const override;
    const void* Icon_Shapes() const override { return IconShapes; }
    virtual int32_t Base_Price() const { return Cost; }
    virtual int Passenger_Capacity() const { return (Flags & CARRIES_PASSENGERS) ? 5 : 0; }
    virtual int32_t Repair_Price() const { return 0; }
    virtual int32_t Repair_Increment() const { return 0; }

    bool Has_Flag(uint32_t flag) const { return (Flags & flag) != 0; }
    const WeaponType* Primary() const { return Weapon_Of(PrimaryWeapon); }
    const WeaponType* Secondary() const { return Weapon_Of(SecondaryWeapon); }
    // Damage x (range >> 4) / rate of the primary weapon; 0 without one.
    static int32_t Threat_Of(int8_t weapon);

    uint32_t Flags;
    int32_t SightRange;
    int32_t Cost;
    uint8_t BuildLevel;
    uint8_t MultiBuildLevel;
    uint32_t Prerequisites;
    int32_t ThreatValue;
    int32_t Points;
    uint8_t MaxSpeed;
    int32_t MaxAmmo;
    uint16_t OwnerMask;
    const void* IconShapes;
    int8_t PrimaryWeapon;
    int8_t SecondaryWeapon;
};

// The answer of Fire_Readiness.
enum FireStatus : uint8_t {
    FIRE_OK = 0,
    FIRE_AMMO = 1,
    FIRE_FACING = 2,
    FIRE_REARM = 3,
    FIRE_ROTATING = 4,
    FIRE_ILLEGAL = 5,
    FIRE_CANT = 6,
    FIRE_MOVING = 7,
    FIRE_RANGE = 8,
    FIRE_CLOAKED = 9,
    FIRE_BUSY = 10,
};

// What Pick_Best_Threat looks for.
enum ThreatType : uint16_t {
    THREAT_NORMAL = 0x0000,
    THREAT_RANGE = 0x0001,
    THREAT_AREA = 0x0002,
    THREAT_AIR = 0x0004,
    THREAT_INFANTRY = 0x0008,
    THREAT_VEHICLES = 0x0010,
    THREAT_BUILDINGS = 0x0020,
    THREAT_ECONOMY = 0x0040,
    THREAT_BOATS = 0x0080,
    THREAT_CIVILIANS = 0x0100,
    THREAT_CIVIL_BUILDINGS = 0x0200,
};

enum CloakType : uint8_t { CLOAK_UNCLOAKED = 0, CLOAK_CLOAKING = 1, CLOAK_CLOAKED = 2, CLOAK_UNCLOAKING = 3 };

class TechnoObject : public RadioObject {
public:
    // Flags.
    enum : uint32_t {
        IS_TICKED_OFF = 0x001,
        IS_CLOAKABLE = 0x002,
        IS_LEADER = 0x004,  // the primary factory
        IS_DELIVERY = 0x008,
        IS_LOCATED = 0x010,  // has been inside the map area
        IS_IN_RECOIL = 0x020,
        IS_TETHERED = 0x040,
        IS_OWNED_BY_PLAYER = 0x080,
        IS_DISCOVERED_BY_PLAYER = 0x100,
        IS_DISCOVERED_BY_COMPUTER = 0x200,
        IS_SECOND_SHOT = 0x800,  // the next shot is a full reload
    };
    // The cloak's stages from visible to gone.
    static constexpr int CLOAK_STAGES = 38;

    // The owner is the house of that type id.
    explicit TechnoObject(HouseTypeId house = HOUSE_NONE);
    explicit TechnoObject(NoInitClass x) : RadioObject(x) {}
    ~TechnoObject() override {}

    // Operations of this layer.
    virtual int32_t Refund_Value() const;
    // The cell an object leaving this one goes to; 0 for none.
    virtual CellIndex Find_Way_Out(const GameObject* object) const;
    virtual Building* Find_Dock(int building_type, bool any_friendly);
    virtual int32_t Threat_Radius(int control) const;
    virtual int Survivor_Type() const;
    virtual bool Has_Weapon() const;
    virtual int32_t Threat_Weight() const;
    virtual int Reload_Delay(bool full) const;
    virtual int32_t Cargo_Fullness() const { return 0; }
    virtual bool Loading_Facing(GameObject* passenger, CellIndex& cell) const;
    virtual int Cargo_Pips() const { return 0; }
    virtual Facing Fire_Facing() const { return BodyFacing.Current; }
    virtual void Voice_Select() {}
    virtual void Voice_Move() {}
    virtual void Voice_Attack() {}
    virtual void Player_Order_Mission(MissionType mission, Target target, Target destination);
    virtual bool Acquire_Nearby_Target(uint16_t threat);
    virtual void Freeze_Motion();
    virtual bool Within_Reach(Target target, int which) const;
    virtual bool Within_Reach(const GameObject* object, int which) const;
    // Foot objects and buildings announce their own losses.
    virtual void Announce_Loss(TechnoObject*) {}
    virtual FireStatus Fire_Readiness(Target target, int which) const;
    virtual Target Pick_Best_Threat(uint16_t threat);
    virtual void Order_Target(Target target);
    virtual Bullet* Shoot_At(Target target, int which);
    virtual bool Switch_Owner(::House* house);
    virtual const uint8_t* Colour_Remap() const;
    virtual void Draw_Cargo_Pips(int x, int y, int window);
    virtual void End_Cloak();
    virtual void Begin_Cloak();
    virtual void Idle_Fidget() {}
    virtual void Order_Destination(Target) {}
    virtual void Cell_Arrival(bool at_centre);
    virtual void Go_Idle(bool) {}

    // Overrides of the layers below.
    HouseTypeId Owner() const override;
    void Frame_Update() override;
    ActionType Action_For(const GameObject* object) const override;
    ActionType Action_For(CellIndex cell) const override;
    bool Has_Techno_Layer() const override { return true; }
    uint8_t Owner_Mask() const override;
    bool Repairable() const override;
    bool Player_May_Fire() const override;
    bool Player_May_Move() const override;
    bool Put_On_Map(::Coord coord, Facing facing = 0) override;
    void Forget(Target target, bool everywhere) override;
    void Log_Kill(TechnoObject* source) override;
    void Flicker_Cloak() override;
    bool Let_Out(GameObject*) override { return false; }
    void Draw_At(int x, int y, int window) override;
    void Turn_Invisible() override;
    bool Mark_Area(MarkType mark) override;
    void Blink_As_Target(int count) override;
    bool Select() override;
    bool Within_Reach(::Coord coord, int which) const override;
    int32_t Reach(int which) const override;
    DamageResult Absorb_Damage(int32_t& damage, int distance, uint8_t warhead, TechnoObject* source) override;
    void Step_Aside(::Coord, bool) override {}
    int32_t Target_Worth() const override;
    RadioMessage Hear_Radio(RadioObject* from, RadioMessage message, int32_t& param) override;
    bool On_Reveal(::House* house) override;
    void Push_Mission(MissionType mission, Target target, Target destination) override;
    bool Resume_Mission() override;
    void Swizzle_Pointers() override;
    void Unswizzle_Pointers() override;

    // 0 visible to 5 invisible; drawing sees the player's own cloaked
    // objects as a shadow.
    int Visibility_Grade(bool for_drawing) const;
    // Draws a shape as the cloak lets it be seen.
    void Draw_Cloaked(const void* shape, int frame, int x, int y, int window);
    void Kill_Cargo(TechnoObject* source);
    void Call_For_Help(TechnoObject* attacker);
    // A cell near this object on which something may be built; 0 for none.
    CellIndex Nearby_Clear_Cell() const;
    // The value of an object as a target, for the target search.
    bool Evaluate_Object(uint16_t threat, uint32_t kinds, int range, TechnoObject* object, int& value) const;
    bool Evaluate_Cell(uint16_t threat, uint32_t kinds, CellIndex cell, int range, TechnoObject*& object,
                       int& value) const;

    const TechnoType& Techno_Type_Class() const { return static_cast<const TechnoType&>(Type_Of()); }
    // The weapon fired by which (0 primary), or null.
    const WeaponType* Weapon(int which) const;
    bool Is_Owned_By_Player() const;
    bool Is_Discovered_By_Player() const { return (Flags & IS_DISCOVERED_BY_PLAYER) != 0; }
    bool Is_Tethered() const { return (Flags & IS_TETHERED) != 0; }
    bool Is_Human_Owned() const;
    bool Is_Friendly_To(const GameObject* object) const;

    FlashCounter Flash;
    StageTimer AnimStage;
    CargoHold Cargo;
    DoorState Door;
    uint16_t KillCount;
    uint32_t Flags;
    ::House* House;
    uint8_t CloakState;
    StageTimer CloakStage;
    Target FireTarget;
    Target SuspendedTarget;
    FacingPair BodyFacing;
    uint8_t ReloadCount;
    int32_t Ammo;
    int32_t PricePaid;
};

// Shape drawing for the techno layers.
void Draw_Techno_Shape(const void* shape, int frame, int x, int y, int window, uint32_t flags, const uint8_t* remap,
                       const uint8_t* table);
