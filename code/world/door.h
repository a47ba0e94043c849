// DoorState: the door animation of transports and factory buildings.
#pragma once

#include <cstdint>

enum DoorStateType : uint8_t { DOOR_CLOSED = 0, DOOR_OPENING = 1, DOOR_OPEN = 2, DOOR_CLOSING = 3 };

struct DoorState {
    enum : uint8_t { REDRAW = 0x01 };

    uint16_t Stage = 0;
    uint8_t Countdown = 0;
    uint8_t Rate = 0;  // 0: standing still
    uint8_t LastStage = 0;
    uint8_t State = DOOR_CLOSED;
    uint8_t Flags = 0;

    // Only from closed or closing.
    bool Open(int rate, int stages);
    // Only from opening or open.
    bool Close(int rate, int stages);
    void Frame_Update();
    // The image stage to draw.
    int Door_Stage() const;

    bool Is_Closed() const { return State == DOOR_CLOSED; }
    bool Is_Open() const { return State == DOOR_OPEN; }
    bool Is_Moving() const { return State == DOOR_OPENING || State == DOOR_CLOSING; }
    // The owner reads and clears it.
    bool Redraw_Wanted() const { return (Flags & REDRAW) != 0; }
    void Clear_Redraw() { Flags &= uint8_t(~REDRAW); }

private:
    void Start(uint8_t state, int rate, int stages);
};
