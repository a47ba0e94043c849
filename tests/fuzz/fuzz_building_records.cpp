// Saved building records as a saved game file brings them: any bytes, read
// by the heap's loader. A record is taken whole or refused; whatever is
// taken names a real type, house and animation states, and saves again to
// the same image.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "code/world/building.h"
#include "code/world/factory.h"
#include "tests/fuzz/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = false;
    if (!ready) {
        Buildings.Set_Heap(BUILDING_MAX);
        Factories.Set_Heap(FACTORY_MAX);
        BuildingType::Init_Types();
        ready = true;
    }
    fuzzfiles::MemoryFile file{data, size};
    Buildings.Load_Objects(file);
    for (int32_t i = 0; i < Buildings.Count(); ++i) {
        Building* building = Buildings[i];
        const uintptr_t type = reinterpret_cast<uintptr_t>(building->Class);
        if (!BuildingType::Type_Record(int(type))) std::abort();
        if (building->BState < -1 || building->BState >= BSTATE_COUNT) std::abort();
        fuzzfiles::Check_Image_Round_Trip(*building);
    }
    // The loaded records still hold coded pointers: their slots go back unrun.
    Buildings.Release_All();
    return 0;
}
