/*
 * Carries game events between the local queues and network packets. On the way out,
 * Send_Frame_Packets has Build_Frame_Packet write a header and move events from the head of
 * OutList into both the packet and DoList, so this machine runs them on the same frame as its
 * peers. On the way in, Receive_Frame_Packet first updates the peer's entries in LockStep from the
 * header, then Read_Frame_Packet unpacks the events into DoList. CommProtocol picks the layout in
 * both directions, so both ends must use the same value. Check_Serial_Packet stands apart and
 * sorts a serial packet by its first byte.
 */
#include "code/network/packet.h"

#include <cstdio>
#include <cstring>

#include "code/interface/mouse.h"
#include "code/interface/msglist.h"
#include "code/interface/printer.h"
#include "code/network/connmgr.h"
#include "code/network/queue.h"
#include "code/network/serialgame.h"
#include "code/shell/globals.h"
#include "code/shell/pending.h"
#include "code/world/house.h"
#include "code/world/housetype.h"
#include "library/shell.h"


namespace {

constexpr int TEXT_CHAT_LINE = 337;
constexpr int CHAT_PACKET_SIZE = 75;
constexpr int SERIAL_ID_PACKET_SIZE = 19;

// Reads low byte first, one byte at a time, so a field may sit at an odd address and the host's
// byte order doesn't matter.
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The header is itself an event record: bytes 6 to 9 hold a checksum, 10 and 11 the sender's event
// count, 12 max_ahead. Receive_Frame_Packet subtracts byte 12 from the frame, so max_ahead must
// fit in 8 bits.
void Write_Header(uint8_t* buffer, EventType type, uint32_t frame, uint32_t value, uint16_t my_sent, int32_t max_ahead)
{
    GameEvent header;
    header.Set_Type(type);
    header.Set_Frame(frame);
    header.Set_House_Index(Local_House_Index());
    header.Set_Id(PlayerId);
    header.Put32(6, value);
    header.Put16(10, my_sent);
    header.Put8(12, uint8_t(max_ahead));
    std::memcpy(buffer, header.Bytes, GameEvent::SIZE);
}

// The head of OutList stamped for sending and added to DoList; false, with
// the event left where it is, when DoList is full.
bool Take_Head(uint32_t word, GameEvent& event)
{
    // The stamp goes on a copy. The caller removes the head with OutList.Next() after success, so
    // a refused event stays queued unchanged.
    event = OutList.First();
    event.Set_Word(word);
    event.Set_Id(PlayerId);
    return DoList.Add(event);
}

// The frame and house every event of this machine's packet carries.
uint32_t Packet_Word(uint32_t frame) { return (frame & GameEvent::FRAME_MASK) | (uint32_t(Local_House_Index()) << 27); }

// Compares bytes 8 to 12, which is the payload without bytes 6 and 7. Those two are what a
// continued group stores for each further event.
bool Same_Order(const GameEvent& a, const GameEvent& b)
{
    return a.Get8(8) == b.Get8(8) && a.Get16(9) == b.Get16(9) && a.Get16(11) == b.Get16(11);
}

// Appends whole 13-byte records after the header. With max_length 40 the length goes 13, 26, 39,
// so two events fit and the third waits in OutList.
int Build_Raw(uint8_t* buffer, int max_length, uint32_t frame, int max_events, int& taken)
{
    const uint32_t word = Packet_Word(frame);
    int length = GameEvent::SIZE;
    while (taken < max_events && OutList.Count > 0 && length + GameEvent::SIZE <= max_length) {
        GameEvent event;
        if (!Take_Head(word, event)) break;
        std::memcpy(buffer + length, event.Bytes, GameEvent::SIZE);
        length += GameEvent::SIZE;
        OutList.Next();
        ++taken;
    }
    return length;
}

// Leaves out each event's frame, house and id, since the header already carries them. An event
// becomes a type byte and its payload; a run of EVENT_MEGAMISSION events with the same order
// shares one type byte, one count byte and one payload, then adds two bytes per further event.
int Build_Packed(uint8_t* buffer, int max_length, uint32_t frame, int max_events, int& taken)
{
    const uint32_t word = Packet_Word(frame);
    int length = GameEvent::SIZE;
    GameEvent previous;
    // Stays -1 unless the last event written was an EVENT_MEGAMISSION, because the reader expects
    // a group's two-byte entries to follow it without a gap.
    int group = -1;  // the open group's count byte
    while (taken < max_events && OutList.Count > 0) {
        const GameEvent& head = OutList.First();
        const int type = head.Type();
        // A type outside the EventLengths table has no known size, so the event is dropped and not
        // counted in taken.
        if (type < 0 || type >= EVENT_TYPE_COUNT) {
            OutList.Next();
            continue;
        }
        const int payload = EventLengths[type];
        // The count is a single byte, so a group closes at 255 and the next event opens a new one.
        const bool continues = type == EVENT_MEGAMISSION && group >= 0 && buffer[group] < 255 &&
                               Same_Order(head, previous);
        // For a payload of p bytes, three events with the same order take p + 2, then 2, then 2,
        // or p + 6 in all.
        const int size = continues ? 2 : (type == EVENT_MEGAMISSION ? payload + 2 : payload + 1);
        // Tested before Take_Head, so an event that doesn't fit isn't put into DoList and can go
        // in the next packet.
        if (length + size > max_length) break;
        GameEvent event;
        if (!Take_Head(word, event)) break;
        uint8_t* out = buffer + length;
        if (continues) {
            out[0] = uint8_t(event.Get16(6));
            out[1] = uint8_t(event.Get16(6) >> 8);
            ++buffer[group];
        } else if (type == EVENT_MEGAMISSION) {
            out[0] = uint8_t(type);
            out[1] = 1;
            std::memcpy(out + 2, event.Bytes + 6, size_t(payload));
            group = length + 1;
        } else {
            out[0] = uint8_t(type);
            // This event keeps its value in byte 12 of the record, not from byte 6 on; Read_Packed
            // puts it back there.
            if (type == EVENT_RESPONSE_TIME) {
                out[1] = event.Get8(12);
            } else {
                std::memcpy(out + 1, event.Bytes + 6, size_t(payload));
            }
            group = -1;
        }
        length += size;
        previous = event;
        OutList.Next();
        ++taken;
    }
    return length;
}

// The header is a record of the same size, so an EVENT_FRAMEINFO header is added and counted like
// the rest. A partial record at the end is ignored. On -1 the records added before the failure
// remain in DoList.
int Read_Raw(const uint8_t* packet, int length)
{
    int added = 0;
    for (int at = 0; at + GameEvent::SIZE <= length; at += GameEvent::SIZE) {
        GameEvent event;
        std::memcpy(event.Bytes, packet + at, GameEvent::SIZE);
        if (event.Type() == EVENT_FRAMESYNC) continue;
        // The flag arrives with the sender's record; if it were left set, the execute loops would
        // skip the event.
        event.Set_Executed(false);
        if (!DoList.Add(event)) return -1;
        ++added;
    }
    return added;
}

// Formatting a line per event costs more than the packet itself; only a
// shell that prints debug lines gets them.
bool Debug_Print_Wanted() { return Current_Shell_Hooks().Debug_Print != Default_Shell_Hooks().Debug_Print; }

bool Add_Read(const GameEvent& event, bool print)
{
    if (print) {
        char line[64];
        std::snprintf(line, sizeof line, "HXF95 - Adding event type %d to queue\n", event.Type());
        Debug_Print(line);
    }
    return DoList.Add(event);
}

// Reuses one record for the whole packet. The frame, house and id read from the header stay in
// bytes 1 to 5, while the type and bytes 6 to 12 are replaced for each event.
int Read_Packed(const uint8_t* packet, int length)
{
    GameEvent work;
    int added = 0;
    int at = 0;
    const bool print = Debug_Print_Wanted();
    // The packet must open with its 13-byte header.
    if (length < GameEvent::SIZE) return 0;
    if (int8_t(packet[0]) == EVENT_FRAMESYNC) return 0;
    if (int8_t(packet[0]) != EVENT_FRAMEINFO) return 0;
    work.Set_Word(Get32(packet + 1));
    work.Set_Executed(false);
    work.Set_Id(packet[5]);
    work.Set_Type(EVENT_FRAMEINFO);
    std::memcpy(work.Bytes + 6, packet + 6, 7);
    if (!Add_Read(work, print)) return -1;
    ++added;
    at = GameEvent::SIZE;
    while (at < length) {
        const int type = int8_t(packet[at]);
        if (type < 0 || type >= EVENT_TYPE_COUNT) break;
        const int payload = EventLengths[type];
        const int size = 1 + payload + (type == EVENT_MEGAMISSION ? 1 : 0);
        // A record cut off by the packet's end stops the reading; the events already added stay
        // and are counted.
        if (at + size > length) break;
        // Payloads can be shorter than 7 bytes, so without this the previous event's tail would
        // remain in the record.
        std::memset(work.Bytes + 6, 0, 7);
        work.Set_Type(type);
        int count = 1;
        if (type == EVENT_MEGAMISSION) {
            count = packet[at + 1];
            std::memcpy(work.Bytes + 6, packet + at + 2, size_t(payload));
        } else if (type == EVENT_RESPONSE_TIME) {
            work.Put8(12, packet[at + 1]);
        } else {
            std::memcpy(work.Bytes + 6, packet + at + 1, size_t(payload));
        }
        at += size;
        if (!Add_Read(work, print)) return -1;
        ++added;
        // The group's first event was added above, hence the start at 1. A count of 3 reads two
        // more entries, 4 bytes, each replacing bytes 6 and 7 alone. A count of 0 still yields
        // that first event.
        for (int i = 1; i < count && at + 2 <= length; ++i) {
            work.Put16(6, Get16(packet + at));
            at += 2;
            if (!Add_Read(work, print)) return -1;
            ++added;
        }
    }
    return added;
}

}  // namespace

uint32_t Packet_Frame(int32_t max_ahead)
{
    uint32_t frame = uint32_t(Frame) + uint32_t(max_ahead);
    if (CommProtocol == 2 && SendRate > 0) {
        const uint32_t rate = uint32_t(SendRate);
        // Rounds up in whole numbers: with Frame 100, max_ahead 7 and rate 5, (107 + 4) / 5 * 5 is
        // 110. A frame already on a multiple, such as 105, stays put.
        frame = (frame + rate - 1) / rate * rate;
    }
    return frame & GameEvent::FRAME_MASK;
}

// Puts ScenarioCRC where a frame packet has its history checksum, which lets the receiver tell
// whether both sides run the same scenario. No events go with it and the ack argument is off.
void Send_Frame_Sync(ConnectionManager& manager, uint16_t my_sent)
{
    uint8_t packet[GameEvent::SIZE];
    Write_Header(packet, EVENT_FRAMESYNC, Packet_Frame(MaxAhead), ScenarioCRC, my_sent, MaxAhead);
    manager.Direct_Send(packet, GameEvent::SIZE, false, -1);
}

int Build_Frame_Packet(uint8_t* buffer, int max_length, int32_t max_ahead, uint16_t my_sent, int max_events,
                       int& taken)
{
    taken = 0;
    // Nothing is written and taken stays 0, which also ends the loop in Send_Frame_Packets.
    if (CommProtocol > 2 || max_length < GameEvent::SIZE) return 0;
    const uint32_t frame = Packet_Frame(max_ahead);
    // CRCHistory is used as a ring of 32 entries: frame 100 reads entry 4. The checksum belongs to
    // the current Frame, while the header's frame lies max_ahead or more further on.
    Write_Header(buffer, EVENT_FRAMEINFO, frame, LockStep.CRCHistory[Frame & 31], my_sent, max_ahead);
    if (CommProtocol == 0) return Build_Raw(buffer, max_length, frame, max_events, taken);
    return Build_Packed(buffer, max_length, frame, max_events, taken);
}

int Send_Frame_Packets(ConnectionManager& manager, uint8_t* buffer, int max_length, int32_t max_ahead,
                       uint16_t my_sent)
{
    int most = OutList.Count;
    bool one_packet = false;
    // Sends less when packets are piling up: with four or more queued just a header goes out, with
    // two or three a single packet of at most 5 events. The total is then capped by what OutList
    // holds and DoList has room for.
    if (GameType == 3) {
        const int queued = manager.Direct_Send_Count(-1);
        if (queued >= 4) {
            most = 0;
            one_packet = true;
        } else if (queued >= 2) {
            most = 5;
            one_packet = true;
        }
        if (most > OutList.Count) most = OutList.Count;
        if (most > DOLIST_SIZE - DoList.Count) most = DOLIST_SIZE - DoList.Count;
    }
    int sent = 0;
    // The body runs at least once, so a header goes out even when there are no events, keeping
    // peers informed of this machine's frame. A pass that takes nothing ends the loop, or a full
    // DoList would keep it going forever.
    for (;;) {
        const bool ack = most != 0 && OutList.Count > 0 && MPlayerCount != 1;
        int taken = 0;
        // The header states the events sent before this packet, not those inside it: with my_sent
        // 10 and 4 events in the first packet, the second says 14.
        const int length =
            Build_Frame_Packet(buffer, max_length, max_ahead, uint16_t(my_sent + sent), most - sent, taken);
        if (length > 0) manager.Direct_Send(buffer, length, ack, -1);
        manager.Service();
        sent += taken;
        // A full DoList leaves the rest for a later frame.
        if (one_packet || OutList.Count == 0 || taken == 0 || sent >= most) break;
    }
    return sent;
}

int Read_Frame_Packet(const uint8_t* packet, int length)
{
    if (CommProtocol == 0) return Read_Raw(packet, length);
    return Read_Packed(packet, length);
}

int Receive_Frame_Packet(ConnectionManager& manager, const uint8_t* packet, int id, int length)
{
    if (length < GameEvent::SIZE) return RECEIVE_OK;
    const int peer = manager.Peer_Index(id);
    if (peer < 0 || peer >= MAX_PEERS) return RECEIVE_OK;
    int result = RECEIVE_OK;
    // Undoes the sender's look-ahead: an execution frame of 107 with max_ahead 7 gives 100.
    const int32_t frame = int32_t(Get32(packet + 1) & GameEvent::FRAME_MASK) - int32_t(packet[12]);
    // Moves forward only, so a repeated or late packet can't set the peer back. The value -1 marks
    // a peer not yet heard from.
    if (frame > LockStep.TheirFrame[peer]) {
        if (LockStep.TheirFrame[peer] == -1) result = RECEIVE_FIRST;
        LockStep.TheirFrame[peer] = frame;
    }
    const uint16_t sent = Get16(packet + 10);
    if (Count_After(sent, LockStep.TheirSent[peer])) LockStep.TheirSent[peer] = sent;
    const int type = int8_t(packet[0]);
    // A synchronisation packet ends here, after its header has updated LockStep, and adds nothing
    // to DoList.
    if (type == EVENT_FRAMESYNC) {
        return Get32(packet + 6) != ScenarioCRC ? RECEIVE_OTHER_SCENARIO : result;
    }
    const int added = Read_Frame_Packet(packet, length);
    if (added < 0) return RECEIVE_OVERFLOW;
    // The header was counted as one of the added events, so it is taken off again: a header and 3
    // events give added 4 and raise TheirRecv by 3. That keeps it comparable with TheirSent, which
    // counts events alone.
    if (type == EVENT_FRAMEINFO && added > 0) LockStep.TheirRecv[peer] = uint16_t(LockStep.TheirRecv[peer] + added - 1);
    return result;
}

int Check_Serial_Packet(const uint8_t* packet, int length, bool startup)
{
    if (length < 1) return SERIAL_IGNORE;
    const uint8_t kind = packet[0];
    // At start-up 'i' and 'j' don't count as leaving; they fall through to the 'd' to 'k' test and
    // are ignored.
    const bool leaving = startup ? kind == 'f' : (kind == 'f' || kind == 'i' || kind == 'j');
    if (leaving) {
        if (length < SERIAL_ID_PACKET_SIZE) return SERIAL_IGNORE;
        // Byte 18 is the last of the 19 required above. The other two kinds pass -1 in its place.
        Remove_Serial_Player(kind == 'f' ? packet[18] : -1, 0);
        return SERIAL_PLAYER_LEFT;
    }
    if (kind == 'h') {
        if (length < CHAT_PACKET_SIZE) return SERIAL_IGNORE;
        char name[12] = {};
        char message[24] = {};
        // Both copies stop one byte short of the zeroed arrays, so the text is terminated even if
        // the packet's isn't.
        std::memcpy(name, packet + 1, sizeof name - 1);
        std::memcpy(message, packet + 46, sizeof message - 1);
        const char* format = Text_String(TEXT_CHAT_LINE);
        char line[160];
        Format_Names(line, sizeof line, format, name, message);
        // The colour is the high half of the last byte of the 75: 0x30 gives 3.
        const int colour = packet[74] >> 4;
        OnScreenMessages.Post_Message_Line(line, Player_Text_Colour(colour), House::MESSAGE_STYLE, 600, 0, 0);
        MapScreen.Mark_Dirty(false);
        return SERIAL_IGNORE;
    }
    // Set-up letters not handled above stop here, so a lock-step packet must not open with a byte
    // in this range.
    if (kind >= 'd' && kind <= 'k') return SERIAL_IGNORE;
    if (MPlayerCount == 1) return SERIAL_IGNORE;
    if (length < GameEvent::SIZE) return SERIAL_IGNORE;
    // Bits 27 to 30 are where Packet_Word stores the house index, so a match means this machine's
    // own packet came back.
    if (int((Get32(packet + 1) >> 27) & 15) == Local_House_Index()) return SERIAL_OWN_PACKET;
    return SERIAL_LOCK_STEP;
}
