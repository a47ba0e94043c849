// Saved building records as a saved game file brings them: any bytes, read
// by the heap's loader. A record is taken whole or refused; whatever is
// taken names a real type, house and animation states, and saves again to
// the same image.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "code/world/building.h"
#include "code/world/factory.h"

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
        Buildings.Set_Heap(BUILDING_MAX);
        Factories.Set_Heap(FACTORY_MAX);
        BuildingType::Init_Types();
        ready = true;
    }
    Bytes file{data, size};
    Buildings.Load_Objects(file);
    for (int32_t i = 0; i < Buildings.Count(); ++i) {
        Building* building = Buildings[i];
        const uintptr_t type = reinterpret_cast<uintptr_t>(building->Class);
        if (!BuildingType::Type_Record(int(type))) std::abort();
        if (building->BState < -1 || building->BState >= BSTATE_COUNT) std::abort();
        uint8_t image[Building::IMAGE_SIZE];
        uint8_t again[Building::IMAGE_SIZE];
        building->Save_Image(image);
        if (!building->Load_Image(image)) std::abort();
        building->Save_Image(again);
        if (std::memcmp(image, again, sizeof image) != 0) std::abort();
    }
    // The loaded records still hold coded pointers: their slots go back unrun.
    Buildings.Release_All();
    return 0;
}
