// Trigger: a scenario rule, an event and the action that follows it. A
// trigger is attached to a house (its trigger list), to objects (their
// trigger pointer) and to cells ([CellTriggers]); it lives in the Triggers
// heap until springing, a "Dstry Trig" action or the scenario clear
// removes it.
#pragma once

#include "code/world/saveimage.h"

#include <cstdint>

#include "library/heap.h"
#include "library/types.h"

class GameObject;
class TeamType;

enum TriggerEvent : uint8_t {
    EVENT_PLAYER_ENTERED = 0,
    EVENT_DISCOVERED,
    EVENT_ATTACKED,
    EVENT_DESTROYED,
    EVENT_ANY,
    EVENT_HOUSE_DISCOVERED,
    EVENT_UNITS_DESTROYED,
    EVENT_BUILDINGS_DESTROYED,
    EVENT_ALL_DESTROYED,
    EVENT_CREDITS,
    EVENT_TIME,
    EVENT_NBUILDINGS_DESTROYED,
    EVENT_NUNITS_DESTROYED,
    EVENT_NOFACTORIES,
    EVENT_EVAC_CIVILIAN,
    EVENT_BUILD,
    EVENT_COUNT,
    EVENT_NONE = 255,
};

enum TriggerAction : uint8_t {
    TACTION_WIN = 0,
    TACTION_LOSE,
    TACTION_BEGIN_PRODUCTION,
    TACTION_CREATE_TEAM,
    TACTION_DESTROY_TEAM,
    TACTION_ALL_HUNT,
    TACTION_REINFORCEMENTS,
    TACTION_DZ,
    TACTION_AIRSTRIKE,
    TACTION_NUKE,
    TACTION_ION,
    TACTION_DESTROY_XXXX,
    TACTION_DESTROY_YYYY,
    TACTION_DESTROY_ZZZZ,
    TACTION_AUTOCREATE,
    TACTION_WINLOSE,
    TACTION_ALLOWWIN,
    TACTION_COUNT,
    TACTION_NONE = 255,
};

class Trigger {
public:
    enum : uint8_t { IS_ACTIVE = 1 };
    enum : uint8_t { VOLATILE = 0, SEMIPERSISTENT = 1, PERSISTENT = 2 };

    Trigger();
    explicit Trigger(NoInitClass) {}

    // Saved games: the pointers coded in place, and the record of
    // 29 bytes, written while they hold their codes. Bad ids refuse it.
    void Swizzle_Pointers();
    void Unswizzle_Pointers();
    SAVED_IMAGE(29)
    ~Trigger();

    static void* operator new(size_t) noexcept;
    static void operator delete(void* pointer);
    static void* operator new(size_t, void* place) noexcept { return place; }
    static void operator delete(void*, void*) {}

    static void Init();
    static void Read_INI(const char* text);
    // Null for a null name or none that matches.
    static Trigger* Find_By_Name(const char* name);
    static uint8_t Event_From_Name(const char* name);
    static uint8_t Action_From_Name(const char* name);
    static const char* Event_Name(int event);
    static const char* Action_Name(int action);

    // An event happened to an object holding the trigger; true when it sprang.
    static bool Spring_Object(Trigger* trigger, TriggerEvent event, GameObject* object);
    // A mover entered a cell holding the trigger.
    static bool Spring_Cell(Trigger* trigger, TriggerEvent event, CellIndex cell);
    // The house AI offers a house event with its value.
    static bool Spring(Trigger* trigger, TriggerEvent event, HouseTypeId house, int32_t value);
    // Takes the trigger off every cell, object and house list, and deletes it.
    static void Remove(Trigger* trigger);

    void Fill_In(const char* name, const char* value);
    Target As_Target() const;
    Target Target_Number() const { return As_Target(); }
    bool Is_Active() const { return (Flags & IS_ACTIVE) != 0; }

    TeamType* Team;
    uint8_t Flags;
    uint8_t IsPersistent;
    int32_t AttachCount;
    uint8_t Event;
    uint8_t Action;
    HouseTypeId House;
    int32_t Data;
    int32_t DataCopy;
    char Name[5];

private:
    enum class Via { Object, Cell, House };
    // The steps every entry point shares once the trigger matched.
    static bool Spring_Matched(Trigger* trigger, TriggerEvent event, Via via, GameObject* object, CellIndex cell);
    bool Run_Action(TriggerEvent event, Via via, GameObject* object);
};

extern ObjectHeap<Trigger> Triggers;
