// GameEvent: one player's command, or one of the lock step's own control
// messages, as the 13 bytes that packets and recordings carry. It owns the
// record's layout, the stamping of frame and house, the names and payload
// lengths of the types, and carrying an event out on this machine.
#pragma once

#include <cstdint>

#include "library/types.h"

enum EventType : int8_t {
    EVENT_EMPTY = 0,
    EVENT_ALLY,
    EVENT_MEGAMISSION,
    EVENT_IDLE,
    EVENT_SCATTER,
    EVENT_DESTRUCT,
    EVENT_DEPLOY,
    EVENT_PLACE,
    EVENT_OPTIONS,
    EVENT_GAMESPEED,
    EVENT_PRODUCE,
    EVENT_SUSPEND,
    EVENT_ABANDON,
    EVENT_PRIMARY,
    EVENT_SPECIAL_PLACE,
    EVENT_EXIT,
    EVENT_ANIMATION,
    EVENT_REPAIR,
    EVENT_SELL,
    EVENT_SPECIAL,
    EVENT_FRAMESYNC,
    EVENT_MESSAGE,
    EVENT_RESPONSE_TIME,
    EVENT_FRAMEINFO,
    EVENT_TIMING,
    EVENT_PROCESS_TIME,
    EVENT_TYPE_COUNT
};

extern const char* const EventNames[EVENT_TYPE_COUNT];
// The payload bytes the packed packet form carries, by type.
extern const uint8_t EventLengths[EVENT_TYPE_COUNT];

class GameEvent {
public:
    static constexpr int SIZE = 13;
    static constexpr uint32_t FRAME_MASK = 0x07FFFFFF;
    static constexpr uint32_t EXECUTED_BIT = 0x80000000u;

    GameEvent() = default;

    // The constructors, by payload; each stamps the header first.
    static GameEvent Plain(EventType type);
    static GameEvent With_Short(EventType type, uint16_t value);
    static GameEvent With_Long(EventType type, uint32_t value);
    static GameEvent Special(uint32_t flags);
    static GameEvent With_Shorts(EventType type, uint16_t first, uint16_t second);
    static GameEvent Animation(int8_t anim, int8_t owner, Coord coord);
    static GameEvent Mega_Mission(Target object, int8_t mission, Target target, Target destination);
    static GameEvent With_Kind_Long(EventType type, int8_t kind, uint32_t value);
    static GameEvent With_Kind_Short(EventType type, int8_t kind, uint16_t value);
    static GameEvent With_Long_Short(EventType type, uint32_t first, uint16_t second);

    int Type() const { return int8_t(Bytes[0]); }
    void Set_Type(int type) { Bytes[0] = uint8_t(type); }
    uint32_t Word() const { return Get32(1); }
    void Set_Word(uint32_t word) { Put32(1, word); }
    uint32_t Frame() const { return Word() & FRAME_MASK; }
    void Set_Frame(uint32_t frame) { Set_Word((Word() & ~FRAME_MASK) | (frame & FRAME_MASK)); }
    int House_Index() const { return int((Word() >> 27) & 15); }
    void Set_House_Index(int index) { Set_Word((Word() & ~(15u << 27)) | (uint32_t(index & 15) << 27)); }
    bool Executed() const { return (Word() & EXECUTED_BIT) != 0; }
    void Set_Executed(bool on) { Set_Word(on ? Word() | EXECUTED_BIT : Word() & ~EXECUTED_BIT); }
    uint8_t Id() const { return Bytes[5]; }
    void Set_Id(uint8_t id) { Bytes[5] = id; }

    uint8_t Get8(int offset) const { return Bytes[offset]; }
    uint16_t Get16(int offset) const { return uint16_t(Bytes[offset] | (Bytes[offset + 1] << 8)); }
    uint32_t Get32(int offset) const
    {
        return uint32_t(Bytes[offset]) | (uint32_t(Bytes[offset + 1]) << 8) | (uint32_t(Bytes[offset + 2]) << 16) |
               (uint32_t(Bytes[offset + 3]) << 24);
    }
    void Put8(int offset, uint8_t value) { Bytes[offset] = value; }
    void Put16(int offset, uint16_t value)
    {
        Bytes[offset] = uint8_t(value);
        Bytes[offset + 1] = uint8_t(value >> 8);
    }
    void Put32(int offset, uint32_t value)
    {
        for (int i = 0; i < 4; ++i) Bytes[offset + i] = uint8_t(value >> (8 * i));
    }

    // Carries the event out on this machine. A record naming no live house
    // as its sender, or out-of-range values, changes nothing, alike on
    // every machine.
    void Execute() const;

    uint8_t Bytes[SIZE] = {};

private:
    explicit GameEvent(EventType type);
};

// The player's house heap index as the header carries it; 0 with none.
int Local_House_Index();
// The multiplayer id of player i: colour in the high nibble, side low.
uint8_t Player_Id_Of(int player);

// The window that a TIMING event raising MaxAhead opens: events due
// strictly inside it move to its end.
struct TimingWindow {
    bool Open = false;
    uint32_t Start = 0;
    uint32_t End = 0;
};
extern TimingWindow Timing;
