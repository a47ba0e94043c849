// A growable list of object pointers, optionally kept in drawing order by
// each object's depth key. The display keeps three; the logic pass one.
#pragma once

#include <cstdint>

#include "library/vector.h"

class GameObject;

class Layer : public DynamicVector<GameObject*> {
public:
    Layer() = default;
    explicit Layer(int32_t count, GameObject** buffer = nullptr) : DynamicVector<GameObject*>(count, buffer) {}

    int Add_Object(GameObject* object, bool sort = false);
    int Remove_Object(GameObject* object) { return Remove(object); }
    // One bubble pass by depth key; answers count - 1.
    int32_t Resort();

    int32_t Count() const { return Used_Count(); }
    bool Owns_Memory() const { return (Flags & VECTOR_OWNED) != 0; }
};
