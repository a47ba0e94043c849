/*
 * Plays both ends of a serial game on the headless port. Bytes given to Headless_Serial_Feed reach
 * SerialConnections, while Peer_Call_Back, installed as the shell's Call_Back hook, drains what
 * this side wrote and lets Peer answer in the middle of Link_Test. Sign-off, the modem echo and
 * the removal of players are checked too. The connection, the hooks and the player tables are
 * globals, so the fixtures set them up for each test and put them back after it.
 */
#include "tests/support/texts.h"
#include "code/network/serialgame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "code/interface/msglist.h"
#include "code/network/connection.h"
#include "code/network/event.h"
#include "code/network/nullmodem.h"
#include "code/shell/globals.h"
#include "code/shell/pending.h"
#include "code/world/house.h"
#include "code/world/scenario.h"
#include "library/endian.h"
#include "library/keyboard.h"
#include "library/shell.h"
#include "platform/config.h"
#include "platform/serial.h"

namespace {

// The data gets the reliable header with type and id in front, then the null modem frame around
// both, so the result can be compared with written bytes directly.
std::string Frame_Of(uint8_t type, int32_t id, const std::string& data)
{
    std::vector<uint8_t> packet(RELIABLE_HEADER_SIZE);
    Put_Reliable_Header(packet.data(), 0x1234, type, id);
    packet.insert(packet.end(), data.begin(), data.end());
    std::vector<uint8_t> frame(packet.size() + NULL_MODEM_FRAME_EXTRA);
    Build_Null_Modem_Frame(frame.data(), packet.data(), int32_t(packet.size()));
    return std::string(frame.begin(), frame.end());
}

std::string D_Packet(uint32_t stamp, uint8_t tie)
{
    std::string d(SETUP_PACKET_SIZE, '\0');
    d[0] = 'd';
    Put_LE32(reinterpret_cast<uint8_t*>(&d[SETUP_STAMP]), stamp);
    d[SETUP_TIE] = char(tie);
    return d;
}

// The other machine, run from Call_Back: it sees what this side wrote.
std::function<void(const std::string& written)> Peer;
std::string AllWritten;
// AllWritten grows before Peer runs, so a Peer that searches it also finds the bytes of the
// current call, even when a packet came out in pieces.
void Peer_Call_Back()
{
    const std::string now = platform::Headless_Serial_Take_Written();
    AllWritten += now;
    if (Peer) Peer(now);
}

// The 'd' this side sent, found in the bytes it wrote; empty when none.
std::string Our_D(const std::string& written)
{
    // The bound is a sum because size() is unsigned: subtracting the packet size from a shorter
    // string would wrap round.
    for (size_t at = 0; at + SETUP_PACKET_SIZE <= written.size(); ++at) {
        if (written[at] != 'd') continue;
        // A 'd' can also turn up by chance in a header or checksum, so the 29 bytes after it must
        // be zero before it counts.
        if (written.compare(at + 1, 29, std::string(29, '\0')) == 0) return written.substr(at, SETUP_PACKET_SIZE);
    }
    return std::string();
}

class SerialStart : public testing::Test {
protected:
    void SetUp() override
    {
        platform::Mutable_Config().ComPorts[0] = "headless";
        platform::Mutable_Config().ManualClock = true;
        platform::Headless_Serial_Reset();
        ASSERT_EQ(SerialConnections.Init(0x3F8, 4, nullptr, 19200, 0, 8, 1, 0), 1);
        ShellHooks hooks = Current_Shell_Hooks();
        Saved = hooks;
        hooks.Call_Back = Peer_Call_Back;
        Install_Shell_Hooks(hooks);
        AllWritten.clear();
        Peer = nullptr;
        Keyboard::Clear();
    }
    void TearDown() override
    {
        Install_Shell_Hooks(Saved);
        // Peer may hold a lambda with references to locals of the test that just ended, so it must
        // not run again.
        Peer = nullptr;
        SerialConnections.Close();
        platform::Headless_Serial_Reset();
        platform::Reload_Config();
        FrontEnd.Message_Box = nullptr;
        Keyboard::Clear();
    }
    ShellHooks Saved;
};

// The opponent's setup packet is in the port before Link_Test begins, so this side joins without
// sending its own and no stamps are compared.
TEST_F(SerialStart, APeerAlreadyWaitingMakesThisSideJoin)
{
    platform::Headless_Serial_Feed(Frame_Of(PACKET_NDATA, 0, D_Packet(5, 9)));
    EXPECT_EQ(Link_Test(), LINK_TEST_JOIN);
    EXPECT_EQ(Our_D(AllWritten), "") << "this side never sent its own";
    EXPECT_NE(AllWritten.find("ATH\r"), std::string::npos) << "a modem on the line hangs up first";
}

// The larger stamp hosts, and the tie byte decides between equal stamps. If this side sent stamp
// 100 and tie 40, an answer of 101 makes it join, 99 makes it host, 100 with tie 41 makes it join,
// and 100 with tie 40 has no winner.
TEST_F(SerialStart, TheStampsAndTieBytesDecideWhoHosts)
{
    struct Case {
        const char* Name;
        int Stamp;  // +1 later than ours, -1 earlier, 0 the same
        int Tie;    // the same for both stamps: +1 larger, 0 the same
        int Result;
    };
    const Case cases[] = {
        {"later stamp", 1, 0, LINK_TEST_JOIN},
        {"earlier stamp", -1, 0, LINK_TEST_HOST},
        {"same stamp, larger tie", 0, 1, LINK_TEST_JOIN},
        {"same stamp, same tie", 0, 0, LINK_TEST_SAME},
    };
    for (const Case& c : cases) {
        // The frames fed below start at id 0 in each case, so the connection is opened afresh.
        SerialConnections.Close();
        platform::Headless_Serial_Reset();
        ASSERT_EQ(SerialConnections.Init(0x3F8, 4, nullptr, 19200, 0, 8, 1, 0), 1);
        AllWritten.clear();
        bool answered = false;
        int expected = c.Result;
        Peer = [&](const std::string&) {
            const std::string ours = Our_D(AllWritten);
            // The answer is derived from our stamp, so it has to wait until our packet is out;
            // after that it is given once, however often the callback runs.
            if (ours.empty() || answered) return;
            answered = true;
            const uint32_t stamp = Get_LE32(reinterpret_cast<const uint8_t*>(ours.data() + SETUP_STAMP));
            const uint8_t tie = uint8_t(ours[SETUP_TIE]);
            EXPECT_GT(tie, 3) << "a tie byte is never taken for a role";
            // Kept as an int so that 255 + 1 gives 256 and is caught below, where a byte would
            // wrap to 0 and become the smaller tie.
            int their_tie = tie + c.Tie;
            if (their_tie > 255) {
                // No byte is larger than ours: a smaller one makes this side host.
                their_tie = tie - 1;
                expected = LINK_TEST_HOST;
            }
            platform::Headless_Serial_Feed(Frame_Of(PACKET_ACK, 0, ""));
            platform::Headless_Serial_Feed(
                Frame_Of(PACKET_NDATA, 0, D_Packet(uint32_t(int64_t(stamp) + c.Stamp), uint8_t(their_tie))));
        };
        EXPECT_EQ(Link_Test(), expected) << c.Name;
    }
}

// No rival setup packet arrives here, so this side may host, but not before its own packet is
// acknowledged.
TEST_F(SerialStart, TheWinnerWaitsForItsAcknowledgement)
{
    struct Case {
        const char* Name;
        bool Ack;
        std::string After;
        int Result;
    };
    const std::vector<Case> cases = {
        {"acknowledged, nothing more", true, "", LINK_TEST_HOST},
        {"another packet before the acknowledgement", false, std::string(SETUP_PACKET_SIZE, 'e'), LINK_TEST_FAILED},
        {"never acknowledged: 3600 ticks", false, "", LINK_TEST_FAILED},
    };
    for (const Case& c : cases) {
        SerialConnections.Close();
        platform::Headless_Serial_Reset();
        ASSERT_EQ(SerialConnections.Init(0x3F8, 4, nullptr, 19200, 0, 8, 1, 0), 1);
        AllWritten.clear();
        int32_t seen = -1;
        bool after_sent = false;
        bool acked = false;
        // The other packet comes once this side waits for its acknowledgement.
        Peer = [&](const std::string&) {
            if (Our_D(AllWritten).empty()) return;
            if (seen < 0) {
                seen = Comm_Ticks();
                if (c.Ack) platform::Headless_Serial_Feed(Frame_Of(PACKET_ACK, 0, ""));
            }
            // With seen at 200, the 'e' packet goes in from tick 291 and an acknowledgement would
            // follow from tick 301. The link must still fail. In the third case After is empty, so
            // after_sent stays false and no acknowledgement comes.
            if (!after_sent && !c.After.empty() && Comm_Ticks() > seen + 90) {
                after_sent = true;
                platform::Headless_Serial_Feed(Frame_Of(PACKET_NDATA, 0, c.After));
            }
            if (after_sent && !acked && Comm_Ticks() > seen + 100) {
                acked = true;
                platform::Headless_Serial_Feed(Frame_Of(PACKET_ACK, 0, ""));
            }
        };
        const int32_t start = Comm_Ticks();
        EXPECT_EQ(Link_Test(), c.Result) << c.Name;
        // Picks out the third case, whose failure must come from waiting at least 3760 ticks.
        if (!c.Ack && c.After.empty()) {
            EXPECT_GE(Comm_Ticks() - start, 3600 + 160) << c.Name;
        }
    }
    // Escape ends the wait.
    Peer = nullptr;
    // The key is queued first, so the wait finds it. Its low byte, 0x1B, is the ASCII escape code.
    // Peer had to be cleared because its lambda refers to locals of the finished loop and
    // Link_Test still runs the callback.
    Keyboard::Queue.Put(0x101B);
    EXPECT_EQ(Link_Test(), LINK_TEST_FAILED);
}

// Frame 400 plus a MaxAhead of 7 gives the stamp 407 expected below. The same event goes out under
// ids 0 and 1, as two separate packets and not as a resend.
TEST_F(SerialStart, SigningOffSendsTwoExitEvents)
{
    const int32_t frame_was = Frame, ahead_was = MaxAhead;
    const uint8_t id_was = PlayerId;
    Frame = 400;
    MaxAhead = 7;
    PlayerId = 0x21;
    Serial_Sign_Off();
    Peer_Call_Back();
    Frame = frame_was;
    MaxAhead = ahead_was;
    PlayerId = id_was;
    // The lock step's own stamp: a frame the other side has not run yet, our
    // house and our id, so its queue takes this player out.
    GameEvent event;
    event.Set_Type(EVENT_EXIT);
    event.Set_Frame(407);
    event.Set_House_Index(Local_House_Index());
    event.Set_Id(0x21);
    const std::string exit(reinterpret_cast<const char*>(event.Bytes), GameEvent::SIZE);
    const std::string frame = Frame_Of(PACKET_NDATA, 0, exit);
    const std::string second = Frame_Of(PACKET_NDATA, 1, exit);
    EXPECT_EQ(AllWritten, frame + second);
    PlaybackGame = true;
    AllWritten.clear();
    Serial_Sign_Off();
    Peer_Call_Back();
    PlaybackGame = false;
    EXPECT_EQ(AllWritten, "") << "a played-back game signs nothing off";
}

// Ten characters too many are echoed; the count must stop one short of the size to leave the last
// byte for the zero.
TEST_F(SerialStart, TheModemEchoStaysTerminated)
{
    SerialConnections.EchoCount = 0;
    for (int i = 0; i < SERIAL_ECHO_SIZE + 10; ++i) Modem_Echo('x');
    EXPECT_EQ(SerialConnections.EchoCount, SERIAL_ECHO_SIZE - 1);
    EXPECT_EQ(SerialConnections.EchoBuffer[SERIAL_ECHO_SIZE - 1], '\0');
    EXPECT_EQ(std::strlen(SerialConnections.EchoBuffer), size_t(SERIAL_ECHO_SIZE - 1));
    SerialLinkKind = 9;
    EXPECT_EQ(Reconnect_Serial_Link(7), 7) << "an unknown link kind keeps the old result";
    SerialLinkKind = LINK_CABLE_HOST;
}

// Sets up a two-player game with this player in slot 0 and the opponent in slot 1. The stub texts
// let messages be compared word for word, with the departing player's name in place of %s.
class SerialPlayers : public testing::Test {
protected:
    void SetUp() override
    {
        OnScreenMessages.Init(0, 0, 10, 84, 13);
        testsupport::Install_Texts([](int number) -> const char* {
            switch (number) {
            case 296: return "%s est parti.";
            case 297: return "%s a perdu la liaison.";
            case 672: return "Vous restez seul.";
            }
            return "";
        });
        MPlayerCount = 2;
        PlayerId = 0x10;
        PlayerIds[0] = 0x10;
        PlayerIds[1] = 0x21;
        std::strcpy(MPlayerNames[0], "Moi");
        std::strcpy(MPlayerNames[1], "Lui");
        PlayerTiming[0] = 4;
        PlayerTiming[1] = 8;
    }
    void TearDown() override
    {
        OnScreenMessages.Init(0, 0, 0, 0, 0);
        testsupport::Install_Texts(nullptr);
        MPlayerCount = 0;
        PlayerId = 0;
        std::memset(PlayerIds, 0, sizeof PlayerIds);
        std::memset(MPlayerNames, 0, sizeof MPlayerNames);
        for (int32_t& t : PlayerTiming) t = -1;
    }
    std::vector<std::string> Lines()
    {
        std::vector<std::string> lines;
        for (const Gadget* node = OnScreenMessages.MessageHead; node; node = node->Next_Node())
            lines.emplace_back(static_cast<const TextLabel*>(node)->Text);
        return lines;
    }
};

// Removing slot 0 must move slot 1 down in ids, names and timings together, or the remaining
// player would be paired with stale data. A second argument of 0 selects text 297.
TEST_F(SerialPlayers, ALeavingPlayerGoesFromEveryTable)
{
    Remove_Serial_Player(0x33, 1);
    EXPECT_EQ(MPlayerCount, 2) << "an unknown id changes nothing";
    EXPECT_TRUE(Lines().empty());
    Remove_Serial_Player(0x10, 0);
    EXPECT_EQ(MPlayerCount, 1);
    EXPECT_EQ(PlayerIds[0], 0x21);
    EXPECT_STREQ(MPlayerNames[0], "Lui");
    EXPECT_EQ(PlayerTiming[0], 8);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Moi a perdu la liaison.", "Vous restez seul."}));
    Remove_Serial_Player(0x21, 1);
    EXPECT_EQ(MPlayerCount, 1) << "the last player stays";
}

// A second argument of 1 selects text 296 instead. The opponent is in the last slot, so slot 0
// stays as it was.
TEST_F(SerialPlayers, TheOpponentLeavesOnTheOtherReasons)
{
    Remove_Serial_Player(-1, 1);
    EXPECT_EQ(MPlayerCount, 1);
    EXPECT_EQ(PlayerIds[0], 0x10) << "-1 is the other player";
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Lui est parti.", "Vous restez seul."}));
}

}  // namespace
