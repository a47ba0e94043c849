/*
 * Stores packets in fixed slots and keeps their order in a separate index list for each direction.
 * A push copies the data into the first free slot and appends the slot's number to the order list;
 * a pop copies it out, frees the slot and closes the gap, so a packet may leave from any position
 * without its data being moved. The outgoing and incoming sides work alike but share nothing
 * except the size limit. Round-trip statistics and the debug page sit beside the queues and don't
 * affect them.
 */
#include "code/network/packetbuffer.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "library/mono.h"
#include "library/shell.h"

namespace {

// A type outside the table, including the 0xFF that Header_Of gives for a missing packet, shows as
// "?".
const char* Kind_Name(uint8_t type)
{
    static const char* const names[3] = {"ADATA", "NDATA", "ACK"};
    return type < 3 ? names[type] : "?";
}

// Reads the packet header's type and id; a packet too short for them reads as none.
void Header_Of(const uint8_t* packet, int32_t length, uint8_t* type, int32_t* id)
{
    *type = 0xFF;
    *id = -1;
    // The id ends at byte 6, so 7 bytes are the least that can be read.
    if (!packet || length < 7) return;
    *type = packet[2];
    *id = int32_t(uint32_t(packet[3]) | uint32_t(packet[4]) << 8 | uint32_t(packet[5]) << 16 |
                  uint32_t(packet[6]) << 24);
}

}  // namespace

// Negative sizes become 0, since they would turn into huge values when converted to size_t for the
// allocations.
PacketBuffer::PacketBuffer(int32_t send_entries, int32_t receive_entries, int32_t largest_packet)
    : SendEntryCount(send_entries > 0 ? send_entries : 0),
      ReceiveEntryCount(receive_entries > 0 ? receive_entries : 0),
      LargestPacket(largest_packet > 0 ? largest_packet : 0),
      SumTime(0), SampleCount(0), MeanTime(0), WorstTime(0),
      SendEntries(nullptr), SendCount(0), SendTotal(0), SendOrder(nullptr),
      ReceiveEntries(nullptr), ReceiveCount(0), ReceiveTotal(0), ReceiveOrder(nullptr),
      DebugOffset(0), DebugSize(0), DebugNames(nullptr), DebugNameCount(0)
{
    // The trailing parentheses zero the entries, so each Buffer is null until its own allocation
    // succeeds. The nothrow form returns null on failure instead of throwing, which the checks
    // below depend on.
    SendEntries = new (std::nothrow) PacketSendEntry[size_t(SendEntryCount)]();
    SendOrder = new (std::nothrow) int32_t[size_t(SendEntryCount)]();
    ReceiveEntries = new (std::nothrow) PacketReceiveEntry[size_t(ReceiveEntryCount)]();
    ReceiveOrder = new (std::nothrow) int32_t[size_t(ReceiveEntryCount)]();
    // Without all of its memory a queue has no entries, so every push fails.
    if (!SendEntries || !SendOrder) SendEntryCount = 0;
    if (!ReceiveEntries || !ReceiveOrder) ReceiveEntryCount = 0;
    for (int32_t i = 0; i < SendEntryCount; ++i) {
        // A failed buffer leaves null in its entry, and a push that reaches this slot is refused.
        SendEntries[i].Buffer = new (std::nothrow) uint8_t[size_t(LargestPacket)]();
    }
    for (int32_t i = 0; i < ReceiveEntryCount; ++i) {
        ReceiveEntries[i].Buffer = new (std::nothrow) uint8_t[size_t(LargestPacket)]();
    }
    // Must follow the allocations, because it walks both entry arrays using the final counts.
    Init();
}

// The entries own their buffers, so these go before the arrays that point to them. If one of a
// side's arrays failed, its count is 0 and there are no buffers to free. DebugNames belongs to the
// caller and is left alone.
PacketBuffer::~PacketBuffer()
{
    if (SendEntries) {
        for (int32_t i = 0; i < SendEntryCount; ++i) delete[] SendEntries[i].Buffer;
    }
    if (ReceiveEntries) {
        for (int32_t i = 0; i < ReceiveEntryCount; ++i) delete[] ReceiveEntries[i].Buffer;
    }
    delete[] SendEntries;
    delete[] SendOrder;
    delete[] ReceiveEntries;
    delete[] ReceiveOrder;
}

// Frees every slot by clearing its flags but keeps the buffers for reuse. Old packet bytes remain
// in them, out of reach because no position is valid while SendCount is 0.
void PacketBuffer::Clear_Send_Side()
{
    for (int32_t i = 0; i < SendEntryCount; ++i) {
        PacketSendEntry& e = SendEntries[i];
        e.Flags = 0;
        e.FirstSendTime = 0;
        e.LastSendTime = 0;
        e.SendCount = 0;
        e.Length = 0;
        SendOrder[i] = 0;
    }
    SendCount = 0;
    SendTotal = 0;
}

void PacketBuffer::Clear_Receive_Side()
{
    for (int32_t i = 0; i < ReceiveEntryCount; ++i) {
        ReceiveEntries[i].Flags = 0;
        ReceiveEntries[i].Length = 0;
        ReceiveOrder[i] = 0;
    }
    ReceiveCount = 0;
    ReceiveTotal = 0;
}

// Also drops the debug display settings, so Set_Debug_Display has to be called after this, not
// before.
void PacketBuffer::Init()
{
    Clear_Send_Side();
    Clear_Receive_Side();
    Reset_Round_Trip();
    DebugOffset = 0;
    DebugSize = 0;
    DebugNames = nullptr;
    DebugNameCount = 0;
}

// Received packets and the round-trip figures are kept.
void PacketBuffer::Init_Send_Queue() { Clear_Send_Side(); }

// Slot numbers and queue positions are separate things. With order 0, 1, 2, popping position 0
// leaves 1, 2; the next push reuses slot 0 and the order becomes 1, 2, 0, still oldest first.
int PacketBuffer::Push_Outgoing(const void* data, int32_t length)
{
    if (SendCount >= SendEntryCount) return 0;
    if (!data || length <= 0 || length > LargestPacket) return 0;
    for (int32_t i = 0; i < SendEntryCount; ++i) {
        PacketSendEntry& e = SendEntries[i];
        if (e.Flags & PACKET_IN_USE) continue;
        if (!e.Buffer) return 0;
        e.Flags = PACKET_IN_USE;
        // The send times and count start at zero for each packet, so nothing carries over from the
        // slot's previous use.
        e.FirstSendTime = 0;
        e.LastSendTime = 0;
        e.SendCount = 0;
        e.Length = length;
        std::memcpy(e.Buffer, data, size_t(length));
        SendOrder[SendCount++] = i;
        ++SendTotal;
        return 1;
    }
    return 0;
}

// The position is a place in the order list, not a slot number. The caller's buffer must hold the
// entry's full Length, as no size is passed in; a null buffer discards the packet.
int PacketBuffer::Pop_Outgoing(void* buffer, int32_t* length, int32_t position)
{
    PacketSendEntry* e = Outgoing_At(position);
    if (!e) return 0;
    if (buffer) std::memcpy(buffer, e->Buffer, size_t(e->Length));
    if (length) *length = e->Length;
    e->Flags = 0;
    e->FirstSendTime = 0;
    e->LastSendTime = 0;
    e->SendCount = 0;
    e->Length = 0;
    // Later packets move down one place, so a loop that pops as it goes must look at the same
    // position again.
    for (int32_t i = position; i + 1 < SendCount; ++i) SendOrder[i] = SendOrder[i + 1];
    --SendCount;
    return 1;
}

// Answers the live entry, not a copy, so changes to its flags and times take effect in the queue.
// After a pop the same slot may hold another packet.
PacketSendEntry* PacketBuffer::Outgoing_At(int32_t position)
{
    if (position < 0 || position >= SendCount) return nullptr;
    PacketSendEntry* e = &SendEntries[SendOrder[position]];
    return (e->Flags & PACKET_IN_USE) ? e : nullptr;
}

int PacketBuffer::Push_Incoming(const void* data, int32_t length)
{
    // Comes before the full test, so a packet of bad size is refused without the queue-full
    // message.
    if (!data || length <= 0 || length > LargestPacket) return 0;
    if (ReceiveCount >= ReceiveEntryCount) {
        Debug_Print("HXF95 - Error - Receive queue full!\n");
        return 0;
    }
    for (int32_t i = 0; i < ReceiveEntryCount; ++i) {
        PacketReceiveEntry& e = ReceiveEntries[i];
        if (e.Flags & PACKET_IN_USE) continue;
        if (!e.Buffer) return 0;
        e.Flags = PACKET_IN_USE;
        e.Length = length;
        std::memcpy(e.Buffer, data, size_t(length));
        ReceiveOrder[ReceiveCount++] = i;
        ++ReceiveTotal;
        return 1;
    }
    return 0;
}

// Works as Pop_Outgoing does, so packets can be taken from the middle and the rest keep their
// order.
int PacketBuffer::Pop_Incoming(void* buffer, int32_t* length, int32_t position)
{
    PacketReceiveEntry* e = Incoming_At(position);
    if (!e) return 0;
    if (buffer) std::memcpy(buffer, e->Buffer, size_t(e->Length));
    if (length) *length = e->Length;
    e->Flags = 0;
    e->Length = 0;
    for (int32_t i = position; i + 1 < ReceiveCount; ++i) ReceiveOrder[i] = ReceiveOrder[i + 1];
    --ReceiveCount;
    return 1;
}

PacketReceiveEntry* PacketBuffer::Incoming_At(int32_t position)
{
    if (position < 0 || position >= ReceiveCount) return nullptr;
    PacketReceiveEntry* e = &ReceiveEntries[ReceiveOrder[position]];
    return (e->Flags & PACKET_IN_USE) ? e : nullptr;
}

// Up to 256 samples the mean is a plain average. After that SampleCount stays at 256 and the sum
// is kept at the scale of 256 samples, giving a moving average that needs no history.
void PacketBuffer::Record_Round_Trip(uint32_t ticks)
{
    if (SampleCount < 256) {
        ++SampleCount;
        SumTime += ticks;
        MeanTime = SumTime / uint32_t(SampleCount);
    } else {
        // Takes out one average sample and puts in the new one. With mean 20, sum 5120 and a new
        // value of 276, the sum becomes 5376 and the mean (5376 + 128) / 256, or 21. The 128
        // rounds to nearest.
        SumTime = SumTime - MeanTime + ticks;
        MeanTime = (SumTime + 128) / 256;
    }
    // Holds the peak until Reset_Round_Trip; later low values don't bring it down.
    if (ticks > WorstTime) WorstTime = ticks;
}

void PacketBuffer::Reset_Round_Trip()
{
    SumTime = 0;
    SampleCount = 0;
    MeanTime = 0;
    WorstTime = 0;
}

// Keeps the pointer rather than a copy, so the name table must outlive its use here. Offset and
// size are not checked until drawing.
void PacketBuffer::Set_Debug_Display(int32_t offset, int32_t size, const char* const* names, int32_t name_count)
{
    DebugOffset = offset;
    DebugSize = size;
    DebugNames = names;
    DebugNameCount = name_count;
}

void PacketBuffer::Debug_Screen_Print(int redraw)
{
    if (redraw) {
        Debug_Screen_Clear();
        Debug_Screen_Text_At("Send Queue", 0, 0, 2);
        Debug_Screen_Text_At("Receive Queue", 40, 0, 2);
    }
    // One side of the page: a short queue gets a row per entry, a long one columns of marks.
    auto side = [this](int x, int32_t capacity, bool sending) {
        // Runs over the capacity, not the count, so positions past the last packet are drawn blank
        // and overwrite what stood there before.
        for (int32_t i = 0; i < capacity; ++i) {
            const uint8_t* packet = nullptr;
            int32_t length = 0, count = 0, flags = 0;
            if (sending) {
                const PacketSendEntry* e = Outgoing_At(i);
                if (e) packet = e->Buffer, length = e->Length, count = e->SendCount, flags = e->Flags;
            } else {
                const PacketReceiveEntry* e = Incoming_At(i);
                if (e) packet = e->Buffer, length = e->Length, flags = e->Flags;
                // Received packets have no send count, so this column shows 1 once the packet has
                // been read.
                count = (flags & PACKET_READ) ? 1 : 0;
            }
            uint8_t type;
            int32_t id;
            Header_Of(packet, length, &type, &id);
            const int acked = sending ? (flags & PACKET_ACKNOWLEDGED) != 0 : (flags & PACKET_ACK_SENT) != 0;
            if (capacity > 16) {
                // Columns are 16 rows high and 13 characters wide: entry 20 goes to x + 13, row 6.
                Debug_Screen_Cursor(x + (i / 16) * 13, 2 + i % 16);
                if (!packet) {
                    Debug_Screen_Printf("____ _ _     ");
                } else {
                    // The remainders keep id and count within their fixed widths so columns don't
                    // run into each other.
                    Debug_Screen_Printf("%04d %d %d     ", int(id % 10000), int(count % 10), acked);
                }
                continue;
            }
            Debug_Screen_Cursor(x, 2 + i);
            if (!packet) {
                Debug_Screen_Printf("%-38s", "_____");
                continue;
            }
            Debug_Screen_Printf("%5d %3d %-5s ", int(id), int(count), Kind_Name(type));
            // Shows one field of the packet, low byte first. It must be 1 to 4 bytes long to fit
            // in value and must lie wholly inside the packet.
            if (DebugSize > 0 && DebugSize <= 4 && DebugOffset >= 0 && DebugOffset + DebugSize <= length) {
                uint32_t value = 0;
                for (int32_t b = 0; b < DebugSize; ++b) value |= uint32_t(packet[DebugOffset + b]) << (8 * b);
                // A value beyond the table prints as blanks, which also clears an older name.
                const char* name = (DebugNames && value < uint32_t(DebugNameCount)) ? DebugNames[value] : nullptr;
                Debug_Screen_Printf("%-12s", name ? name : "");
            }
        }
    };
    side(0, SendEntryCount, true);
    side(40, ReceiveEntryCount, false);
}
