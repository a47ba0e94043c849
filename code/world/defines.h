// Small value types of the world that many modules share: missions, radio
// messages, actions, map marks, damage results and move results.
#pragma once

#include <cstdint>

// Missions are stored as signed bytes; -1 (255 in a byte) is "None".
enum MissionType : int8_t {
    MISSION_NONE = -1,
    MISSION_SLEEP = 0,
    MISSION_ATTACK,
    MISSION_MOVE,
    MISSION_RETREAT,
    MISSION_GUARD,
    MISSION_STICKY,
    MISSION_ENTER,
    MISSION_CAPTURE,
    MISSION_HARVEST,
    MISSION_GUARD_AREA,
    MISSION_RETURN,
    MISSION_STOP,
    MISSION_AMBUSH,
    MISSION_HUNT,
    MISSION_TIMED_HUNT,
    MISSION_UNLOAD,
    MISSION_SABOTAGE,
    MISSION_CONSTRUCTION,
    MISSION_DECONSTRUCTION,
    MISSION_REPAIR,
    MISSION_RESCUE,
    MISSION_MISSILE,
};
constexpr int MISSION_COUNT = 22;

enum RadioMessage : uint8_t {
    RADIO_STATIC = 0,
    RADIO_ROGER = 1,
    RADIO_HELLO = 2,
    RADIO_OVER_OUT = 3,
    RADIO_NEED_TRANSPORT = 4,
    RADIO_ATTACH = 5,
    RADIO_DELIVERY = 6,
    RADIO_HOLD_STILL = 7,
    RADIO_UNLOADED = 8,
    RADIO_UNLOAD = 9,
    RADIO_NEGATIVE = 10,
    RADIO_BUILDING = 11,
    RADIO_COMPLETE = 12,
    RADIO_REDRAW = 13,
    RADIO_TRYING_TO_LOAD = 14,
    RADIO_CAN_LOAD = 15,
    RADIO_ARE_REFINERY = 16,
    RADIO_DOCKING = 17,
    RADIO_MOVE_HERE = 18,
    RADIO_NEED_TO_MOVE = 19,
    RADIO_ON_DEPOT = 20,
    RADIO_IM_IN = 21,
    RADIO_BACKUP_NOW = 22,
    RADIO_RUN_AWAY = 23,
    RADIO_TETHER = 24,
    RADIO_UNTETHER = 25,
    RADIO_REPAIR = 26,
    RADIO_PREPARED = 27,
    RADIO_ATTACK_THIS = 28,
    RADIO_RELOAD = 29,
    RADIO_KICK = 30,
    RADIO_PUNCH = 31,
    RADIO_PREPARE_TO_BOX = 32,
};
constexpr int RADIO_COUNT = 33;

// What a click on an object or cell would do; the map screen turns these
// into cursors and orders.
enum ActionType : uint8_t {
    ACTION_NONE = 0,
    ACTION_MOVE = 1,
    ACTION_NOMOVE = 2,
    ACTION_ENTER = 3,
    ACTION_SELF = 4,
    ACTION_ATTACK = 5,
    ACTION_HARVEST = 6,
    ACTION_SELECT = 7,
    ACTION_TOGGLE_SELECT = 8,
    ACTION_GUARD_AREA = 19,
};

enum MarkType : uint8_t {
    MARK_UP = 0,
    MARK_DOWN = 1,
    MARK_CHANGE = 2,
    MARK_OVERLAP_DOWN = 3,
    MARK_OVERLAP_UP = 4,
};

enum DamageResult : uint8_t {
    RESULT_NONE = 0,
    RESULT_LIGHT = 1,
    RESULT_HALF = 2,
    RESULT_MAJOR = 3,
    RESULT_DESTROYED = 4,
};

// Layer_Of answers a display layer (0 ground, 1 air, 2 top) or this.
constexpr int LAYER_NONE = 255;

// The answer of Cell_Entry_Check; 0 lets the object in.
enum MoveType : uint8_t {
    MOVE_OK = 0,
};
