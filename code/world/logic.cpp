#include "code/world/logic.h"

#include "code/interface/mouse.h"
#include "code/shell/globals.h"
#include "code/world/factory.h"
#include "code/world/house.h"
#include "code/world/object.h"
#include "code/world/team.h"
#include "library/globals.h"
#include "library/random.h"

CrateTimer CrateTime;
int32_t CrateCount = 0;

void CrateTimer::Begin(int32_t delay)
{
    Start = Frame;
    Delay = delay;
    Running = 1;
}

// Counted in 64 bits: saved games bring back any start and delay.
bool CrateTimer::Expired() const { return int64_t(Delay) - (int64_t(Frame) - int64_t(Start)) <= 0; }

void LogicLayer::Frame_Update()
{
    if (GameType != 0 && CrateTime.Running && CrateTime.Expired()) {
        MapScreen.Drop_Random_Crate();
        CrateTime.Begin(Random_In_Range(7, 15) * 900);
    }

    Team::All_Frame_Update();

    // An object may lift itself off the map during its turn: then the next
    // one has moved into its place and runs at the same index.
    for (int32_t i = 0; i < Used_Count();) {
        GameObject* object = Data[i];
        object->Frame_Update();
        if (i < Used_Count() && Data[i] == object) ++i;
    }

    All_Type_Masks();

    MapScreen.Logic();

    Factory::Process_All();
    All_Houses_AI();
}
