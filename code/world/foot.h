// FootObject: the techno objects that move (vehicles, infantry, aircraft):
// a destination, a short plan of moves, the next step, a speed fraction,
// team membership and the mission steps movers share.
#pragma once

#include <cstdint>

#include "code/world/mission.h"
#include "code/world/path.h"
#include "code/world/techno.h"

class Team;

constexpr int FOOT_PATH_MAX = 9;
constexpr int PATH_DELAY = 15;
constexpr int PATH_TRIES = 10;

class FootObject : public TechnoObject {
public:
    // FootFlags.
    enum : uint8_t {
        FOOT_TEAM = 0x01,
        FOOT_PLAYER_MOVE = 0x02,
        FOOT_CURVE_MIDDLE = 0x04,
        FOOT_DEPLOYING = 0x08,
        FOOT_FIRING = 0x10,
        FOOT_TURRET_ROTATING = 0x20,
        FOOT_MOVING = 0x40,
        FOOT_LANDED = 0x80,
    };

    explicit FootObject(HouseTypeId house = HOUSE_NONE);
    explicit FootObject(NoInitClass x) : TechnoObject(x) {}
    ~FootObject() override;

    // Operations of this layer.
    virtual ::Coord Steer_To() const { return StepCoord ? StepCoord : Aim_Coord(); }
    virtual bool Begin_Drive(::Coord coord);
    virtual bool End_Drive();
    virtual int32_t Unload_Bail() { return 0; }
    virtual void Close_In_On_Target();
    virtual void Fixup_Path(PathRecord&) {}
    virtual void Set_Drive_Speed(int speed) { Speed = uint8_t(speed); }

    // Overrides of the layers below.
    uint8_t Cell_Entry_Check(CellIndex cell, Facing facing) const override;
    bool Sellable() const override;
    void Sell_Off(int control) override;
    ::Coord Depth_Key() const override;
    bool Lift_Off_Map() override;
    bool Put_On_Map(::Coord coord, Facing facing = 0) override;
    void Forget(Target target, bool all) override;
    void Forget_Everywhere(bool all) override;
    bool Mark_Area(MarkType mark) override;
    void Order_With_Click(ActionType action, GameObject* object) override;
    void Order_With_Click(ActionType action, CellIndex cell) override;
    DamageResult Absorb_Damage(int32_t& damage, int distance, uint8_t warhead, TechnoObject* source) override;
    RadioMessage Hear_Radio(RadioObject* from, RadioMessage message, int32_t& param) override;
    void Swizzle_Pointers() override;
    void Unswizzle_Pointers() override;
    void Order_Mission(MissionType mission) override;
    int Attack_Mission_Step() override;
    int Capture_Mission_Step() override;
    int Guard_Mission_Step() override;
    int Area_Guard_Mission_Step() override;
    int Hunt_Mission_Step() override;
    int Timed_Hunt_Mission_Step() override;
    int Move_Mission_Step() override;
    int Enter_Mission_Step() override;
    void Push_Mission(MissionType mission, Target target, Target destination) override;
    bool Resume_Mission() override;
    void Freeze_Motion() override;
    Target Pick_Best_Threat(uint16_t threat) override;
    void Order_Destination(Target target) override { Destination = target; }
    void Cell_Arrival(bool at_centre) override;

    bool Plan_Path();
    int32_t Rescue_Rating(Target attacker) const;

    void Clear_Path() { Path[0] = MOVE_END; }
    bool Has_Path() const { return Path[0] != MOVE_END; }
    bool Is_Moving() const { return (FootFlags & FOOT_MOVING) != 0; }
    // Moves the plan up by count, refilling with the terminator.
    void Shift_Path(int count);

    // The keys 1 to 9 give teams 0 to 8; 255 is none.
    uint8_t TeamNumber = 255;
    uint8_t FootFlags;
    uint8_t Speed;
    Target HomeTarget;
    Target Destination;
    Target SuspendedDestination;
    ::Team* Team;
    FootObject* NextMember;
    uint8_t Path[FOOT_PATH_MAX];
    FrameCountdown PathDelay;
    int32_t PathTries;
    FrameCountdown HelpTimer;
    ::Coord StepCoord;
};

// While set, forgetting a target keeps the home targets that name it (a
// vehicle is lifted into a cargo hold).
extern bool KeepHomeTargets;

