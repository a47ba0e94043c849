// PacketBuffer: the fixed send and receive queues of one connection, with
// the response-time statistics and the queue page of the debug screen.
#pragma once

#include <cstdint>

// A slot in the send queue. Its place in the array says nothing about its age; SendOrder does.
struct PacketSendEntry {
    int32_t Flags;  // PACKET_IN_USE, PACKET_ACKNOWLEDGED
    // Both times and SendCount are zeroed on push and are not advanced by the queue itself.
    uint32_t FirstSendTime;
    uint32_t LastSendTime;
    int32_t SendCount;
    // Bytes used in Buffer, at most LargestPacket; 0 while the slot is free.
    int32_t Length;
    uint8_t* Buffer;
};

struct PacketReceiveEntry {
    int32_t Flags;  // PACKET_IN_USE, PACKET_READ, PACKET_ACK_SENT
    int32_t Length;
    uint8_t* Buffer;
};

// The value 2 means acknowledged on the send side and read on the receive side, so a flag makes
// sense only together with its queue.
enum : int32_t {
    PACKET_IN_USE = 1,
    PACKET_ACKNOWLEDGED = 2,  // send side
    PACKET_READ = 2,          // receive side
    PACKET_ACK_SENT = 4,
};

class PacketBuffer {
public:
    PacketBuffer(int32_t send_entries, int32_t receive_entries, int32_t largest_packet);
    virtual ~PacketBuffer();
    // Copying is barred because the object owns raw arrays, which two copies would both delete.
    PacketBuffer(const PacketBuffer&) = delete;
    PacketBuffer& operator=(const PacketBuffer&) = delete;

    void Init();
    void Init_Send_Queue();

    // A packet longer than an entry's buffer, or of no length, is refused (0).
    int Push_Outgoing(const void* data, int32_t length);
    int Pop_Outgoing(void* buffer, int32_t* length, int32_t position);
    PacketSendEntry* Outgoing_At(int32_t position);

    int Push_Incoming(const void* data, int32_t length);
    int Pop_Incoming(void* buffer, int32_t* length, int32_t position);
    PacketReceiveEntry* Incoming_At(int32_t position);

    void Record_Round_Trip(uint32_t ticks);
    uint32_t Mean_Round_Trip() const { return MeanTime; }
    uint32_t Worst_Round_Trip() const { return WorstTime; }
    void Reset_Round_Trip();

    void Set_Debug_Display(int32_t offset, int32_t size, const char* const* names, int32_t name_count);
    void Debug_Screen_Print(int redraw);

    int32_t Send_Count() const { return SendCount; }
    int32_t Receive_Count() const { return ReceiveCount; }
    int32_t Send_Capacity() const { return SendEntryCount; }
    int32_t Receive_Capacity() const { return ReceiveEntryCount; }
    int32_t Largest_Packet() const { return LargestPacket; }
    // Counts pushes since the last clear; pops don't lower it.
    int32_t Send_Total() const { return SendTotal; }
    int32_t Receive_Total() const { return ReceiveTotal; }

private:
    void Clear_Send_Side();
    void Clear_Receive_Side();

    // Becomes 0 if the queue's arrays couldn't be allocated, so it may be less than what was asked
    // for.
    int32_t SendEntryCount;
    int32_t ReceiveEntryCount;
    int32_t LargestPacket;

    uint32_t SumTime;
    // Stops at 256, where the mean turns into a moving average.
    int32_t SampleCount;
    uint32_t MeanTime;
    uint32_t WorstTime;

    PacketSendEntry* SendEntries;
    int32_t SendCount;
    int32_t SendTotal;
    // The first SendCount elements are slot numbers, oldest first; the rest mean nothing.
    int32_t* SendOrder;

    PacketReceiveEntry* ReceiveEntries;
    int32_t ReceiveCount;
    int32_t ReceiveTotal;
    int32_t* ReceiveOrder;

    int32_t DebugOffset;
    int32_t DebugSize;
    // Not owned; the caller keeps the table alive.
    const char* const* DebugNames;
    int32_t DebugNameCount;
};
