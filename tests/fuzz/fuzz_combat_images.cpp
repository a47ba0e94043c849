// Saved projectile and animation records as a saved game file brings them:
// any bytes, read by the heaps' loaders. A record whose type is not in its
// table is refused; whatever is taken keeps a type and saves again to the
// same image.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "code/world/anim.h"
#include "code/world/bullet.h"
#include "tests/fuzz/fuzz_files.h"

namespace {

template <class T, class Heap>
void Check(Heap& heap)
{
    for (int32_t i = 0; i < heap.Count(); ++i) {
        T* object = heap[i];
        if (!object->Class) std::abort();
        fuzzfiles::Check_Image_Round_Trip(*object);
    }
    // Released without their destructors: nothing of them is on the map.
    heap.Release_All();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = false;
    if (!ready) {
        Bullets.Set_Heap(BULLET_MAX);
        Anims.Set_Heap(ANIM_MAX);
        ready = true;
    }
    fuzzfiles::MemoryFile file{data, size};
    Bullets.Load_Objects(file);
    Anims.Load_Objects(file);
    Check<Bullet>(Bullets);
    Check<Anim>(Anims);
    return 0;
}
