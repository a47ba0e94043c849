// The lock step's waits, pacing and synchronisation check on the manual
// clock, against a scripted connection manager.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "code/network/event.h"
#include "code/network/queue.h"
#include "code/network/sync.h"
#include "code/shell/globals.h"
#include "code/shell/pending.h"
#include "library/keyboard.h"
#include "library/random.h"
#include "library/shell.h"
#include "library/timer.h"
#include "platform/config.h"
#include "platform/timer.h"
#include "tests/code/network/scripted_manager.h"
#include "tests/support/tempdir.h"

namespace {

// A manager with a latency of the test's choosing and packets to hand out.
class WaitManager : public nettest::ScriptedManager {
public:
    // Peers' delay as the look-ahead and timing sums see it; a test changes Lag between calls to
    // get another result.
    uint32_t Latency() override { return Lag; }
    // Hands out the queued packets oldest first, one a call, and returns 0 once none is left,
    // which is how a wait sees a silent network. Each packet is passed off as coming from the
    // first peer, so Ids must not be empty while packets are queued.
    int Direct_Receive(void* buffer, int32_t* length, int32_t* id) override
    {
        if (Incoming.empty()) return 0;
        const std::vector<uint8_t> packet = Incoming.front();
        Incoming.pop_front();
        std::memcpy(buffer, packet.data(), packet.size());
        *length = int32_t(packet.size());
        *id = Ids[0];
        return 1;
    }
    // Records the id and takes it out of Ids, so the peers behind it move down one index. The
    // per-peer arrays of LockStep have to close up in the same way, which the silent peer test
    // checks.
    int Remove_Peer(int32_t id) override
    {
        Removed.push_back(id);
        for (size_t i = 0; i < Ids.size(); ++i) {
            if (Ids[i] == id) Ids.erase(Ids.begin() + long(i));
        }
        return 1;
    }
    uint32_t Lag = 10;
    std::deque<std::vector<uint8_t>> Incoming;
    std::vector<int32_t> Removed;
};

std::vector<uint8_t> Bytes(const GameEvent& event) { return {event.Bytes, event.Bytes + GameEvent::SIZE}; }

// Reads from the current directory, where the reports are written. A file that is not there gives
// an empty string, so a search in it fails the test.
std::string Read(const char* name)
{
    std::ifstream file(name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Sets up a two player game with this machine as the first player of the table and no peer heard
// from. Nearly all of the state is global, so SetUp fills it and TearDown puts it back for the
// next test.
class SyncTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.Entered());
        platform::Mutable_Config().ManualClock = true;
        System = new TimerSystem(60, false);
        // Every pass of a wait moves the clock on by one tick.
        ShellHooks hooks = Current_Shell_Hooks();
        Old = hooks;
        // The timer system is looked up at each call, so this hook may run only while one exists.
        // With it a wait of 3600 ticks takes as many passes and no real time.
        hooks.Call_Back = [] { platform::Advance_Clock(ActiveTimerSystem.load()->Period()); };
        Install_Shell_Hooks(hooks);
        Boxes.clear();
        FrontEnd.Message_Box = [](int text, int b1, int b2) {
            Boxes.push_back({text, b1, b2});
            return Answer;
        };
        Answer = 0;
        Init_Queue();
        LockStep = LockStepState();
        // -1 stands for a peer that has sent nothing yet; 0 would already be a frame reached.
        for (int32_t& frame : LockStep.TheirFrame) frame = -1;
        GameType = 3;
        MPlayerCount = 2;
        PlayerIds[0] = 0x10;
        PlayerIds[1] = 0x21;
        PlayerId = 0x10;
        MaxAhead = 3;
        GameActive = 1;
        GameConnections = &Manager;
    }
    void TearDown() override
    {
        // The old hooks go back before the timer system is deleted, because the test's Call_Back
        // uses its period.
        Install_Shell_Hooks(Old);
        delete System;
        ActiveTimerSystem = nullptr;
        platform::Mutable_Config().ManualClock = false;
        FrontEnd.Message_Box = nullptr;
        GameConnections = nullptr;
        Keyboard::Clear();
        Init_Queue();
        GameType = 0;
        MPlayerCount = 0;
        PlayerIds[0] = PlayerIds[1] = 0;
        PlayerId = 0;
        MaxAhead = 3;
        GameActive = 0;
        Frame = 0;
        for (int32_t& timing : PlayerTiming) timing = -1;
    }

    struct Box {
        int Text, Button1, Button2;
        bool operator==(const Box&) const = default;
    };
    // Static because the Message_Box lambda captures nothing and can reach only static data; for
    // that reason SetUp has to empty it for each test.
    static inline std::vector<Box> Boxes;
    static inline int Answer = 0;
    ShellHooks Old{};
    TimerSystem* System = nullptr;
    testsupport::WorkingDir Dir;
    WaitManager Manager;
};

// A peer at frame 20 with MaxAhead 3 lets us run frame 22 but not 23. Packets it sent that we have
// not received also hold us back. The counts are 16 bits and compared by their difference: sent 2
// against received 65535 is 3 packets missing, while sent 65535 against received 2 is none.
TEST_F(SyncTest, PeersReadyWithinTheLookAheadAndTheCountsAcrossTheWrap)
{
    struct Case {
        int32_t Frame;
        uint16_t Sent, Recv;
        bool Ready;
    };
    const Case cases[] = {
        {22, 4, 4, true},   {23, 4, 4, false},      {20, 5, 4, false},
        {20, 2, 65535, false}, {20, 65535, 2, true}, {20, 3, 3, true},
    };
    for (const Case& c : cases) {
        LockStep.TheirFrame[0] = 20;
        LockStep.TheirSent[0] = c.Sent;
        LockStep.TheirRecv[0] = c.Recv;
        Frame = c.Frame;
        EXPECT_EQ(Peers_Ready(Manager), c.Ready) << c.Frame << " " << c.Sent << "/" << c.Recv;
    }
}

TEST_F(SyncTest, StartUpWaitEndsOnAFirstPacketOrTimesOutWithText333)
{
    GameEvent sync = GameEvent::Plain(EVENT_FRAMESYNC);
    // An event for frame 3 with a look-ahead of 3 in byte 12 puts the peer at frame 0.
    sync.Set_Frame(3);
    sync.Put32(6, ScenarioCRC);
    sync.Put8(12, 3);
    Manager.Incoming.push_back(Bytes(sync));
    EXPECT_EQ(Wait_For_Frame(true, Manager, 120, 180, 3600, FramePacket, FRAME_PACKET_DATA), WAIT_OK);
    EXPECT_EQ(LockStep.TheirFrame[0], 0);

    // Nobody answers: 3600 ticks later the game ends with its box.
    Frame = 0;
    // The first wait left the peer at frame 0; it has to count as unheard again for the second
    // wait to run to its time-out.
    for (int32_t& frame : LockStep.TheirFrame) frame = -1;
    // Only the packets of the second wait are to be counted: 3600 / 120 gives at least 30.
    Manager.Packets.clear();
    const int32_t start = System->Ticks_Since_Start();
    Process_Multiplayer_Events(Manager);
    EXPECT_GE(System->Ticks_Since_Start() - start, 3600);
    EXPECT_LT(System->Ticks_Since_Start() - start, 3700);
    EXPECT_EQ(Boxes, (std::vector<Box>{{333, 37, 0}}));
    EXPECT_EQ(GameActive, 0);
    // The FRAMESYNC went out at once and again every 120 ticks.
    EXPECT_GE(Manager.Packets.size(), 30u);
    EXPECT_EQ(Manager.Packets[0].Bytes[0], EVENT_FRAMESYNC);
}

TEST_F(SyncTest, EscapeInTheWaitDialogEndsTheGameWithoutABox)
{
    // Queued before the call, so the key is already there when the wait looks for input. The same
    // wait without it would run to its time-out and show a box.
    Keyboard::Queue.Put(0x101B);
    Frame = 0;
    Process_Multiplayer_Events(Manager);
    EXPECT_TRUE(Boxes.empty());
    EXPECT_EQ(GameActive, 0);
}

// Each of the three senders puts one event in OutList, which is emptied between the steps so that
// a count of 1 or 0 belongs to the last call alone.
TEST_F(SyncTest, PeriodicEventsSetTheLookAhead)
{
    LockStep.MySent = 6;
    struct Case {
        uint8_t Mode;
        uint32_t Lag;
        int Ahead;
    };
    for (const Case& c : {Case{1, 10, 5}, Case{3, 10, 2}, Case{3, 80, 10}}) {
        GameType = c.Mode;
        Manager.Lag = c.Lag;
        OutList.Clear();
        Send_Response_Time(Manager);
        ASSERT_EQ(OutList.Count, 1);
        EXPECT_EQ(OutList.First().Type(), EVENT_RESPONSE_TIME);
        EXPECT_EQ(OutList.First().Get8(12), c.Ahead) << int(c.Mode) << " " << c.Lag;
    }
    // Only the first player of the table sends it.
    PlayerId = 0x21;
    // Without this the event of the last case would still be counted.
    OutList.Clear();
    Send_Response_Time(Manager);
    EXPECT_EQ(OutList.Count, 0);

    // 60 / 4 ticks a frame = 15 frames a second; 40 x 15 / 120 = 5, taken
    // up to 6, below 3 x 3.
    PlayerId = 0x10;
    CommProtocol = 2;
    SendRate = 3;
    Manager.Lag = 40;
    PlayerTiming[0] = 4;
    PlayerTiming[1] = -1;
    Send_Timing(Manager);
    EXPECT_EQ(OutList.Count, 0) << "a player has not reported yet";
    // The slowest player decides: the 4 ticks of the first player give 60 / 4 = 15, where the 2
    // reported here would give 30.
    PlayerTiming[1] = 2;
    Send_Timing(Manager);
    ASSERT_EQ(OutList.Count, 1);
    EXPECT_EQ(DesiredFrameRate, 15);
    EXPECT_EQ(OutList.First().Get16(6), 15);
    EXPECT_EQ(OutList.First().Get16(8), 9);

    OutList.Clear();
    // 30 ticks over 10 frames are sent as 3 ticks a frame, and both counters then start again from
    // zero.
    ProcessTicks = 30;
    ProcessFrames = 10;
    Send_Process_Time(Manager);
    ASSERT_EQ(OutList.Count, 1);
    EXPECT_EQ(OutList.First().Get16(6), 3);
    EXPECT_EQ(ProcessTicks + ProcessFrames, 0);
}

TEST_F(SyncTest, TheCrcDrawsTheGeneratorAndAMismatchStopsTheGame)
{
    // With no objects in the game the CRC is one number of the generator folded into zero. The
    // same seed is set twice so that the test can draw that number itself; computing the CRC moves
    // the generator on.
    Seed_Runtime_Random(5);
    Compute_Game_CRC();
    Seed_Runtime_Random(5);
    uint32_t expected = 0;
    Fold_CRC(expected, uint32_t(Runtime_Random()));
    EXPECT_EQ(GameCRC, expected);

    Frame = 40;
    // The history is a ring of 32 frames indexed by the low five bits: frame 37 is slot 5 and
    // frame 35 slot 3. An event for frame 40 with a look-ahead of 3 was built on frame 37.
    LockStep.CRCHistory[37 & 31] = 0x1234;
    LockStep.CRCHistory[35 & 31] = 0x5555;
    auto info = [](uint32_t crc, uint8_t ahead) {
        GameEvent event = GameEvent::Plain(EVENT_FRAMEINFO);
        event.Set_Frame(40);
        event.Put32(6, crc);
        event.Put8(12, ahead);
        return event;
    };
    EXPECT_EQ(Check_Frame_Info(info(0x1234, 3), &Manager), FRAMEINFO_OK);
    // 40 - 32 = 8 falls in the same slot as frame 40 itself, so the ring no longer tells the two
    // apart.
    EXPECT_EQ(Check_Frame_Info(info(0x9999, 32), &Manager), FRAMEINFO_OK) << "byte 12 of 32 is not compared";
    // Under protocol 2 a look-ahead of 3 with SendRate 5 was built 5 frames back.
    CommProtocol = 2;
    SendRate = 5;
    // Frame 40 - 5 = 35 is looked up here; the slot of frame 37 holds another value and would not
    // match.
    EXPECT_EQ(Check_Frame_Info(info(0x5555, 3), &Manager), FRAMEINFO_OK);
    CommProtocol = 0;
    EXPECT_TRUE(Boxes.empty());

    Answer = 1;
    EXPECT_EQ(Check_Frame_Info(info(0x9999, 3), &Manager), FRAMEINFO_STOP);
    EXPECT_EQ(Boxes, (std::vector<Box>{{334, 686, 183}}));
    const std::string dump = Read("CRC08.TXT");
    // Slot 5 is the one of frame 37, and the value is written in hexadecimal.
    EXPECT_NE(dump.find("CRC[5]=1234\n"), std::string::npos);
    EXPECT_NE(dump.find("\nRandom Number:"), std::string::npos);
    EXPECT_NE(dump.find("My Frame:40\n"), std::string::npos);

    // The first button goes on without the peers.
    Answer = 0;
    EXPECT_EQ(Check_Frame_Info(info(0x9999, 3), &Manager), FRAMEINFO_DROPPED);
    EXPECT_EQ(Manager.Removed, (std::vector<int32_t>{7}));
}

// At frame 5 with MaxAhead 3 a peer must be past frame 2. Those at 4 and 6 are, the one at 2 is
// not, so peer 9 alone is waited for and removed after 300 ticks.
TEST_F(SyncTest, ASilentPeerIsDroppedAfterTheTimeOutAndALeavingOneAtOnce)
{
    Manager.Ids = {7, 9, 11};
    LockStep.TheirFrame[0] = 4;
    LockStep.TheirFrame[1] = 2;
    LockStep.TheirFrame[2] = 6;
    Frame = 5;
    const int32_t start = System->Ticks_Since_Start();
    EXPECT_EQ(Wait_For_Frame(false, Manager, 24, 180, 300, FramePacket, FRAME_PACKET_DATA), WAIT_OK);
    EXPECT_GE(System->Ticks_Since_Start() - start, 300);
    EXPECT_EQ(Manager.Removed, (std::vector<int32_t>{9}));
    EXPECT_EQ(LockStep.TheirFrame[0], 4);
    // The third peer's frame moved down into the gap, in step with its id in the manager.
    EXPECT_EQ(LockStep.TheirFrame[1], 6);

    GameEvent exit = GameEvent::Plain(EVENT_EXIT);
    exit.Set_Id(7);
    Remove_Exiting_Player(exit, &Manager);
    EXPECT_EQ(Manager.Removed, (std::vector<int32_t>{9, 7}));
    EXPECT_EQ(LockStep.TheirFrame[0], 6);
}

TEST_F(SyncTest, TheTooLateReportNamesTheEventAndItsSender)
{
    // Index 1 belongs to PlayerIds[1], 0x21, the sender set in the event below.
    std::strcpy(MPlayerNames[1], "Bruno");
    struct Case {
        int Type;
        const char* Line;
    };
    // A type with a name is written by name, and 40 as its plain number.
    for (const Case& c : {Case{EVENT_GAMESPEED, "Type:       GAMESPEED\n"}, Case{40, "Type:       40\n"}}) {
        GameEvent event;
        event.Set_Type(c.Type);
        event.Set_Frame(8);
        event.Set_Id(0x21);
        // The event was due on frame 8, so it comes one frame late.
        Frame = 9;
        Write_Too_Late_Report(event);
        const std::string report = Read("toolate.txt");
        // A search from the back limited to position 0 finds the text only at the very start of
        // the report.
        EXPECT_EQ(report.rfind("--------- Event data: -------------------\n", 0), 0u);
        EXPECT_NE(report.find(c.Line), std::string::npos) << report;
        EXPECT_NE(report.find("MPlayerID:  0021\nPlayer's Name: Bruno----------- My data:"), std::string::npos);
        EXPECT_NE(report.find("Frame:9\nMaxAhead:3\n"), std::string::npos);
    }
    // TearDown leaves the names alone, so the test clears its own.
    MPlayerNames[1][0] = '\0';
}

}  // namespace
