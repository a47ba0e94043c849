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

// The scenario's last sabotaged building type id, and whether the temple
// fell to the missile.
extern int SabotagedType;
extern bool TempleNuked;
// Set while a building of theater art draws.
extern bool TheaterImage;

extern ObjectHeap<Building> Buildings;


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
