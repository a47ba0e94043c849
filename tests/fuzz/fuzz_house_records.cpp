// Saved house and factory records as a saved game file brings them: any
// bytes, read by the heaps' loaders. A record is taken whole or refused;
// whatever is taken saves again to an image of its record size, and every
// house keeps its counters and a remap table.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "code/world/factory.h"
#include "code/world/house.h"

namespace {

struct Bytes {
    const uint8_t* Data;
    size_t Size;
    size_t At = 0;
    int32_t Read(void* out, int32_t size)
    {
        size_t n = Size - At < size_t(size) ? Size - At : size_t(size);
        std::memcpy(out, Data + At, n);
        At += n;
        return int32_t(n);
    }
    int32_t Write(const void*, int32_t size) { return size; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = false;
    if (!ready) {
        Houses.Set_Heap(HOUSE_MAX);
        Factories.Set_Heap(FACTORY_MAX);
        ready = true;
    }
    Bytes file{data, size};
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
