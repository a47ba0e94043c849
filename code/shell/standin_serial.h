// Operations of modules other helpers build now, declared as their owners
// name them (the owner's header replaces this one at merge).
#pragma once

// The expansion missions' file is there (owner: the expansion missions).
bool Extra_Missions_Available();

#include <cstdint>

// The lobby's game name (owner: the network lobby).
extern char GameName[12];
// The multiplayer scenario chosen, -1 none (owner: the multiplayer settings).
extern int32_t ScenarioIndex;
