// Unit: every ground vehicle and creature on the map. Its per-frame logic,
// the cells it may enter, damage and death, the frames it draws, the
// [UNITS] section and the missions of the harvester, the transport, the
// construction vehicle, the landing craft and the gunboat.
#pragma once

#include "code/world/saveimage.h"

#include "code/world/voice.h"

#include "code/world/targeting.h"
#include "code/world/unittype.h"
#include "library/heap.h"

class Unit : public TargetingObject {
public:
    static constexpr uint8_t FLAG_NONE = 255;
    static constexpr int HARVEST_RINGS = 31;

    // Loading a saved game, and the tests' stand-ins.
    Unit() {}
    Unit(int type, HouseTypeId house);
    explicit Unit(NoInitClass x) : TargetingObject(x) {}

    // The saved record, 172 bytes; its pointers hold their codes
    // (Swizzle_Pointers). An id out of its table refuses the image.
    SAVED_IMAGE(172)
    ~Unit() override;

    // Null when the heap is full.
    static void* operator new(size_t) noexcept;
    static void operator delete(void* pointer);
    static void Init();
    // The [UNITS] section of a scenario's text.
    static void Read_INI(const char* text);

    ClassKind Kind_Of() const override { return ClassKind::Vehicle; }
    Target Target_Number() const override;
    ::Coord Aim_Coord() const override { return Coord; }
    uint8_t Cell_Entry_Check(CellIndex cell, Facing facing) const override;
    void Frame_Update() override;
    bool Player_May_Move() const override;
    ::Coord Depth_Key() const override;
    bool Lift_Off_Map() override;
    bool Put_On_Map(::Coord coord, Facing facing = 0) override;
    void Draw_At(int x, int y, int window) override;
    DamageResult Absorb_Damage(int32_t& damage, int distance, uint8_t warhead, TechnoObject* source) override;
    void Step_Aside(::Coord source, bool forced) override;
    int Survivor_Type() const override;
    int Cargo_Pips() const override;
    void Voice_Select() override;
    void Voice_Move() override;
    void Voice_Attack() override;
    FireStatus Fire_Readiness(Target target, int which) const override;
    void Go_Idle(bool initial) override;
    void Cell_Arrival(bool at_centre) override;
    ActionType Action_For(const GameObject* object) const override;
    ActionType Action_For(CellIndex cell) const override;
    void Order_With_Click(ActionType action, GameObject* object) override;
    using TargetingObject::Order_With_Click;
    void Reveal_Sight(bool incremental) override;
    bool Begin_Drive(::Coord coord) override;
    bool End_Drive() override;
    const CellIndex* Overlap_Cells() const override;
    bool Mark_Area(MarkType mark) override;
    void Freeze_Motion() override;
    const uint8_t* Colour_Remap() const override;
    bool Loading_Facing(GameObject* passenger, CellIndex& cell) const override;
    RadioMessage Hear_Radio(RadioObject* from, RadioMessage message, int32_t& param) override;
    int Attack_Mission_Step() override;
    int Guard_Mission_Step() override;
    int Harvest_Mission_Step() override;
    int Hunt_Mission_Step() override;
    int Move_Mission_Step() override;
    int Unload_Mission_Step() override;

    bool Flag_Attach(HouseTypeId house);
    bool Flag_Remove();
    void Open_Door();
    void Close_Door();
    bool Harvest_Cell_Test(CellIndex& cell, int dx, int dy) const;
    bool Search_For_Davezozo();
    bool Harvest_Step();
    bool Find_Deploy_Spot();
    bool Try_Deploy();
    void Head_For_Beach();
    bool Land_Cargo();
    void Leave_Map();

    // The facing and cell Loading_Facing chose; facing 128 and cell 0 when
    // no neighbour wins.
    Facing Best_Loading_Facing(const GameObject* passenger, CellIndex& cell) const;
    // The frames Draw_At draws: the body (or hull) and the turret (-1 none).
    int Body_Frame() const;
    int Turret_Frame() const;
    bool Is_Type(int id) const { return Class && Class->TypeId == id; }
    bool Carries_Flag() const override { return FlagOwner != FLAG_NONE; }

    uint8_t FlagOwner = FLAG_NONE;

private:
    // Stops and deletes the vehicle; during its own frame, once that returns.
    void Remove_Self();
    // Deletes the vehicle, or during its own frame lifts it off and leaves
    // the deletion to that frame's end.
    void Delete_Self();

    // Set while the vehicle lifts its marks: see Mark_Area.
    bool Lifting = false;
};

extern ObjectHeap<Unit> Units;

// The recoil shift of a 32-step frame and the rocket launchers' mount shift.
void Recoil_Shift(int frame, int& dx, int& dy);
void Mount_Shift(int frame, int& dx, int& dy);

