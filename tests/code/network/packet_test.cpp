// Frame packets built from OutList and read back into DoList, and the rings
// themselves, against a scripted connection manager.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "code/network/event.h"
#include "code/interface/msglist.h"
#include "code/network/packet.h"
#include "code/network/queue.h"
#include "code/shell/globals.h"
#include "code/shell/pending.h"
#include "library/mono.h"
#include "tests/code/network/scripted_manager.h"
#include "tests/support/texts.h"

namespace {

// Each test starts and ends with empty queues and a fresh lock-step state, since all of these are
// globals.
class PacketTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override
    {
        Reset();
        GameType = 0;
        MPlayerCount = 0;
        PlayerId = 0;
        std::memset(PlayerIds, 0, sizeof PlayerIds);
        OnScreenMessages.Init(0, 0, 0, 0, 0);
        testsupport::Install_Texts(nullptr);
    }
    // Also called in the middle of tests. The id 0x21 is the one expected later in headers and in
    // events read back.
    static void Reset()
    {
        Init_Queue();
        MaxAhead = 3;
        PlayerId = 0x21;
        LockStep = LockStepState();
        // Marks a peer not heard from yet. A frame number of 0 would not do, as it is a real
        // frame.
        for (int32_t& frame : LockStep.TheirFrame) frame = -1;
    }
    // The packet built from what OutList holds now.
    static std::vector<uint8_t> Build(int max_length = FRAME_PACKET_DATA, int most = 64)
    {
        // Building moves the events from OutList to DoList as it writes them. The bytes are copied
        // out because FramePacket is one shared buffer that the next build overwrites.
        int taken = 0;
        const int length = Build_Frame_Packet(FramePacket, max_length, MaxAhead, 0, most, taken);
        return std::vector<uint8_t>(FramePacket, FramePacket + length);
    }
};

TEST_F(PacketTest, PackedRecordsAndTheirSizes)
{
    CommProtocol = 2;
    SendRate = 1;
    // Length is the 13-byte header plus the packed records. Three units with one order take 9
    // bytes for the first and 2 for each other unit, 13 in all; orders that differ take 9 each.
    // Read counts the header as an event too.
    struct Case {
        const char* Name;
        std::vector<GameEvent> Events;
        size_t Length;
        int Read;
    };
    GameEvent response = GameEvent::Plain(EVENT_RESPONSE_TIME);
    // This event keeps its value in byte 12, away from the start of the data, so it gets a case of
    // its own.
    response.Put8(12, 9);
    const std::vector<Case> cases = {
        {"no events", {}, 13, 1},
        {"one order three units",
         {GameEvent::Mega_Mission(0x3001, 2, 0x1111, 0x2222), GameEvent::Mega_Mission(0x3002, 2, 0x1111, 0x2222),
          GameEvent::Mega_Mission(0x3003, 2, 0x1111, 0x2222)},
         13 + 13,
         4},
        {"order then idle",
         {GameEvent::Mega_Mission(0x3001, 2, 0x1111, 0), GameEvent::With_Short(EVENT_IDLE, 0x3001)},
         13 + 9 + 3,
         3},
        {"two orders differ",
         {GameEvent::Mega_Mission(0x3001, 2, 0x1111, 0), GameEvent::Mega_Mission(0x3002, 3, 0x1111, 0)},
         13 + 9 + 9,
         3},
        {"response time", {response}, 13 + 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Reset();
        CommProtocol = 2;
        SendRate = 1;
        for (const GameEvent& event : c.Events) ASSERT_TRUE(OutList.Add(event));
        const std::vector<uint8_t> packet = Build();
        EXPECT_EQ(packet.size(), c.Length);
        EXPECT_EQ(OutList.Count, 0);
        EXPECT_EQ(DoList.Count, int(c.Events.size()));
        // The build left its own copies here; without this the count would include them.
        DoList.Clear();
        EXPECT_EQ(Read_Frame_Packet(packet.data(), int(packet.size())), c.Read);
        ASSERT_EQ(DoList.Count, c.Read);
        for (size_t i = 0; i < c.Events.size(); ++i) {
            // Place 0 holds the header, so the events start at 1.
            const GameEvent& read = DoList.At(int(i) + 1);
            EXPECT_EQ(read.Type(), c.Events[i].Type());
            // Bytes 6 to 12 are the event's data. What stands before them, such as frame and id,
            // is set when the packet is built and so differs from the original.
            EXPECT_EQ(std::vector<uint8_t>(read.Bytes + 6, read.Bytes + 13),
                      std::vector<uint8_t>(c.Events[i].Bytes + 6, c.Events[i].Bytes + 13));
        }
    }
    // DoList still holds the last case, the response time, whose value must be back in byte 12.
    EXPECT_EQ(DoList.At(1).Get8(12), 9);
}

TEST_F(PacketTest, HeaderFrameAndLimits)
{
    // Frame 10, MaxAhead 4, SendRate 5 under protocol 2: frame 15.
    Frame = 10;
    MaxAhead = 4;
    CommProtocol = 2;
    SendRate = 5;
    std::vector<uint8_t> packet = Build();
    // With nothing in OutList the packet is the header alone.
    ASSERT_EQ(packet.size(), 13u);
    EXPECT_EQ(packet[0], EVENT_FRAMEINFO);
    EXPECT_EQ(packet[1], 15);
    EXPECT_EQ(packet[5], 0x21);
    EXPECT_EQ(packet[12], 4);
    CommProtocol = 0;
    // Without the packed protocol the frame is simply 10 + 4. The 15 above is that 14 taken up to
    // a multiple of SendRate 5.
    EXPECT_EQ(Packet_Frame(4), 14u);

    // The largest serial packet takes the header and 14 whole records.
    for (int i = 0; i < 20; ++i) OutList.Add(GameEvent::With_Short(EVENT_IDLE, uint16_t(i)));
    packet = Build(195);
    EXPECT_EQ(packet.size(), 195u);
    // 195 is 13 + 14 * 13. Events 0 to 13 went out, so 6 of the 20 remain and number 14 is now the
    // first.
    EXPECT_EQ(OutList.Count, 6);
    EXPECT_EQ(OutList.First().Get16(6), 14);

    // A full DoList keeps the event in OutList and ends the send step.
    Reset();
    while (DoList.Count < DOLIST_SIZE) DoList.Add(GameEvent::Plain(EVENT_EMPTY));
    OutList.Add(GameEvent::Plain(EVENT_DESTRUCT));
    nettest::ScriptedManager manager;
    GameType = 4;
    // No event can be moved, so the result is 0, yet one packet still goes out.
    EXPECT_EQ(Send_Frame_Packets(manager, FramePacket, FRAME_PACKET_DATA, MaxAhead, 0), 0);
    EXPECT_EQ(OutList.Count, 1);
    EXPECT_EQ(manager.Packets.size(), 1u);
}

TEST_F(PacketTest, FullSendQueueSendsABareHeader)
{
    GameType = 3;
    MPlayerCount = 2;
    nettest::ScriptedManager manager;
    for (int i = 0; i < 8; ++i) OutList.Add(GameEvent::With_Short(EVENT_IDLE, uint16_t(i)));
    // With this many packets waiting, the events stay where they are and the header goes without
    // asking for an acknowledgement.
    manager.Queued = 4;
    EXPECT_EQ(Send_Frame_Packets(manager, FramePacket, FRAME_PACKET_DATA, MaxAhead, 0), 0);
    ASSERT_EQ(manager.Packets.size(), 1u);
    EXPECT_EQ(manager.Packets[0].Bytes.size(), 13u);
    EXPECT_FALSE(manager.Packets[0].Ack);
    EXPECT_EQ(OutList.Count, 8);
    manager.Queued = 2;
    // Takes five of the eight events, this time with an acknowledgement; the call after it gets
    // the other three.
    EXPECT_EQ(Send_Frame_Packets(manager, FramePacket, FRAME_PACKET_DATA, MaxAhead, 0), 5);
    EXPECT_EQ(OutList.Count, 3);
    EXPECT_TRUE(manager.Packets[1].Ack);
    manager.Queued = 0;
    EXPECT_EQ(Send_Frame_Packets(manager, FramePacket, FRAME_PACKET_DATA, MaxAhead, 5), 3);
    EXPECT_EQ(OutList.Count, 0);
    // The count passed in, the five events already sent, travels from byte 10 with its low byte
    // first.
    EXPECT_EQ(manager.Packets[2].Bytes[10], 5);
}

TEST_F(PacketTest, WrittenEventsReadBackInBothForms)
{
    // A fixed seed makes a failing round come up again on the next run.
    std::mt19937 random(12345);
    for (int protocol : {0, 2}) {
        for (int round = 0; round < 50; ++round) {
            SCOPED_TRACE(protocol);
            Reset();
            CommProtocol = uint8_t(protocol);
            SendRate = 1;
            std::vector<GameEvent> events;
            const int count = 1 + int(random() % 40);
            for (int i = 0; i < count; ++i) {
                GameEvent event = GameEvent::Plain(EventType(random() % EVENT_TYPE_COUNT));
                // A sync goes out as a packet of its own through Send_Frame_Sync, so it is
                // exchanged for an idle event here.
                if (event.Type() == EVENT_FRAMESYNC) event.Set_Type(EVENT_IDLE);
                // Runs of one order, as a group selection gives.
                const bool same = !events.empty() && random() % 2 == 0;
                for (int b = 6; b < 13; ++b) event.Put8(b, uint8_t(random()));
                if (same) {
                    event = events.back();
                    // Only the unit's number changes, which is the kind of run the packed form can
                    // write as a group.
                    event.Put16(6, uint16_t(random()));
                }
                events.push_back(event);
                OutList.Add(event);
            }
            const std::vector<uint8_t> packet = Build();
            // In the plain form 40 events take up to 13 + 40 * 13 = 533 bytes, so the build must
            // be able to empty the list in one packet.
            ASSERT_EQ(OutList.Count, 0);
            // Taken from DoList and not from events, because these copies have the frame and id
            // the build gave them.
            const std::vector<GameEvent> sent(&DoList.List[0], &DoList.List[DoList.Count]);
            DoList.Clear();
            // The header comes first in both forms.
            ASSERT_EQ(Read_Frame_Packet(packet.data(), int(packet.size())), count + 1);
            const int first = 1;
            for (int i = 0; i < count; ++i) {
                const GameEvent& read = DoList.At(first + i);
                const GameEvent& want = sent[size_t(i)];
                ASSERT_EQ(read.Type(), want.Type()) << i;
                EXPECT_EQ(read.Word(), want.Word());
                EXPECT_EQ(read.Id(), 0x21);
                const int type = want.Type();
                // The plain form carries whole records. The packed form sends only as many data
                // bytes as the type needs, so the rest cannot be compared.
                if (protocol == 0) {
                    EXPECT_EQ(0, std::memcmp(read.Bytes, want.Bytes, GameEvent::SIZE));
                } else if (type == EVENT_RESPONSE_TIME) {
                    EXPECT_EQ(read.Get8(12), want.Get8(12));
                } else {
                    EXPECT_EQ(0, std::memcmp(read.Bytes + 6, want.Bytes + 6, EventLengths[type])) << i;
                }
            }
        }
    }
}

TEST_F(PacketTest, ReadersIgnoreWhatDoesNotFit)
{
    CommProtocol = 2;
    SendRate = 1;
    for (int i = 0; i < 3; ++i) OutList.Add(GameEvent::Mega_Mission(uint16_t(0x3000 + i), 2, 0x1111, 0));
    OutList.Add(GameEvent::With_Short(EVENT_IDLE, 9));
    std::vector<uint8_t> packet = Build();
    ASSERT_EQ(packet.size(), 13u + 13u + 3u);
    // The records end at bytes 13, 22, 24, 26 and 29: header, the group's first unit, its two
    // others, idle. A record that is cut short is dropped, while the complete ones before it still
    // count.
    struct Case {
        const char* Name;
        int Length;
        int Read;
    };
    const Case cases[] = {
        {"under a header", 12, 0},
        {"the header", 13, 1},
        {"half the group's first", 20, 1},
        {"group's first", 22, 2},
        {"one byte of a unit", 23, 2},
        {"two units", 26, 4},
        {"idle cut", 28, 4},
        {"whole", 29, 5},
    };
    for (const Case& c : cases) {
        DoList.Clear();
        EXPECT_EQ(Read_Frame_Packet(packet.data(), c.Length), c.Read) << c.Name;
    }
    // A type outside the table ends the packet.
    packet[26] = 26;
    DoList.Clear();
    // Byte 26 is the idle event's type. The header and the three units before it are kept.
    EXPECT_EQ(Read_Frame_Packet(packet.data(), int(packet.size())), 4);
    CommProtocol = 0;
    DoList.Clear();
    EXPECT_EQ(Read_Frame_Packet(packet.data(), 12), 0);
}

TEST_F(PacketTest, ReceivedPacketsKeepThePeersCounts)
{
    CommProtocol = 0;
    nettest::ScriptedManager manager;
    Frame = 20;
    // The header names frame 23, that is 20 plus a MaxAhead of 3, and carries the 3 as well, so
    // the receiver can work back to 20.
    std::vector<uint8_t> packet = Build();
    // The peer built it on frame 20.
    EXPECT_EQ(Receive_Frame_Packet(manager, packet.data(), 7, int(packet.size())), RECEIVE_FIRST);
    EXPECT_EQ(LockStep.TheirFrame[0], 20);
    EXPECT_EQ(LockStep.TheirRecv[0], 0);
    // A packet shorter than a header and one from an unknown connection, 99, both give RECEIVE_OK,
    // so that result alone does not mean the packet was used.
    EXPECT_EQ(Receive_Frame_Packet(manager, packet.data(), 7, 12), RECEIVE_OK);
    EXPECT_EQ(Receive_Frame_Packet(manager, packet.data(), 99, int(packet.size())), RECEIVE_OK);

    // Counts compare across the 16-bit wrap.
    LockStep.TheirSent[0] = 65530;
    OutList.Add(GameEvent::Plain(EVENT_DESTRUCT));
    int taken = 0;
    // The peer now reports 2 events sent. Counted on from 65530 that is 8 further, so it is newer
    // and is taken.
    int length = Build_Frame_Packet(FramePacket, FRAME_PACKET_DATA, MaxAhead, 2, 64, taken);
    EXPECT_EQ(Receive_Frame_Packet(manager, FramePacket, 7, length), RECEIVE_OK);
    EXPECT_EQ(LockStep.TheirSent[0], 2);
    EXPECT_EQ(LockStep.TheirRecv[0], 1);
    // Makes the count 0xFFF0, or 65520, which lies 18 behind 2. An old packet like this must not
    // turn the count back.
    FramePacket[10] = 0xF0;
    FramePacket[11] = 0xFF;
    Receive_Frame_Packet(manager, FramePacket, 7, length);
    EXPECT_EQ(LockStep.TheirSent[0], 2);
    EXPECT_TRUE(Count_After(3, 65535));
    EXPECT_FALSE(Count_After(65535, 3));

    // Another scenario's sync packet.
    ScenarioCRC = 0x1234;
    // The packet carries the ScenarioCRC in force when it was sent, and the receiver compares it
    // with its own: equal first, then different.
    Send_Frame_Sync(manager, 0);
    ASSERT_EQ(manager.Packets.size(), 1u);
    EXPECT_EQ(Receive_Frame_Packet(manager, manager.Packets[0].Bytes.data(), 7, 13), RECEIVE_OK);
    ScenarioCRC = 0x4321;
    EXPECT_EQ(Receive_Frame_Packet(manager, manager.Packets[0].Bytes.data(), 7, 13), RECEIVE_OTHER_SCENARIO);
    ScenarioCRC = 0;

    // A full DoList.
    while (DoList.Count < DOLIST_SIZE) DoList.Add(GameEvent::Plain(EVENT_EMPTY));
    EXPECT_EQ(Receive_Frame_Packet(manager, packet.data(), 7, int(packet.size())), RECEIVE_OVERFLOW);
}

TEST_F(PacketTest, SerialSetUpPacketsDuringAGame)
{
    OnScreenMessages.Init(0, 0, 0, 0, 13);
    // Only text 337, the form of a chat line, has any content; other messages come out blank.
    testsupport::Install_Texts([](int number) { return number == 337 ? "%s: %s" : ""; });
    MPlayerCount = 2;
    std::vector<uint8_t> leave(19, 0);
    leave[0] = 'f';
    // The id of the player who leaves, the same 3 that the loop below puts in PlayerIds[1].
    leave[18] = 3;
    // The name starts at byte 1, the message at byte 46, and byte 74 is the sender's id. Name and
    // message are both longer than what may be shown.
    std::vector<uint8_t> chat(75, 0);
    chat[0] = 'h';
    std::memcpy(&chat[1], "ABCDEFGHIJKLMNOP", 16);
    std::memcpy(&chat[46], "0123456789012345678901234567", 28);
    chat[74] = 0x20;
    std::vector<uint8_t> own(13, 0);
    own[0] = EVENT_FRAMEINFO;
    std::vector<uint8_t> other = own;
    // The only difference from the machine's own packet, and enough to make it the peer's.
    other[4] = 2 << 3;
    struct Case {
        const char* Name;
        std::vector<uint8_t> Packet;
        int Length;
        bool Startup;
        int Result;
    };
    // Several packets come both whole and one byte short, as the length has to fit before the
    // content counts.
    const std::vector<Case> cases = {
        {"leave short", leave, 18, false, SERIAL_IGNORE},
        {"leave", leave, 19, false, SERIAL_PLAYER_LEFT},
        {"other leave", {'i', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 19, false, SERIAL_PLAYER_LEFT},
        {"other leave at start-up", {'i', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 19, true,
         SERIAL_IGNORE},
        {"chat short", chat, 74, false, SERIAL_IGNORE},
        {"chat", chat, 75, false, SERIAL_IGNORE},
        {"set-up", {'e'}, 1, false, SERIAL_IGNORE},
        {"empty", {}, 0, false, SERIAL_IGNORE},
        {"own", own, 13, false, SERIAL_OWN_PACKET},
        {"own cut", own, 12, false, SERIAL_IGNORE},
        {"peer's", other, 13, false, SERIAL_LOCK_STEP},
    };
    // The leaving player is the one the packet names, or the opponent.
    int removed = 0;
    for (const Case& c : cases) {
        // A leave packet changes the table, so each case gets the two players back.
        MPlayerCount = 2;
        PlayerId = 0x21;
        PlayerIds[0] = 0x21;
        PlayerIds[1] = 3;
        EXPECT_EQ(Check_Serial_Packet(c.Packet.data(), c.Length, c.Startup), c.Result) << c.Name;
        if (MPlayerCount == 1) ++removed;
    }
    // One for each kind of leave during a game; the short packet and the one at start-up remove
    // nobody.
    EXPECT_EQ(removed, 2);
    MPlayerCount = 2;
    // The chat case in the loop already left a line, which would upset the count.
    OnScreenMessages.Init(0, 0, 0, 0, 13);
    EXPECT_EQ(Check_Serial_Packet(chat.data(), 75, false), SERIAL_IGNORE);
    ASSERT_EQ(OnScreenMessages.Num_Messages(), 1);
    // Name and message are cut to 11 and 23 characters.
    EXPECT_STREQ(OnScreenMessages.MessageHead->Text, "ABCDEFGHIJK: 01234567890123456789012");
    // The high digit of the id 0x20 is the colour, 2.
    EXPECT_EQ(OnScreenMessages.MessageHead->Colour, MultiplayerColours[2]) << "the sender's text colour";
    // With no opponent left, even a proper frame packet is ignored and no lock step begins.
    MPlayerCount = 1;
    EXPECT_EQ(Check_Serial_Packet(other.data(), 13, false), SERIAL_IGNORE);
}

TEST_F(PacketTest, TheSixtyFifthCommandIsLost)
{
    // Switched on so that the queue's failure message reaches the debug screen, and off again at
    // the end for the other tests.
    DebugDisplayOn = 1;
    Debug_Screen_Clear();
    for (int i = 0; i < OUTLIST_SIZE; ++i) ASSERT_TRUE(Post_Options_Request());
    EXPECT_FALSE(Post_Exit_Event());
    EXPECT_EQ(OutList.Count, 64);
    // The process number keeps two runs at the same time from writing one file.
    const std::string path = ::testing::TempDir() + "korvane_queue_" + std::to_string(::getpid()) + ".txt";
    ASSERT_TRUE(Debug_Screen_View(path.c_str()));
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(path.c_str());
    // After 64 events the tail has come round to 0, where the head still is. Only the count tells
    // a full ring from an empty one.
    EXPECT_NE(text.str().find("Queue Add failed Count 64 size 64 tail 0 head 0"), std::string::npos) << text.str();
    Debug_Screen_Clear();
    DebugDisplayOn = 0;
}

TEST_F(PacketTest, DoListRunsDueEventsAndCleansBehindTheHead)
{
    // Nothing is live here, so the events only get their executed flags.
    Frame = 10;
    OutList.Add(GameEvent::Plain(EVENT_OPTIONS));
    // One call takes the event out of OutList, runs it and cleans it away, so nothing remains.
    Process_Events();
    EXPECT_EQ(DoList.Count, 0);

    GameEvent future = GameEvent::Plain(EVENT_OPTIONS);
    future.Set_Frame(12);
    // Placed at the head on purpose: it is not due until frame 12, while the three behind it are.
    DoList.Add(future);
    for (int i = 0; i < 3; ++i) DoList.Add(GameEvent::Plain(EVENT_OPTIONS));
    Execute_DoList_Single();
    EXPECT_FALSE(DoList.At(0).Executed());
    EXPECT_TRUE(DoList.At(1).Executed());
    Clean_DoList();
    // Cleaning stops at the first event not yet run, so the three finished ones stay behind it.
    EXPECT_EQ(DoList.Count, 4);
    // Now the head is due as well. Once it has run, nothing holds the others back and all four go.
    Frame = 12;
    Execute_DoList_Single();
    Clean_DoList();
    EXPECT_EQ(DoList.Count, 0);
}

}  // namespace
