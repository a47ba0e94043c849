// Trigger: a scenario's event and action pair; filled in by its own module.
#pragma once

#include <cstdint>

#include "library/heap.h"
#include "library/types.h"

class GameObject;

// The events of a trigger that the base classes spring.
enum TriggerEvent : uint8_t {
    EVENT_PLAYER_ENTERED = 0,
    EVENT_DISCOVERED = 1,
    EVENT_ATTACKED = 2,
    EVENT_DESTROYED = 3,
    EVENT_NONE = 255,
};

class Trigger {
public:
    Trigger() {}
    explicit Trigger(NoInitClass) {}

    Target As_Target() const;

    // An event happened to an object holding the trigger; true when it sprang.
    static bool Spring_Object(Trigger* trigger, TriggerEvent event, GameObject* object);
};

extern ObjectHeap<Trigger> Triggers;
