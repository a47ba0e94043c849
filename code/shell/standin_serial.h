// Operations of modules other helpers build now, declared as their owners
// name them (the owner's header replaces this one at merge).
#pragma once

// The expansion missions' file is there (owner: the expansion missions).
bool Extra_Missions_Available();
