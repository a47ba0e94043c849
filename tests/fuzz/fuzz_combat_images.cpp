// Saved projectile and animation records as a saved game file brings them:
// any bytes, read by the heaps' loaders. A record whose type is not in its
// table is refused; whatever is taken keeps a type and saves again to the
// same image.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "code/world/anim.h"
#include "code/world/bullet.h"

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

template <class T, class Heap>
void Check(Heap& heap)
{
    for (int32_t i = 0; i < heap.Count(); ++i) {
        T* object = heap[i];
        if (!object->Class) std::abort();
        uint8_t first[T::IMAGE_SIZE];
        uint8_t second[T::IMAGE_SIZE];
        object->Save_Image(first);
        if (!object->Load_Image(first)) std::abort();
        object->Save_Image(second);
        if (std::memcmp(first, second, sizeof first) != 0) std::abort();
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
    Bytes file{data, size};
    Bullets.Load_Objects(file);
    Anims.Load_Objects(file);
    Check<Bullet>(Bullets);
    Check<Anim>(Anims);
    return 0;
}
