// InfantryObject: a soldier or civilian standing on one of a cell's five
// spots: fear and lying down, damage and death, its animation sequences,
// walking from spot to spot and the [INFANTRY] scenario lines.
#pragma once

#include "code/world/saveimage.h"

#include "code/world/voice.h"

#include <cstdint>

#include "code/world/foot.h"
#include "code/world/infantrytype.h"
#include "library/heap.h"

class InfantryObject;
extern ObjectHeap<InfantryObject> Infantry;

class InfantryObject : public FootObject {
public:
    // InfantryFlags; bits 4..7 are left as they were.
    enum : uint8_t {
        INF_TECHNICIAN = 0x01,
        INF_CHEER = 0x02,
        INF_PRONE = 0x04,
        INF_BOXING = 0x08,
    };
    static constexpr int8_t DO_NONE = -1;

    InfantryObject();
    InfantryObject(int type, HouseTypeId house);
    explicit InfantryObject(NoInitClass x) : FootObject(x) {}
    void Swizzle_Pointers() override;
    void Unswizzle_Pointers() override;

    // The saved record, 167 bytes; its pointers hold their codes
    // (Swizzle_Pointers). An id out of its table refuses the image.
    SAVED_IMAGE(167)
    ~InfantryObject() override;

    static void* operator new(size_t) noexcept;
    static void operator delete(void* pointer);

    // Empties the heap and lets the type table make infantry.
    static void Init_Heap();

    ClassKind Kind_Of() const override { return ClassKind::Infantry; }
    Target Target_Number() const override;
    bool Is_Soldier() const override { return true; }
    const ObjectType& Type_Of() const override;
    int32_t Display_Name_Id() const override;
    ::Coord Muzzle_Coord(int which) const override;
    uint8_t Cell_Entry_Check(CellIndex cell, Facing facing) const override;
    void Frame_Update() override;
    bool Put_On_Map(::Coord coord, Facing facing = 0) override;
    bool Lift_Off_Map() override;
    void Forget(Target target, bool all) override;
    void Draw_At(int x, int y, int window) override;
    DamageResult Absorb_Damage(int32_t& damage, int distance, uint8_t warhead, TechnoObject* source) override;
    void Step_Aside(::Coord coord, bool forced) override;
    RadioMessage Hear_Radio(RadioObject* from, RadioMessage message, int32_t& param) override;
    void Order_Mission(MissionType mission) override;
    void Voice_Select() override;
    void Voice_Move() override;
    void Voice_Attack() override;
    void Idle_Fidget() override;
    void Cell_Arrival(bool at_centre) override;
    void Go_Idle(bool) override;
    bool Begin_Drive(::Coord coord) override;
    bool End_Drive() override;

    ActionType Action_For(const GameObject* object) const override;
    using FootObject::Action_For;
    void Order_With_Click(ActionType action, GameObject* object) override;
    using FootObject::Order_With_Click;
    const CellIndex* Overlap_Cells() const override;
    void Reveal_Sight(bool incremental) override;
    FireStatus Fire_Readiness(Target target, int which) const override;
    Bullet* Shoot_At(Target target, int which) override;
    Target Pick_Best_Threat(uint16_t threat) override;
    int Attack_Mission_Step() override;
    void Order_Target(Target target) override;
    void Order_Destination(Target target) override;

    virtual int Count_Kill();
    virtual bool Start_Action(int action, bool force);

    // Spot bookkeeping of a cell.
    void Occupy_Spot(CellIndex cell, int spot);
    void Vacate_Spot(CellIndex cell, int spot);

    // Leptons a walking step covers this frame.
    int Walk_Distance() const;
    // The drawing direction (0..7) of the body and the frame drawn now.
    int Draw_Direction() const;
    int32_t Shape_Frame() const;

    // One [INFANTRY] value: house, type, strength, cell, spot, mission,
    // facing, trigger. A line with a field missing or out of range is
    // skipped; the answer is the soldier placed, or null.
    static InfantryObject* Read_Line(const char* value);
    // Every line of [INFANTRY]; a placed soldier takes the line's trigger.
    static void Read_INI(const char* text);

    bool Is_Prone() const { return (InfantryFlags & INF_PRONE) != 0; }
    bool Is_Dying() const;
    bool Frightened() const { return Class && Class->Has_Infantry_Flag(InfantryType::IS_FRAIDYCAT); }

    const InfantryType* Class;
    int8_t Doing;
    FrameCountdown StokeTimer;
    uint8_t InfantryFlags;
    uint8_t Fear;

private:
    void Fear_Step();
    void Walk_Step();
    void Stand_Step();
    void Fire_Step();
    void Play_Voice(const int* sounds, int count);
};

