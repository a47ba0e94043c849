// The scripting readers on any scenario text: [TeamTypes] (or [Teams]),
// [Triggers], [Waypoints], [CellTriggers] and [Base], then the houses' turns
// and the teams' frames over what they made, and the base list's saved
// record read back from the input's bytes. Nothing may outlive the clear,
// and no house list may keep a trigger that is gone.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "code/interface/mouse.h"
#include "code/shell/globals.h"
#include "code/world/aircraft.h"
#include "code/world/baselist.h"
#include "code/world/building.h"
#include "code/world/buildingtype.h"
#include "code/world/factory.h"
#include "code/world/house.h"
#include "code/world/infantry.h"
#include "code/world/infantrytype.h"
#include "code/world/logic.h"
#include "code/world/team.h"
#include "code/world/teamtype.h"
#include "code/world/trigger.h"
#include "code/world/unit.h"
#include "code/world/unittype.h"
#include "library/globals.h"

namespace {

// Called once per process. The heaps keep their size between inputs, so each run has to hand back
// what it made before the next one starts.
void Start_Up()
{
    MapScreen.Load_Once();
    Units.Set_Heap(UNIT_MAX);
    Factories.Set_Heap(FACTORY_MAX);
    Infantry.Set_Heap(INFANTRY_MAX);
    Buildings.Set_Heap(BUILDING_MAX);
    Aircraft.Set_Heap(AIRCRAFT_MAX);
    Triggers.Set_Heap(TRIGGER_MAX);
    TeamTypes.Set_Heap(TEAMTYPE_MAX);
    Teams.Set_Heap(TEAM_MAX);
    Houses.Set_Heap(HOUSE_MAX);
    BuildingType::Init_Types();
    UnitType::Init_Types();
    InfantryType::Init_Types();
}

// The bytes as a file for the base list's reader.
struct ByteFile {
    const uint8_t* Data;
    size_t Size;
    size_t At = 0;
    int32_t Read(void* out, int32_t size)
    {
        // A negative request reads nothing and a long one is cut to what is left: with Size 10 and
        // At 8, asking for 5 gives 2. At therefore never passes Size, and the unsigned subtraction
        // can't wrap.
        const size_t n = size < 0 ? 0 : (size_t(size) < Size - At ? size_t(size) : Size - At);
        std::memcpy(out, Data + At, n);
        At += n;
        return int32_t(n);
    }
};

// Looks each listed pointer up in the trigger heap without following it here. A negative index is
// rejected first, so Is_Slot_Used is asked only about a real slot.
bool Lists_Hold_Only_Live_Triggers()
{
    for (int id = 0; id < HOUSE_TYPE_COUNT; ++id) {
        DynamicVector<Trigger*>& list = House_Triggers(id);
        for (int32_t i = 0; i < list.Used_Count(); ++i) {
            if (Triggers.Index_Of(list[i]) < 0 || !Triggers.Is_Slot_Used(Triggers.Index_Of(list[i]))) return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = false;
    if (!started) {
        started = true;
        Start_Up();
    }
    if (size == 0) return 0;
    // The first byte sets the game up and the rest is the text. For example 0x35 gives GameType 2,
    // an EndCheckDelay of 450, a human player and BuildLevel 3.
    const uint8_t mode = data[0];
    std::vector<char> text(data + 1, data + size);
    // The readers get a bare pointer with no length, so the text must end in a zero.
    text.push_back('\0');

    MapScreen.Clear_Map_State();
    MapScreen.Set_Map_Area(1, 1, 62, 62);
    Logic.Clear();
    GameType = (mode & 1) ? 2 : 0;
    BuildLevel = mode >> 4;
    Frame = 0;
    EndCheckDelay = (mode & 2) ? 0 : 450;
    for (int id = 0; id < HOUSE_TYPE_COUNT; ++id) new House(HouseTypeId(id));
    PlayerHouse = House::Find_By_Type(HOUSE_GOODGUY);
    if (PlayerHouse && (mode & 4)) PlayerHouse->Flags |= House::IS_HUMAN;
    GameActive = 1;

    // Raised around all four readers and lowered again before the first frame runs.
    ++ScenarioInit;
    TeamType::Read_INI(text.data());
    Trigger::Read_INI(text.data());
    MapScreen.Load_Section(text.data());
    Base.Read_INI(text.data());
    --ScenarioInit;
    if (!Lists_Hold_Only_Live_Triggers()) std::abort();

    for (int frame = 0; frame < 100; ++frame) {
        Logic.Frame_Update();
        ++Frame;
        // A start of 450 is still 350 after the 100 frames, so only inputs with bit 1 of the mode
        // set play with the delay at zero.
        if (EndCheckDelay > 0) --EndCheckDelay;
        if (!Lists_Hold_Only_Live_Triggers()) std::abort();
    }
    for (int32_t i = 0; i < Base.Nodes.Used_Count(); ++i) {
        const int type = Base.Nodes[i].Type;
        if (type != -1 && (type < 0 || type > 127)) std::abort();
        // The answer is not used; the lookup just has to cope with whatever type the node holds,
        // -1 included.
        Base.Get_Building(i);
    }
    if (BaseNode* next = Base.Next_Buildable()) {
        if (next->Type < 0) std::abort();
    }

    // The saved base list from the same bytes: never past them.
    Base.Clear();
    ByteFile file{data + 1, size - 1};
    Base.Load(file, int32_t(size - 1));
    // Counts 9 bytes plus 5 for each node: three nodes need 24, so 23 bytes can't have held them.
    // An empty list is let through, as a shorter input may leave one.
    if (size_t(Base.Nodes.Used_Count()) * 5 + 9 > size - 1 && Base.Nodes.Used_Count() > 0) std::abort();

    GameActive = 0;
    TeamType::Init();
    Team::Init();
    Trigger::Init();
    Base.Clear();
    Factory::Reset_All();
    while (Units.Count() > 0) delete Units[Units.Count() - 1];
    while (Infantry.Count() > 0) delete Infantry[Infantry.Count() - 1];
    while (Buildings.Count() > 0) delete Buildings[Buildings.Count() - 1];
    while (Aircraft.Count() > 0) delete Aircraft[Aircraft.Count() - 1];
    // The houses go only after the units, infantry, buildings and aircraft have been deleted.
    House::Init();
    if (TeamTypes.Count() || Teams.Count() || Triggers.Count()) std::abort();
    // The lists are reached by house type, not through a House, so they can still be checked now.
    for (int id = 0; id < HOUSE_TYPE_COUNT; ++id) {
        if (House_Triggers(id).Used_Count() != 0) std::abort();
    }
    // It pointed at one of this run's houses and must not carry over to the next input.
    PlayerHouse = nullptr;
    GameType = 0;
    return 0;
}
