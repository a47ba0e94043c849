// Team: an AI team formed from a team type; filled in by its own module.
#pragma once

#include "code/world/abstract.h"
#include "code/world/target.h"
#include "library/heap.h"

class TeamType;
class House;

class Team : public AbstractObject {
public:
    Team() : Class(nullptr), House(nullptr), MissionTarget(TARGET_NONE), TeamTarget(TARGET_NONE) {}
    explicit Team(NoInitClass x) : AbstractObject(x) {}

    HouseTypeId Owner() const override;
    Target As_Target() const;
    // Drops the mission and team targets that name the target.
    void Forget(Target target);

    const TeamType* Class;
    ::House* House;
    Target MissionTarget;
    Target TeamTarget;
};

extern ObjectHeap<Team> Teams;
