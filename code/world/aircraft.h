// AircraftObject: helicopters, the jet and the planes. They fly straight
// along the body facing between the ground (altitude 0) and cruising height
// (24), land on cells, pads and airstrips, carry passengers and fight from
// the air; the missions choose where to fly, land, fire and leave, and the
// searches for landing cells, firing positions and the way home are here.
// Its type is in aircrafttype.h.
#pragma once

#include "code/world/saveimage.h"

#include "code/world/voice.h"

#include <cstdint>

#include "code/world/aircrafttype.h"
#include "code/world/flight.h"
#include "code/world/foot.h"
#include "library/heap.h"

constexpr int FLIGHT_LEVEL = 24;

class AircraftObject : public FootObject {
public:
    // FlightFlags.
    enum : uint8_t { IS_LANDING = 0x01, IS_TAKING_OFF = 0x02 };

    // Saved games: the base parts; the rest comes from the image.
    AircraftObject();
    AircraftObject(int type, HouseTypeId house);
    explicit AircraftObject(NoInitClass x) : FootObject(x) {}
    void Swizzle_Pointers() override;
    void Unswizzle_Pointers() override;

    // The saved record, 178 bytes; its pointers hold their codes
    // (Swizzle_Pointers). An id out of its table refuses the image.
    SAVED_IMAGE(178)
    ~AircraftObject() override;

    static void* operator new(size_t) noexcept;
    static void operator delete(void* pointer);
    static void Init_Heap();

    ClassKind Kind_Of() const override { return ClassKind::Aircraft; }
    Target Target_Number() const override;
    const ObjectType& Type_Of() const override { return *Class; }
    ::Coord Aim_Coord() const override;
    uint8_t Cell_Entry_Check(CellIndex cell, Facing facing) const override;
    void Frame_Update() override;
    ActionType Action_For(const GameObject* object) const override;
    ActionType Action_For(CellIndex cell) const override;
    int Layer_Of() const override;
    ::Coord Depth_Key() const override;
    ::Coord Muzzle_Coord(int which) const override;
    bool Put_On_Map(::Coord coord, Facing facing = 0) override;
    bool Let_Out(GameObject* passenger) override;
    const CellIndex* Overlap_Cells() const override;
    void Draw_At(int x, int y, int window) override;
    bool Mark_Area(MarkType mark) override;
    void Order_With_Click(ActionType action, GameObject* object) override;
    void Order_With_Click(ActionType action, CellIndex cell) override { FootObject::Order_With_Click(action, cell); }
    DamageResult Absorb_Damage(int32_t& damage, int distance, uint8_t warhead, TechnoObject* source) override;
    void Step_Aside(::Coord coord, bool forced) override;
    RadioMessage Hear_Radio(RadioObject* from, RadioMessage message, int32_t& param) override;
    int Attack_Mission_Step() override;
    int Guard_Mission_Step() override;
    int Area_Guard_Mission_Step() override;
    int Hunt_Mission_Step() override;
    int Move_Mission_Step() override;
    int Retreat_Mission_Step() override;
    int Unload_Mission_Step() override;
    int Enter_Mission_Step() override;
    int32_t Threat_Radius(int control) const override;
    int Reload_Delay(bool full) const override;
    bool Loading_Facing(GameObject* passenger, CellIndex& cell) const override;
    int Cargo_Pips() const override;
    Facing Fire_Facing() const override { return NoseFacing.Current; }
    void Voice_Select() override;
    void Voice_Move() override;
    void Voice_Attack() override;
    void Player_Order_Mission(MissionType mission, Target target, Target destination) override;
    Bullet* Shoot_At(Target target, int which) override;
    void Go_Idle(bool initial) override;
    void Set_Drive_Speed(int speed) override;

    const AircraftType& Class_Of() const { return static_cast<const AircraftType&>(Type_Of()); }
    bool Is_Landing() const { return (FlightFlags & IS_LANDING) != 0; }
    bool Is_Taking_Off() const { return (FlightFlags & IS_TAKING_OFF) != 0; }
    bool Take_Off_Step();
    bool Landing_Step();
    // The distance left to the destination; 0 when there.
    int Fly_To_Destination(bool adjust_speed);
    Facing Landing_Facing() const;
    bool Can_Land_At(Target target) const;

    // The searches of the missions.
    Target New_Landing_Zone(Target target) const;
    Target Good_Fire_Location(Target target) const;
    bool Cell_Unclaimed(CellIndex cell, bool count_itself) const;
    // A cell it may land on that no aircraft stands in or flies to.
    bool Free_Landing_Cell(Target target) const;
    Target Nearest_Own_Building() const;

    FlightState Flight;
    const AircraftType* Class = nullptr;
    FacingPair NoseFacing;
    uint8_t FlightFlags = 0;
    uint8_t BobCount = 0;
    int32_t Altitude = 0;
    FrameCountdown SightTimer;
    uint8_t AttackPasses = 0;

private:
    void Fire_At(Target target);
    // Points body and nose at the fire target; the weapon's readiness.
    FireStatus Face_Fire_Target();
    // Flies on; from far out the nose points ahead at the destination,
    // nearer at the fire target or the landing facing. The distance left.
    int Approach_Destination(int far);
    // Set down at the cell's centre; back into the hold when it cannot be.
    bool Drop_Passenger(GameObject* passenger, CellIndex cell);
    void Leave_Pad();
    void Point_Nose_At(::Coord coord);
    void Point_Body_At(::Coord coord);
    void Unload_One();
    void Speak(const int* sounds, int count);
};

extern ObjectHeap<AircraftObject> Aircraft;

