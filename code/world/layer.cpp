/*
 * Keeps object pointers in rising order of depth key: a sorted insert places a newcomer behind
 * equal keys, and repeated Resort calls restore the order as keys change.
 */
#include "code/world/layer.h"

#include "code/world/object.h"

int Layer::Add_Object(GameObject* object, bool sort)
{
    if (!sort) return Append(object);
    // Appending grows the layer under the same rules as a sorted insert.
    if (!Append(object)) return 0;
    uint32_t key = uint32_t(object->Depth_Key());
    int32_t last = Used_Count() - 1;
    int32_t index = 0;
    while (index < last && uint32_t(Data[index]->Depth_Key()) <= key) ++index;
    for (int32_t i = last; i > index; --i) Data[i] = Data[i - 1];
    Data[index] = object;
    return 1;
}

int32_t Layer::Resort()
{
    int32_t count = Used_Count();
    // One pass can carry a large key to the end, but moves a small one forward by a single slot.
    for (int32_t i = 0; i + 1 < count; ++i) {
        if (uint32_t(Data[i + 1]->Depth_Key()) < uint32_t(Data[i]->Depth_Key())) {
            GameObject* swap = Data[i];
            Data[i] = Data[i + 1];
            Data[i + 1] = swap;
        }
    }
    return count - 1;
}
