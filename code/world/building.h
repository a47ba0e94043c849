// Building: a placed structure. It never moves, occupies its type's cells,
// feeds power and storage to its house, is built up, sold, repaired,
// captured and destroyed, lets produced objects out, docks harvesters,
// aircraft and vehicles under repair, fires, and runs a small animation
// state machine. Its type is in buildingtype.h.
#pragma once

#include "code/world/buildingtype.h"
#include "code/world/mission.h"
#include "code/world/techno.h"
#include "library/heap.h"

class Factory;
class InfantryObject;

class Building : public TechnoObject {
public:
    // The building's own flag byte.
    enum : uint8_t {
        ANIM_DONE = 0x01,
        REPAIRING = 0x02,
        REPAIR_BLINK = 0x04,
        CHARGE_PLANTED = 0x08,
        NO_SURVIVORS = 0x10,
        CHARGING = 0x20,
        CHARGED = 0x40,
        CAPTURED = 0x80,
    };
    static constexpr int32_t IMAGE_SIZE = 134;

    Building(int type, HouseTypeId house);
    // For loading: the base parts only.
    Building();
    explicit Building(NoInitClass x) : TechnoObject(x) {}
    ~Building() override;

    static void* operator new(size_t) noexcept;
    static void operator delete(void* pointer);
    static void* operator new(size_t, void* place) noexcept { return place; }
    static void operator delete(void*, void*) {}

    static void Init_Heap();
    // The [STRUCTURES] section; bad lines are skipped.
    static void Read_INI(const char* text);
    static bool Adjacent_To_Own(const ::House* house, const BuildingType& type, CellIndex cell);

    // Object operations.
    ::Coord Body_Centre() const override;
    ::Coord Aim_Coord() const override { return Body_Centre(); }
    uint8_t Cell_Entry_Check(CellIndex cell, Facing facing) const override;
    void Frame_Update() override;
    ClassKind Kind_Of() const override { return ClassKind::Structure; }
    ActionType Action_For(const GameObject* object) const override;
    ActionType Action_For(CellIndex cell) const override;
    const ObjectType& Type_Of() const override { return *Class; }
    bool Sellable() const override;
    bool Player_May_Move() const override { return Class ? false : TechnoObject::Player_May_Move(); }
    ::Coord Dock_Point() const override;
    ::Coord Depth_Key() const override;
    ::Coord Muzzle_Coord(int which) const override;
    bool Lift_Off_Map() override;
    bool Put_On_Map(::Coord coord, Facing facing = 0) override;
    void Forget(Target target, bool all) override;
    void Forget_Everywhere(bool all) override;
    bool Let_Out(GameObject* object) override { return Let_Out_Result(object) == 2; }
    void Draw_At(int x, int y, int window) override;
    void Reveal_Sight(bool incremental) override;
    bool Mark_Area(MarkType mark) override;
    void Order_With_Click(ActionType action, GameObject* object) override;
    void Order_With_Click(ActionType action, CellIndex cell) override;
    DamageResult Absorb_Damage(int32_t& damage, int distance, uint8_t warhead, TechnoObject* source) override;
    Target Target_Number() const override;
    void Burn_Out() override {}
    RadioMessage Hear_Radio(RadioObject* from, RadioMessage message, int32_t& param) override;
    bool On_Reveal(::House* house) override;
    void Repair(int control) override;
    void Sell_Off(int control) override;
    void Swizzle_Pointers() override;
    void Unswizzle_Pointers() override;
    int Attack_Mission_Step() override;
    int Guard_Mission_Step() override;
    int Harvest_Mission_Step() override;
    int Unload_Mission_Step() override;
    int Construction_Mission_Step() override;
    int Selling_Mission_Step() override;
    int Repair_Mission_Step() override;
    int Missile_Mission_Step() override;
    int32_t Refund_Value() const override;
    CellIndex Find_Way_Out(const GameObject* object) const override;
    int Survivor_Type() const override;
    int Cargo_Pips() const override;
    Facing Fire_Facing() const override;
    void Announce_Loss(TechnoObject* source) override;
    FireStatus Fire_Readiness(Target target, int which) const override;
    Target Pick_Best_Threat(uint16_t threat) override;
    void Order_Target(Target target) override;
    Bullet* Shoot_At(Target target, int which) override;
    bool Switch_Owner(::House* house) override;
    const uint8_t* Colour_Remap() const override;
    void Go_Idle(bool newly_placed) override;

    virtual void First_Placement(bool captured);
    virtual void Refresh_Buildables();
    virtual bool Switch_Primary();

    void Begin_Mode(int state);
    int32_t Power_Output() const;
    // 0 failed, 1 try again later, 2 done.
    int Let_Out_Result(GameObject* object);
    bool Clear_Footprint(const TechnoType& type, CellIndex cell);
    int Type_Id() const { return Class ? Class->TypeId : -1; }
    bool Is(int type) const { return Type_Id() == type; }
    bool Has_Flag(uint8_t flag) const { return (BFlags & flag) != 0; }
    // The frame to draw, and whether it comes from the build-up shape.
    int Draw_Frame(bool& build_up) const;

    // The saved record in its fixed size: the pointers hold their codes,
    // which Unswizzle_Pointers turns back. Bad ids refuse the image.
    void Save_Image(uint8_t* bytes) const;
    bool Load_Image(const uint8_t* bytes);
    template <class File>
    int Save(File& file) const;
    template <class File>
    int Load(File& file);

    const BuildingType* Class;
    ::Factory* Factory;
    HouseTypeId ActLike;
    uint8_t BFlags;
    FrameCountdown DeathTimer;
    int8_t BState;
    int8_t QueuedBState;
    uint8_t WhoLastHurtMe;
    Target WhomToRepay;
    int32_t LastStrength;
    FrameCountdown PlacementDelay;

private:
    // Set by a mission that ends the building; Frame_Update deletes it.
    bool Doomed = false;

    bool Transmit_Link(TechnoObject* object);
    void Apply_Mode(int state, bool scale_all);
    const BuildingAnim& Anim_Of(int state) const;
    void Repair_Step();
    void Factory_Upkeep();
    void Computer_Upkeep();
    void Beam_Charge();
    void Destruction_Debris();
    void Release_Survivors();
    void Place_Survivor(int type, ::Coord at, bool technician_rule);
    void Lay_Bib(bool down, HouseTypeId house);
};

// What buildings ask of modules that have not landed yet or that run
// outside the simulation: making vehicles, infantry and aircraft, walls as
// overlays, bibs, smudges and fires, the harvester's unloading, the paths
// out of factories, the cargo plane's delivery, the computer's base list
// and its production choice, the display's beam, power bar and sidebar, the
// PRIMARY event and the screen shake. Left null, each does nothing or
// answers as noted; tests point them at recorders.
struct BuildingServices {
    // A new object of the kind (vehicle, infantry or aircraft) and type id
    // for the house, in limbo; null: none made (heap full).
    TechnoObject* (*Make_Object)(ClassKind kind, int type, HouseTypeId house);
    // The price of a vehicle or aircraft type; null: 0.
    int32_t (*Object_Price)(ClassKind kind, int type);
    // A wall's overlay for the house at the coordinate; false when it fails.
    bool (*Place_Wall)(int overlay, HouseTypeId house, Coord coord);
    // Lays or lifts a bib smudge at the cell.
    void (*Lay_Bib)(int smudge, CellIndex cell, HouseTypeId house, bool down);
    // Craters and scorches.
    void (*Make_Smudge)(int smudge, Coord coord);
    // A fire or explosion; the owner, when set, carries it.
    void (*Make_Anim)(int anim, Coord coord, GameObject* owner, int start, int loops);
    // One bail off the harvester's load; 0 when it is empty.
    int32_t (*Unload_Bail)(TechnoObject* harvester);
    // Sends a mover along a fixed track to the coordinate.
    void (*Drive_Track)(TechnoObject* mover, int track, Coord destination, int speed);
    // The cargo plane brings the object to the airstrip.
    bool (*Air_Delivery)(TechnoObject* object, int carrier, Target destination);
    // The computer's planned place for a structure type; 0: none.
    Coord (*Base_Coord)(House* house, int type);
    // The computer's next choice for a production kind; null: none.
    const TechnoType* (*Next_Build)(House* house, ClassKind kind);
    // Cancels the house's production of a kind.
    void (*Cancel_Build)(House* house, ClassKind kind);
    // Draws the beam on the visible page; false when clipped out of view.
    bool (*Draw_Beam)(Coord from, Coord to);
    void (*Redraw_Power_Bar)();
    void (*Recompute_Sidebar)();
    void (*Sidebar_Add)(ClassKind kind, int type);
    // False when the outgoing list is full.
    bool (*Post_Primary)(Target building);
    void (*Shake_Display)(int amount);
    void (*Mark_Screen_Dirty)(bool complete);
    // An aircraft's landing facing, and whether its type is fixed-wing.
    Facing (*Landing_Facing)(const TechnoObject* aircraft);
    bool (*Is_Fixed_Wing)(const TechnoObject* aircraft);
    // Gives an infantry survivor the technician's panic flag.
    void (*Set_Technician)(TechnoObject* infantry);
    // Whether the infantry type has the techno flag that earns it.
    bool (*Infantry_Type_Flag)(int type);
    // The named trigger; null when none or "None".
    ::Trigger* (*Find_Trigger)(const char* name);
    void (*Attach_Trigger)(::Trigger* trigger);
    // The house's production choice for a building's factory kind allowed.
    bool (*Can_Build)(House* house, ClassKind kind, int type, HouseTypeId act_like);
    // Scatters what stands at the cell.
    void (*Scatter_Cell)(CellIndex cell, bool forced);
    // The death-announcement option.
    bool (*Death_Announce)();
    // The shared repair icon of the interface.
    const void* Repair_Icon;
};
extern BuildingServices BuildingCalls;

// The scenario's last sabotaged building type id, and whether the temple
// fell to the missile.
extern int SabotagedType;
extern bool TempleNuked;
// Set while a building of theater art draws.
extern bool TheaterImage;

extern ObjectHeap<Building> Buildings;

// Points the building services at the vehicles, infantry, aircraft and the
// computer's base plan, and the type-number question at the objects' tables
// when nothing else answers it.
void Hook_Building_Partners();

#include "code/world/saveimage.h"

template <class File>
int Building::Save(File& file) const
{
    return Save_Record(*this, file);
}

template <class File>
int Building::Load(File& file)
{
    return Load_Record(*this, file);
}
