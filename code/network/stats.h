// The statistics packet an Internet game reports to the chat program when
// it ends: a list of tagged fields (id, type, length, data padded to 4
// bytes, numbers in network order) with the settings, the outcome, the
// machine and each player's counts; and the reader of such packets.
#pragma once

#include <cstdint>

class StatsField {
public:
    enum : uint16_t {
        TYPE_INT8 = 1,
        TYPE_UINT8 = 2,
        TYPE_INT16 = 3,
        TYPE_UINT16 = 4,
        TYPE_INT32 = 5,
        TYPE_UINT32 = 6,
        TYPE_TEXT = 7,
        TYPE_RAW = 20,
    };
    // A number of the given type (1-6), cut to its width.
    StatsField(const char* id, uint16_t type, int32_t value);
    StatsField(const char* id, const char* text);
    StatsField(const char* id, const void* data, uint16_t length);
    ~StatsField();
    StatsField(const StatsField&) = delete;
    StatsField& operator=(const StatsField&) = delete;

    // The number of types 1-6 as it was given.
    int32_t Number() const;

    char Id[4];
    uint16_t Type;
    uint16_t Length;
    uint8_t* Data;  // in host order; null when empty or out of memory
    StatsField* Next;
};

class StatsPacket {
public:
    StatsPacket();
    // Rebuilds the fields of a serialised packet of size bytes; a field that
    // runs past the buffer ends the reading.
    StatsPacket(const uint8_t* buffer, int32_t size);
    ~StatsPacket();
    StatsPacket(const StatsPacket&) = delete;
    StatsPacket& operator=(const StatsPacket&) = delete;

    // At the head: the packet holds the fields in reverse order.
    void Append_Field(StatsField* field);
    // A new serialised packet, and its length; null when memory runs out.
    uint8_t* Create_Comms_Packet(int32_t* length) const;
    const StatsField* Locate_Field(const char* id) const;

    int Field_Value(const char* id, int8_t& value) const;
    int Field_Value(const char* id, uint8_t& value) const;
    int Field_Value(const char* id, int16_t& value) const;
    int Field_Value(const char* id, uint16_t& value) const;
    int Field_Value(const char* id, int32_t& value) const;
    int Field_Value(const char* id, uint32_t& value) const;
    // Text cut to the buffer's size and always terminated.
    int Field_Value(const char* id, char* text, int32_t size) const;
    // Raw bytes: the smaller of size and the field's length; size becomes
    // the field's length.
    int Field_Value(const char* id, void* data, int32_t& size) const;

    uint16_t TotalLength;
    uint16_t PacketId;
    StatsField* Head;
};

// A serialised packet waiting for the main loop to send it, after a game
// that a player's disconnection ended.
extern uint8_t* PacketLater;
extern int32_t PacketLaterLength;
// Set by the lock step before it reports a game whose link broke.
extern bool ConnectionLost;

// The packet of the game that just ended; building consumes the houses'
// counters, so it is built once a game.
uint8_t* Build_Statistics_Packet(int32_t* length, int8_t* completion);
// Builds and sends the packet, or keeps it when a player disconnected, or
// sends the kept one.
void Send_Statistics_Packet();
// Drops the kept packet (a new Internet game begins).
void Free_Packet_Later();
