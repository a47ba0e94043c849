/*
 * Keeps a transport's passengers as a singly linked stack: newcomers go in at the head, and
 * passengers leave from there or from wherever they sit.
 */
#include "code/world/cargo.h"

#include "code/world/object.h"

void CargoHold::Attach(GameObject* object)
{
    if (!object) return;
    object->Lift_Off_Map();
    GameObject* last = object;
    while (last->Next) last = last->Next;
    last->Next = CargoHead;
    CargoHead = object;
    // Counted afresh because the object may bring a chain of its own, which a plain increment
    // would take for one.
    int count = 0;
    for (GameObject* passenger = CargoHead; passenger; passenger = passenger->Next) ++count;
    Count = uint8_t(count);
}

GameObject* CargoHold::Detach_Object()
{
    GameObject* first = CargoHead;
    if (!first) return nullptr;
    CargoHead = first->Next;
    first->Next = nullptr;
    --Count;
    return first;
}

bool CargoHold::Detach(GameObject* object)
{
    for (GameObject** link = &CargoHead; *link; link = &(*link)->Next) {
        if (*link != object) continue;
        *link = object->Next;
        object->Next = nullptr;
        --Count;
        return true;
    }
    return false;
}
