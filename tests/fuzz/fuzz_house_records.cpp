// Saved house and factory records as a saved game file brings them: any
// bytes, read by the heaps' loaders. A record is taken whole or refused;
// whatever is taken saves again to an image of its record size, and every
// house keeps its counters and a remap table.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "code/world/factory.h"
#include "code/world/house.h"
#include "tests/fuzz/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = false;
    if (!ready) {
        Houses.Set_Heap(HOUSE_MAX);
        Factories.Set_Heap(FACTORY_MAX);
        ready = true;
    }
    fuzzfiles::MemoryFile file{data, size};
    Houses.Load_Objects(file);
    Factories.Load_Objects(file);
    for (int32_t i = 0; i < Houses.Count(); ++i) {
        House* house = Houses[i];
        if (!house->Class || !house->RemapTable) std::abort();
        for (CounterArray* counter : house->Counters) {
            if (!counter) std::abort();
        }
        uint8_t image[House::IMAGE_SIZE];
        house->Save_Image(image);
        if (!house->Load_Image(image)) std::abort();
    }
    for (int32_t i = 0; i < Factories.Count(); ++i) {
        if (Factories[i]->Stage() > Factory::STAGE_DONE) std::abort();
        if (Factories[i]->Object()) std::abort();  // no object heap is loaded here
    }
    Factory::Reset_All();
    House::Init();
    return 0;
}
