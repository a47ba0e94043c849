// MissionObject: every object's standing order, carried out by one handler
// per mission whenever the mission timer runs out, with a queued next
// mission and a slot for a suspended one. Also the frame countdowns.
#pragma once

#include <cstdint>

#include "code/world/object.h"

// Runs out when Delay - (Frame - Start) is 0 or less.
struct FrameCountdown {
    int32_t Start;
    int32_t Delay;

    void Set(int32_t delay);
    // Frames left, never below 0; the difference is taken wide, as saved
    // games may bring back any pair of values.
    int32_t Remaining() const;
    bool Expired() const { return Remaining() == 0; }
};

class MissionObject : public GameObject {
public:
    MissionObject();
    explicit MissionObject(NoInitClass x) : GameObject(x) {}
    ~MissionObject() override {}

    void Frame_Update() override;
    MissionType Current_Mission() const override;

    virtual void Order_Mission(MissionType mission);
    virtual bool Begin_Mission_Now();
    virtual int Sleep_Mission_Step() { return 450; }
    virtual int Ambush_Mission_Step() { return 450; }
    virtual int Attack_Mission_Step() { return 450; }
    virtual int Capture_Mission_Step() { return 450; }
    virtual int Guard_Mission_Step() { return 450; }
    virtual int Area_Guard_Mission_Step() { return 450; }
    virtual int Harvest_Mission_Step() { return 450; }
    virtual int Hunt_Mission_Step() { return 450; }
    virtual int Timed_Hunt_Mission_Step() { return 450; }
    virtual int Move_Mission_Step() { return 450; }
    virtual int Retreat_Mission_Step() { return 450; }
    virtual int Return_Mission_Step() { return 450; }
    virtual int Stop_Mission_Step() { return 450; }
    virtual int Unload_Mission_Step() { return 450; }
    virtual int Enter_Mission_Step() { return 450; }
    virtual int Construction_Mission_Step() { return 450; }
    virtual int Selling_Mission_Step() { return 450; }
    virtual int Repair_Mission_Step() { return 450; }
    virtual int Missile_Mission_Step() { return 450; }
    virtual void Change_Mission(MissionType mission);
    virtual void Push_Mission(MissionType mission, Target target, Target destination);
    virtual bool Resume_Mission();

    // The handler the dispatcher runs for a mission.
    int Run_Mission_Step(MissionType mission);

    MissionType Mission;
    MissionType SuspendedMission;
    MissionType MissionQueue;
    uint8_t Status;
    FrameCountdown Timer;
};

// The first name equal to the text without regard to case; -1 for none.
MissionType Mission_By_Name(const char* name);
// "None" for anything but 0 to 21.
const char* Mission_Title(int mission);
