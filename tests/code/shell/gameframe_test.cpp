// The game frame over the demo mission: its counters, its length in ticks,
// the end-of-mission flags, a request raised while it waits, the palette's
// colour effects and the lobby packets its Call_Back takes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "code/interface/mouse.h"
#include "code/interface/msglist.h"
#include "code/network/ipxaddr.h"
#include "code/network/ipxmgr.h"
#include "code/network/lobby.h"
#include "code/network/mpmenu.h"
#include "code/network/mpsettings.h"
#include "code/network/sync.h"
#include "code/shell/cmdline.h"
#include "code/shell/gameframe.h"
#include "code/shell/globals.h"
#include "code/shell/options.h"
#include "code/shell/pending.h"
#include "code/world/housetype.h"
#include "code/world/scenario.h"
#include "library/globals.h"
#include "library/keyboard.h"
#include "library/timer.h"
#include "platform/config.h"
#include "platform/timer.h"
#include "platform/window.h"
#include "tests/code/world/runner_fixture.h"
#include "tests/support/key_procedure.h"
#include "tests/support/tempdir.h"
#include "tests/support/texts.h"
#include "tools/scenario_writer.h"
#include "tools/simrun/runner.h"

namespace {

// At file scope because the movie hook is a lambda without captures and can reach nothing in the
// fixture.
std::vector<std::string> Shown;

// Loads the demo mission through the runner into a fresh directory, with a headless window and a
// clock that moves only when told to. Tests start at game speed 0, without the focus and with no
// request pending; those that need waiting or keys change that themselves.
class GameFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.Entered());
        platform::Mutable_Config().Video = platform::VideoBackend::Headless;
        platform::Mutable_Config().ManualClock = true;
        platform::Reset_Window_State();
        ASSERT_NE(platform::Create_Main_Window("frame", 640, 400, testsupport::Key_Procedure), nullptr);
        Clock = new TimerSystem(60, false);
        Runner_Start_Up();
        const WholeScenario world = Demo_Scenario(false);
        Dir.Write("SCG01EA.INI", world.Text);
        Dir.Write("SCG01EA.BIN", std::vector<unsigned char>(world.Map.begin(), world.Map.end()));
        RunnerOptions options;
        options.Seed = 3;
        std::string error;
        ASSERT_TRUE(Runner_Load("SCG01EA", options, error)) << error;
        Shown.clear();
        // Records the name in place of playing the movie, so the end of a mission can be checked
        // by what it would have shown.
        FrontEnd.Show_Movie = [](const char* name, int, bool) { Shown.push_back(name); };
        Options.Set_Game_Speed(0);
        GameInFocus = 0;
        PendingRequest = 0;
        Keyboard::Clear();
    }
    void TearDown() override
    {
        // The world is left first, while the clock and the window still exist.
        runnertest::Leave_World();
        PlayerRestarts = false;
        PendingRequest = 0;
        GameInFocus = 1;
        CommProtocol = 0;
        DesiredFrameRate = 30;
        Keyboard::Clear();
        delete Clock;
        // Cleared along with the deleted clock, so that nothing later reaches it through this
        // pointer.
        ActiveTimerSystem = nullptr;
        platform::Mutable_Config().ManualClock = false;
        platform::Destroy_Main_Window();
        platform::Reset_Window_State();
    }
    // Moves the manual clock by whole periods of the 60-a-second timer.
    void Tick(int ticks = 1) { platform::Advance_Clock(Clock->Period() * uint32_t(ticks)); }

    testsupport::WorkingDir Dir;
    TimerSystem* Clock = nullptr;
};

TEST_F(GameFrameTest, SixHundredFramesAtSpeedZeroCountEveryFrameAndFourTimeUnitsEach)
{
    // Loading may have left time on the record, so only the difference is checked: 600 frames of 4
    // units make 2400.
    const int32_t time = ScoreRecord.MissionTime;
    const int32_t clock = SystemClock.Time();
    Frame = 0;
    for (int i = 0; i < 600; ++i) ASSERT_FALSE(Run_Game_Frame()) << i;
    EXPECT_EQ(Frame, 600);
    EXPECT_EQ(ScoreRecord.MissionTime, time + 2400);
    // Speed 0 never waits.
    EXPECT_EQ(SystemClock.Time(), clock);
}

// The network rate counts only for types 3 and 4 with a protocol set, and then gives 60 / rate
// ticks: 30 gives 2, 15 gives 4 even at speed 0, and 90 gives 0 by whole division. A rate of 0 or
// below falls back on the game speed, as do the cases without a protocol or with type 0.
TEST_F(GameFrameTest, AFrameLastsTheGameSpeedOrTheNetworkRate)
{
    struct Case {
        uint8_t Type;
        uint8_t Protocol;
        int32_t Rate;
        int32_t Speed;
        int32_t Ticks;
    } cases[] = {
        {0, 0, 30, 4, 4},  {0, 2, 30, 4, 4},  {3, 0, 30, 4, 4},  {3, 2, 30, 4, 2},
        {3, 2, 90, 4, 0},  {3, 2, 0, 4, 4},   {3, 2, -5, 3, 3},  {4, 2, 15, 0, 4},
    };
    for (const Case& c : cases) {
        GameType = c.Type;
        CommProtocol = c.Protocol;
        DesiredFrameRate = c.Rate;
        Options.Set_Game_Speed(c.Speed);
        EXPECT_EQ(Frame_Ticks(), c.Ticks) << int(c.Type) << " " << c.Rate;
    }
    // Back to a plain game, so that the frame below is timed by its speed and not by the last
    // case's rate of 15.
    GameType = 0;
    CommProtocol = 0;
    // On the clock: a frame at speed 4 waits out its four ticks.
    Options.Set_Game_Speed(4);
    const int32_t before = SystemClock.Time();
    ASSERT_FALSE(Run_Game_Frame());
    EXPECT_EQ(SystemClock.Time() - before, 4);
}

TEST_F(GameFrameTest, AWinAndALossInOneFrameHandleTheWinAndDropTheLoss)
{
    // Both flags are raised before the frame, so one call has to choose between them. A single
    // movie in Shown and both flags down mean that the loss does not come up in a later frame
    // either.
    PlayerWins = PlayerLoses = true;
    Run_Game_Frame();
    EXPECT_EQ(Shown, std::vector<std::string>{WinMovie});
    EXPECT_FALSE(PlayerWins);
    EXPECT_FALSE(PlayerLoses);
    EXPECT_FALSE(PlayerRestarts);
}

TEST_F(GameFrameTest, AKeyThatRaisesARequestWhileWaitingHoldsTheRestOfTheInput)
{
    // SetUp took the focus away, and this test needs its keys read. Speed 6 makes the frame wait,
    // which is when they are taken.
    GameInFocus = 1;
    Options.Set_Game_Speed(6);
    // "R" asks for the resign box; the key after it stays queued.
    ASSERT_TRUE(platform::Headless_Input("press R\npress G"));
    ASSERT_FALSE(Run_Game_Frame());
    EXPECT_EQ(PendingRequest, 2);
    // The G is still in the queue: reading stopped once the request was up.
    EXPECT_NE(Keyboard::Check(), 0);
}

TEST_F(GameFrameTest, ThePaletteEffectsRunOnTheClock)
{
    // The timers are made on the first call.
    Animate_Palette();
    // Three bytes a colour, so this is colour 255, the one that pulses. It is set after the first
    // call, which may itself have changed it.
    uint8_t* pulse = GamePalette + 255 * 3;
    pulse[0] = pulse[1] = pulse[2] = 16;
    PulseRising = true;
    // Colours 32 to 38 get their own offset as red, which makes each one's place traceable through
    // the rotation.
    for (int i = 0; i < 7; ++i) GamePalette[(32 + i) * 3] = uint8_t(i);
    // Whatever phase the timers are in, 105 ticks hold 15 pulses and 7
    // rotations, one tick with both.
    std::vector<int> blues;
    int installs = 0;
    uint8_t last = pulse[2];
    for (int tick = 0; tick < 105; ++tick) {
        Tick();
        installs += Animate_Palette();
        // Only changes are recorded, and every pulse makes one. From 16 the value climbs by 5 to
        // 61, stops at 63 where 66 would be too much, then falls by 5 from 58.
        if (pulse[2] != last) blues.push_back(last = pulse[2]);
    }
    // A pulse every 7 ticks and a rotation every 15 give 15 + 7 changes in 105 ticks. One tick
    // holds both and installs the palette once, hence 21.
    EXPECT_EQ(installs, 21);
    EXPECT_EQ(blues, (std::vector<int>{21, 26, 31, 36, 41, 46, 51, 56, 61, 63, 58, 53, 48, 43, 38}));
    // Seven rotations of seven colours bring each back to its place.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(GamePalette[(32 + i) * 3], i);
    // One rotation more: 38 goes to 32, the rest move up one.
    for (int tick = 0; tick < 15; ++tick) {
        Tick();
        Animate_Palette();
    }
    EXPECT_EQ(GamePalette[32 * 3], 6);
    EXPECT_EQ(GamePalette[33 * 3], 0);
    EXPECT_EQ(GamePalette[38 * 3], 5);
    // Without a tick nothing changes.
    EXPECT_FALSE(Animate_Palette());
}

// A lobby packet of 46 bytes: command, name, body.
std::vector<uint8_t> Lobby(int command, const char* name, const char* text, uint8_t id, uint32_t game)
{
    // Zeroed first, so short names and texts end in zeros and the bytes not set below are known.
    std::vector<uint8_t> packet(46, 0);
    packet[0] = uint8_t(command);
    // At most 12 bytes, so a longer name fills bytes 1 to 12 and leaves no terminator; the text
    // does the same in bytes 13 to 36.
    std::memcpy(&packet[1], name, std::min<size_t>(std::strlen(name), 12));
    std::memcpy(&packet[13], text, std::min<size_t>(std::strlen(text), 24));
    packet[37] = 0xCE;
    packet[38] = 0xFA;
    packet[41] = id;
    // Lowest byte first: 0x01020304 is stored as 04 03 02 01 in bytes 42 to 45.
    for (int b = 0; b < 4; ++b) packet[42 + b] = uint8_t(game >> (8 * b));
    return packet;
}

// Copies the texts of the messages on screen from the head of the list onwards; with no message
// the result is empty.
std::vector<std::string> Lines()
{
    std::vector<std::string> lines;
    for (TextLabel* label = OnScreenMessages.MessageHead; label;
         label = static_cast<TextLabel*>(label->Next_Node())) {
        lines.emplace_back(label->Text);
    }
    return lines;
}

// The packet carries 12 bytes of the long name and 24 of the long text, but 11 and 23 characters
// are shown: the last byte of each field is given up to the terminator.
TEST_F(GameFrameTest, LobbyMessagesReadTheirFieldsOnlyAndFormatSafely)
{
    // Static so that the lambda without captures can read it; text 337 is the format under test.
    static const char* format;
    auto texts = [] { testsupport::Install_Texts([](int number) -> const char* { return number == 337 ? format : ""; }); };
    std::strcpy(GameName, "abc");
    // A message belongs to this game when its number equals the checksum of the game's name.
    const uint32_t ours = Compute_Name_CRC(GameName);
    int kept = 0;
    const IpxAddress sender;
    struct Case {
        const char* Format;
        const char* Name;
        const char* Text;
        uint32_t Game;
        const char* Line;  // null: not shown
    } cases[] = {
        {"%s : %s", "Ana", "salut", ours, "Ana : salut"},
        // Another game's message is not shown without -MESSAGES.
        {"%s : %s", "Ana", "salut", ours ^ 0x9999, nullptr},
        // Name and text fill their fields to the brim and stop there.
        {"%s>%s", "ABCDEFGHIJKLMNO", "0123456789012345678901234567", ours, "ABCDEFGHIJK>01234567890123456789012"},
        // A format that does not take exactly two names gives way to the plain one.
        {"%s %d %s", "Bo", "x", ours, "Bo: x"},
        {"%s", "Bo", "y", ours, "Bo: y"},
        {"%s%s%s", "Bo", "z", ours, "Bo: z"},
    };
    for (const Case& c : cases) {
        format = c.Format;
        texts();
        OnScreenMessages.Init(0, 0, 6, 84, 13);
        // Emptied for each case, so that a filled buffer afterwards can only come from this
        // packet.
        LastChatMessage[0] = '\0';
        const std::vector<uint8_t> packet = Lobby(10, c.Name, c.Text, 0x23, c.Game);
        Handle_Lobby_Packet(packet.data(), int32_t(packet.size()), sender);
        kept += LastChatMessage[0] != '\0';
        const std::vector<std::string> lines = Lines();
        if (c.Line) {
            ASSERT_EQ(lines.size(), 1u) << c.Format;
            EXPECT_EQ(lines[0], c.Line);
        } else {
            EXPECT_TRUE(lines.empty()) << c.Game;
        }
    }
    // Five of the six cases are shown and kept; the other game's message is neither.
    EXPECT_EQ(kept, 5);
    // A short packet is not read at all.
    OnScreenMessages.Init(0, 0, 6, 84, 13);
    // The packet is whole and would be shown; only the stated length of 40 is short, ending before
    // the id at 41 and the game number at 42.
    const std::vector<uint8_t> packet = Lobby(10, "Ana", "salut", 0x23, ours);
    Handle_Lobby_Packet(packet.data(), 40, sender);
    EXPECT_TRUE(Lines().empty());
    // A colour past the six players' shows in the system's own colour, which prints.
    const std::vector<uint8_t> odd = Lobby(10, "Ana", "salut", 0xF3, ours);
    format = "%s: %s";
    texts();
    Handle_Lobby_Packet(odd.data(), int32_t(odd.size()), sender);
    ASSERT_NE(OnScreenMessages.MessageHead, nullptr);
    EXPECT_EQ(OnScreenMessages.MessageHead->Colour, SYSTEM_TEXT_COLOUR);
    OnScreenMessages.Init(0, 0, 0, 0, 13);
    GameName[0] = '\0';
    LastChatMessage[0] = '\0';
}

// Name and address must both match the sender's. Of the four, 13 shares only the name and 14 only
// the address, so these two stay, in their old order.
TEST_F(GameFrameTest, ASignOffDropsEveryConnectionOfThatNameAndAddress)
{
    const int32_t flags = IpxConnections.Flags;
    IpxConnections.Flags |= 1;
    const uint8_t net[4] = {0, 0, 0, 1};
    const uint8_t a_node[6] = {1, 2, 3, 4, 5, 6};
    const uint8_t b_node[6] = {9, 9, 9, 9, 9, 9};
    const IpxAddress a(net, a_node), b(net, b_node);
    // Two connections in a row match: dropping one renumbers the rest.
    ASSERT_TRUE(IpxConnections.Add_Peer(11, "Ana", a));
    ASSERT_TRUE(IpxConnections.Add_Peer(12, "Ana", a));
    ASSERT_TRUE(IpxConnections.Add_Peer(13, "Ana", b));
    ASSERT_TRUE(IpxConnections.Add_Peer(14, "Bo", a));
    const std::vector<uint8_t> packet = Lobby(8, "Ana", "", 0, 0);
    Handle_Lobby_Packet(packet.data(), int32_t(packet.size()), a);
    ASSERT_EQ(IpxConnections.Peer_Count(), 2);
    EXPECT_EQ(IpxConnections.Peer_Id(0), 13);
    EXPECT_EQ(IpxConnections.Peer_Id(1), 14);
    while (IpxConnections.Peer_Count() > 0) IpxConnections.Remove_Peer(IpxConnections.Peer_Id(0));
    // The connections are global, so the flags go back to what they were once the remaining peers
    // are gone.
    IpxConnections.Flags = flags;
}

}  // namespace
