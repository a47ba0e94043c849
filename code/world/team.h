// Team: a live AI group formed from a team type. It recruits its house's
// idle movers of the wanted types, waits until it is at strength, then runs
// its type's mission script as a group. Teams live in the Teams heap.
#pragma once

#include "code/world/saveimage.h"

#include <cstdint>

#include "code/world/abstract.h"
#include "code/world/target.h"
#include "code/world/teamtype.h"
#include "library/heap.h"
#include "code/world/mission.h"

class House;
class FootObject;
class TechnoObject;
class InfantryObject;

class Team : public AbstractObject {
public:
    enum : uint16_t {
        IS_FORCED_ACTIVE = 1u << 0,
        HAS_SET_OUT = 1u << 1,
        IS_FULL_STRENGTH = 1u << 2,
        IS_UNDER_STRENGTH = 1u << 3,
        IS_CHANGED = 1u << 4,
        IS_LAGGING = 1u << 5,
        STRENGTH_CHANGED = 1u << 6,
        IS_RUNNING = 1u << 7,
        IS_NEXT_MISSION = 1u << 8,
        IS_SUSPENDED = 1u << 9,
    };

    Team(TeamType* type, ::House* house);
    Team() : Team(nullptr, nullptr) {}
    explicit Team(NoInitClass x) : AbstractObject(x) {}

    // Saved games: the pointers coded in place, and the record of
    // 69 bytes, written while they hold their codes. Bad ids refuse it.
    void Swizzle_Pointers();
    void Unswizzle_Pointers();
    SAVED_IMAGE(69)
    ~Team() override;

    static void* operator new(size_t) noexcept;
    static void operator delete(void* pointer);
    static void* operator new(size_t, void* place) noexcept { return place; }
    static void operator delete(void*, void*) {}

    static void Init();
    // Every live team's turn, each once, even when one deletes itself.
    static void All_Frame_Update();

    HouseTypeId Owner() const override;
    Target As_Target() const;
    Target Target_Number() const { return As_Target(); }
    // Drops the mission and team targets that name the target.
    void Forget(Target target);
    void Detach(Target target) { Forget(target); }

    // The team AI. False when the team deleted itself.
    bool AI();
    bool Add_Member(FootObject* object, int class_index = -1);
    bool Drop_Member(FootObject* object, int class_index = -1);
    int Recruit(int class_index);
    void Calc_Center();
    void Took_Damage(FootObject* member, TechnoObject* attacker);
    bool Is_A_Member(const FootObject* object) const;
    static void Suspend_Teams(int32_t priority);
    void Assign_Mission_Target(Target target);
    // The mission target a script entry names; none for a bad argument.
    static Target Mission_Argument_Target(const TeamMissionEntry& entry);

private:
    int Class_Of(const FootObject* object) const;
    void Coordinate_Conscript(FootObject* member);
    void Coordinate_Attack();
    bool Coordinate_Regroup();
    void Coordinate_Move();
    bool Lagging_Units();
    void Coordinate_Unload();
    // The cell of the team's target, -1 for none.
    int Target_Cell() const;
    void Retreat();

public:

    bool Is(uint16_t flag) const { return (Flags & flag) != 0; }
    void Set(uint16_t flag, bool on) { Flags = on ? uint16_t(Flags | flag) : uint16_t(Flags & ~flag); }

    TeamType* Class;
    ::House* House;
    uint16_t Flags;
    CellIndex Center;
    CellIndex LeadCell;
    Target MissionTarget;
    Target TeamTarget;
    int32_t MemberCount;
    int32_t TotalStrength;
    FrameCountdown SuspendTimer;
    int32_t MissionIndex;
    FrameCountdown MissionTimer;
    FootObject* Member;
    uint8_t ClassCount[TEAM_CLASS_MAX];
};

extern ObjectHeap<Team> Teams;
