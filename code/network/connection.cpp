/*
 * Carries packets over an unreliable channel by numbering them, keeping them queued until
 * acknowledged and sorting out what arrives. Submit_Packet only queues; Resend_Pending does the
 * sending and repeating when Service runs, so Service must be called regularly. Accept_Packet
 * takes raw input, answers ADATA with an ACK and tracks the longest unbroken run of ids in
 * LastInOrderId. Take_Packet hands data to the caller and marks entries read, and Drain_Incoming
 * later removes them. The two sides share one Queue, whose entry flags pass work from one step to
 * the next.
 */
#include "code/network/connection.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "library/timer.h"

// The shifts fix the byte order whatever the host's own: id 0x01020304 is written as 04 03 02 01.
// Header_Magic and Header_Id reverse this and need a whole header to read.
void Put_Reliable_Header(uint8_t* out, uint16_t magic, uint8_t type, int32_t id)
{
    const uint32_t u = uint32_t(id);
    out[0] = uint8_t(magic);
    out[1] = uint8_t(magic >> 8);
    out[2] = type;
    out[3] = uint8_t(u);
    out[4] = uint8_t(u >> 8);
    out[5] = uint8_t(u >> 16);
    out[6] = uint8_t(u >> 24);
}

uint16_t Header_Magic(const uint8_t* packet) { return uint16_t(packet[0] | packet[1] << 8); }

int32_t Header_Id(const uint8_t* packet)
{
    return int32_t(uint32_t(packet[3]) | uint32_t(packet[4]) << 8 | uint32_t(packet[5]) << 16 |
                   uint32_t(packet[6]) << 24);
}

// BuildBuffer is sized from LargestPacket, so LargestPacket must stay declared first in the class.
// A failed allocation leaves it null, and Submit_Packet then refuses everything.
Connection::Connection(int32_t largest_data, uint16_t magic, uint32_t retry_delta, uint32_t max_retries,
                       int32_t timeout)
    : LargestPacket((largest_data > 0 ? largest_data : 0) + RELIABLE_HEADER_SIZE),
      BuildBuffer(new (std::nothrow) uint8_t[size_t(LargestPacket)]()),
      MagicNumber(magic),
      RetryDelta(retry_delta),
      MaxRetries(max_retries),
      Timeout(timeout)
{
}

Connection::~Connection() { delete[] BuildBuffer; }

int Connection::Service()
{
    // A failed connection returns 0 before any draining, so its read entries stay queued.
    if (!Resend_Pending()) return 0;
    return Drain_Incoming() ? 1 : 0;
}

uint32_t Connection::Time() { return uint32_t(SystemClock.Time()); }

const char* Connection::Packet_Kind_Name(int32_t type)
{
    switch (type) {
    case PACKET_ADATA: return "ADATA";
    case PACKET_NDATA: return "NDATA";
    case PACKET_ACK: return "ACK";
    default: return nullptr;
    }
}

ReliableConnection::ReliableConnection(int32_t send_entries, int32_t receive_entries, int32_t largest_data,
                                       uint16_t magic, uint32_t retry_delta, uint32_t max_retries, int32_t timeout)
    : Connection(largest_data, magic, retry_delta, max_retries, timeout),
      Queue(new PacketBuffer(send_entries, receive_entries, LargestPacket)),
      NdataReceived(0), AdataReceived(0), NextNdataId(0), NextAdataId(0), LastInOrderId(-1), LastReadId(-1)
{
}

ReliableConnection::~ReliableConnection() { delete Queue; }

// Ids restart at 0 along with an empty queue. The peer must restart too, because only ADATA with
// id 0 can begin the new sequence.
void ReliableConnection::Init()
{
    NdataReceived = 0;
    AdataReceived = 0;
    NextNdataId = 0;
    NextAdataId = 0;
    LastInOrderId = -1;
    LastReadId = -1;
    Queue->Init();
}

int ReliableConnection::Submit_Packet(const void* data, int32_t length, int ack_wanted)
{
    if (!BuildBuffer || length < 0 || length > Largest_Data() || (length > 0 && !data)) return 0;
    // ADATA and NDATA are numbered apart, so unacknowledged packets leave no gaps in the sequence
    // that the receiver waits for.
    int32_t& counter = ack_wanted ? NextAdataId : NextNdataId;
    Put_Reliable_Header(BuildBuffer, MagicNumber, ack_wanted ? PACKET_ADATA : PACKET_NDATA, counter);
    if (length > 0) std::memcpy(BuildBuffer + RELIABLE_HEADER_SIZE, data, size_t(length));
    if (!Queue->Push_Outgoing(BuildBuffer, length + RELIABLE_HEADER_SIZE)) return 0;
    // The id is used up only once the packet is queued. Counting a refused packet would leave a
    // gap that stops delivery at the other end.
    ++counter;
    return 1;
}

// Only sets the flag; the next Resend_Pending records the round trip and removes the entry. An id
// no longer queued, as from a repeated ACK, is ignored.
void ReliableConnection::Acknowledge(int32_t id)
{
    for (int32_t i = 0; i < Queue->Send_Count(); ++i) {
        PacketSendEntry* e = Queue->Outgoing_At(i);
        if (e && e->Buffer[2] == PACKET_ADATA && Header_Id(e->Buffer) == id) {
            e->Flags |= PACKET_ACKNOWLEDGED;
            return;
        }
    }
}

int ReliableConnection::Accept_Packet(const void* packet_in, int32_t length)
{
    const uint8_t* packet = static_cast<const uint8_t*>(packet_in);
    // A packet that no entry could hold, or with no whole header, never reaches a caller's buffer.
    if (!packet || length < RELIABLE_HEADER_SIZE || length > LargestPacket) return 0;
    if (Header_Magic(packet) != MagicNumber) return 0;
    const uint8_t type = packet[2];
    const int32_t id = Header_Id(packet);

    if (type == PACKET_ACK) {
        Acknowledge(id);
        return 1;
    }

    const int32_t free_entries = Queue->Receive_Capacity() - Queue->Receive_Count();
    if (type == PACKET_NDATA) {
        if (free_entries <= 1 || !Queue->Push_Incoming(packet, length)) return 0;
        ++NdataReceived;
        return 1;
    }
    if (type != PACKET_ADATA) return 0;
    // Ids count up from 0; a negative one could never be delivered and would hold its entry for good.
    if (id < 0) return 0;

    bool fresh = LastInOrderId == -1 || id > LastInOrderId;
    if (fresh) {
        for (int32_t i = 0; i < Queue->Receive_Count(); ++i) {
            const PacketReceiveEntry* e = Queue->Incoming_At(i);
            if (e && e->Buffer[2] == PACKET_ADATA && Header_Id(e->Buffer) == id) {
                fresh = false;
                break;
            }
        }
    }
    if (fresh) {
        // The last free entry is kept for the packet that continues the sequence. With
        // LastInOrderId 4, ids 6 and 7 waiting and one entry free, 8 is refused without an ACK and
        // will be sent again, while 5 is taken.
        if (free_entries <= 1 && id != LastInOrderId + 1) return 0;
        if (!Queue->Push_Incoming(packet, length)) return 0;
        ++AdataReceived;
        if (id == LastInOrderId + 1) {
            LastInOrderId = id;
            bool moved = true;
            // Entries can lie in any order, so the scan repeats until nothing moves. In the same
            // example, 5 closes the gap and LastInOrderId runs on to 7.
            while (moved) {
                moved = false;
                for (int32_t i = 0; i < Queue->Receive_Count(); ++i) {
                    const PacketReceiveEntry* e = Queue->Incoming_At(i);
                    if (e && e->Buffer[2] == PACKET_ADATA && Header_Id(e->Buffer) == LastInOrderId + 1) {
                        ++LastInOrderId;
                        moved = true;
                    }
                }
            }
        }
    }
    uint8_t ack[RELIABLE_HEADER_SIZE];
    Put_Reliable_Header(ack, MagicNumber, PACKET_ACK, id);
    // Duplicates are acknowledged as well, since the earlier ACK may have been lost and the sender
    // would go on repeating the packet.
    Send(ack, RELIABLE_HEADER_SIZE);
    return 1;
}

int ReliableConnection::Take_Packet(void* buffer, int32_t* length)
{
    for (int32_t i = 0; i < Queue->Receive_Count(); ++i) {
        PacketReceiveEntry* e = Queue->Incoming_At(i);
        if (!e || (e->Flags & PACKET_READ)) continue;
        const uint8_t type = e->Buffer[2];
        if (type == PACKET_ADATA) {
            // ADATA is held back until its turn, while NDATA is handed out as soon as the scan
            // meets it.
            if (Header_Id(e->Buffer) != LastReadId + 1) continue;
            ++LastReadId;
        } else if (type != PACKET_NDATA) {
            continue;
        }
        e->Flags |= PACKET_READ;
        const int32_t data = e->Length - RELIABLE_HEADER_SIZE;
        // With a null buffer the packet still counts as read and its data is lost to the caller.
        if (buffer && data > 0) std::memcpy(buffer, e->Buffer + RELIABLE_HEADER_SIZE, size_t(data));
        if (length) *length = data;
        return 1;
    }
    return 0;
}

// Returns 0 when a packet has gone too long without an ACK, though the remaining entries are still
// sent in that pass.
int ReliableConnection::Resend_Pending()
{
    const uint32_t now = Time();
    for (int32_t i = 0; i < Queue->Send_Count();) {
        PacketSendEntry* e = Queue->Outgoing_At(i);
        if (e && (e->Flags & PACKET_ACKNOWLEDGED)) {
            if (e->Buffer[2] == PACKET_ADATA) Queue->Record_Round_Trip(now - e->FirstSendTime);
            Queue->Pop_Outgoing(nullptr, nullptr, i);
            // The index stays put after a removal, so the entry that now has it is checked too.
            continue;
        }
        ++i;
    }
    int healthy = 1;
    for (int32_t i = 0; i < Queue->Send_Count(); ++i) {
        PacketSendEntry* e = Queue->Outgoing_At(i);
        if (!e) continue;
        if (e->SendCount == 0 || now - e->LastSendTime > RetryDelta) {
            Send(e->Buffer, e->Length);
            e->LastSendTime = now;
            if (e->SendCount == 0) {
                e->FirstSendTime = now;
                // NDATA expects no ACK, so one send completes it and the next pass removes it
                // without recording a round trip.
                if (e->Buffer[2] == PACKET_NDATA) e->Flags |= PACKET_ACKNOWLEDGED;
            }
            ++e->SendCount;
        }
        if (e->Flags & PACKET_ACKNOWLEDGED) continue;
        // With MaxRetries 3, the fourth send brings SendCount to 4 and reports failure in the same
        // pass. The timeout is measured from first to last send, so it can only trip after a
        // resend.
        if (MaxRetries != 0xFFFFFFFFu && uint32_t(e->SendCount) > MaxRetries) healthy = 0;
        if (Timeout != -1 && e->LastSendTime - e->FirstSendTime > uint32_t(Timeout)) healthy = 0;
    }
    return healthy;
}

int ReliableConnection::Drain_Incoming()
{
    for (int32_t i = 0; i < Queue->Receive_Count();) {
        const PacketReceiveEntry* e = Queue->Incoming_At(i);
        if (e && (e->Flags & PACKET_READ)) {
            const uint8_t type = e->Buffer[2];
            // The newest ADATA in sequence stays even after it is read: with LastInOrderId 7, ids
            // 5 and 6 are removed, and 7 goes once 8 has arrived.
            if (type == PACKET_NDATA || (type == PACKET_ADATA && Header_Id(e->Buffer) < LastInOrderId)) {
                Queue->Pop_Incoming(nullptr, nullptr, i);
                continue;
            }
        }
        ++i;
    }
    return 1;
}
