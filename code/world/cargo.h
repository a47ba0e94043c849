// CargoHold: the passengers inside a transport or a building, chained
// through their Next links (the link of a cell's occupants; an object is
// never in both chains).
#pragma once

#include <cstdint>

class GameObject;

struct CargoHold {
    uint8_t Count = 0;
    GameObject* CargoHead = nullptr;

    // Lifts the object off the map and puts it, with whatever chain follows
    // it, in front of the passengers held.
    void Attach(GameObject* object);
    // The first passenger, unlinked; null when empty.
    GameObject* Detach_Object();
    // Unlinks this one passenger wherever it is held; false when not aboard.
    bool Detach(GameObject* object);
    GameObject* First() const { return CargoHead; }
    int How_Many() const { return Count; }
    bool Is_Something_Attached() const { return CargoHead != nullptr; }
};
