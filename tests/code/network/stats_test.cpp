/*
 * Checks the statistics of a finished game, from single fields up to delivery. The packet tests
 * use one buffer worked out by hand, both as the expected output of the writer and as input for
 * the reader. The world tests load a two-player game, run it for a short while and compare the
 * built packet with the houses' counters and flags. The delivery tests watch StatisticsSent and
 * PacketLater to see whether a packet went out, is kept for another try or was dropped.
 */
#include "code/network/stats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "code/network/counter.h"
#include "code/shell/globals.h"
#include "code/world/aircraft.h"
#include "code/world/aircrafttype.h"
#include "code/world/building.h"
#include "code/world/house.h"
#include "code/world/infantry.h"
#include "code/world/scenario.h"
#include "code/world/unit.h"
#include "tests/code/network/chat_fixture.h"
#include "tests/code/world/map_fixture.h"
#include "tests/code/world/runner_fixture.h"
#include "tools/scenario_writer.h"
#include "tools/simrun/runner.h"

namespace {

using chattest::ChatTest;

std::vector<uint8_t> Bytes(const uint8_t* data, int32_t length) { return std::vector<uint8_t>(data, data + length); }

// Builds one field of each type; the caller must delete the packet. Negative numbers show how
// signs are stored, and 0xBEEF and 0xDEADBEEF make a wrong byte order visible.
StatsPacket* One_Of_Each()
{
    auto* packet = new StatsPacket;
    packet->Append_Field(new StatsField("SI08", StatsField::TYPE_INT8, -1));
    packet->Append_Field(new StatsField("UI08", StatsField::TYPE_UINT8, 200));
    packet->Append_Field(new StatsField("SI16", StatsField::TYPE_INT16, -2));
    packet->Append_Field(new StatsField("UI16", StatsField::TYPE_UINT16, 0xBEEF));
    packet->Append_Field(new StatsField("SI32", StatsField::TYPE_INT32, -3));
    packet->Append_Field(new StatsField("UI32", StatsField::TYPE_UINT32, int32_t(0xDEADBEEF)));
    packet->Append_Field(new StatsField("TEXT", "ab"));
    // This array is gone when the function returns, yet the packet is serialised afterwards, so
    // the field has to hold its own copy of the bytes.
    const uint8_t raw[5] = {1, 2, 3, 4, 5};
    packet->Append_Field(new StatsField("RAWB", raw, 5));
    return packet;
}

// Worked by hand: reverse order, numbers in network order, data padded to 4.
const std::vector<uint8_t> OneOfEachBytes = {
    0x00, 0x68, 0x00, 0x00,                                                                    // total 104, id 0
    'R', 'A', 'W', 'B', 0x00, 0x14, 0x00, 0x05, 1, 2, 3, 4, 5, 0, 0, 0,                        // raw, 3 pad
    'T', 'E', 'X', 'T', 0x00, 0x07, 0x00, 0x03, 'a', 'b', 0, 0,                               // text, 1 pad
    'U', 'I', '3', '2', 0x00, 0x06, 0x00, 0x04, 0xDE, 0xAD, 0xBE, 0xEF,                        // no pad
    'S', 'I', '3', '2', 0x00, 0x05, 0x00, 0x04, 0xFF, 0xFF, 0xFF, 0xFD,                        //
    'U', 'I', '1', '6', 0x00, 0x04, 0x00, 0x02, 0xBE, 0xEF, 0, 0,                              //
    'S', 'I', '1', '6', 0x00, 0x03, 0x00, 0x02, 0xFF, 0xFE, 0, 0,                              //
    'U', 'I', '0', '8', 0x00, 0x02, 0x00, 0x01, 0xC8, 0, 0, 0,                                 //
    'S', 'I', '0', '8', 0x00, 0x01, 0x00, 0x01, 0xFF, 0, 0, 0,                                 // -1 as 0xFF
};

// The total of 104 is the 4-byte header, 16 for the raw field (8 of header, 5 of data, 3 of
// padding) and 12 for each of the seven others. The length stored in a field leaves out its
// padding.
TEST(StatsPacketTest, EachTypeOfFieldOnTheWire)
{
    std::unique_ptr<StatsPacket> packet(One_Of_Each());
    int32_t length = 0;
    uint8_t* bytes = packet->Create_Comms_Packet(&length);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(Bytes(bytes, length), OneOfEachBytes);
    // Serialising leaves the fields as they were.
    uint8_t* again = packet->Create_Comms_Packet(&length);
    EXPECT_EQ(Bytes(again, length), OneOfEachBytes);
    // The serialised buffers belong to the caller and come from new[].
    delete[] bytes;
    delete[] again;
}

TEST(StatsPacketTest, TheReaderTakesBackWhatWasWritten)
{
    StatsPacket read(OneOfEachBytes.data(), int32_t(OneOfEachBytes.size()));
    int8_t s8 = 0;
    uint8_t u8 = 0;
    int16_t s16 = 0;
    uint16_t u16 = 0;
    int32_t s32 = 0;
    uint32_t u32 = 0;
    EXPECT_TRUE(read.Field_Value("SI08", s8) && s8 == -1);
    EXPECT_TRUE(read.Field_Value("UI08", u8) && u8 == 200);
    EXPECT_TRUE(read.Field_Value("SI16", s16) && s16 == -2);
    EXPECT_TRUE(read.Field_Value("UI16", u16) && u16 == 0xBEEF);
    EXPECT_TRUE(read.Field_Value("SI32", s32) && s32 == -3);
    EXPECT_TRUE(read.Field_Value("UI32", u32) && u32 == 0xDEADBEEF);
    EXPECT_FALSE(read.Field_Value("SI08", s32)) << "the width must match";
    EXPECT_FALSE(read.Field_Value("NONE", s8));
    // Room for one letter and the closing zero.
    char text[2];
    EXPECT_TRUE(read.Field_Value("TEXT", text, sizeof text));
    EXPECT_STREQ(text, "a") << "cut to the buffer";
    uint8_t raw[3] = {};
    // Works in both directions: it goes in as the room available, 3, and comes back as the field's
    // full length, 5, so a caller can tell that data was cut.
    int32_t size = 3;
    EXPECT_TRUE(read.Field_Value("RAWB", raw, size));
    EXPECT_EQ(size, 5);
    EXPECT_EQ(raw[2], 3);
    // The reader appends at the head as well: the last field on the wire comes first.
    EXPECT_EQ(std::string(read.Head->Id, 4), "SI08");
}

// Two limits apply, the size of the buffer and the total stored in the packet, and the smaller one
// decides. A field counts only if all its data lies inside.
TEST(StatsPacketTest, TheReaderStopsAtAFieldPastTheBuffer)
{
    struct Case {
        int32_t Size;
        uint16_t Total;
        int Fields;
    };
    // The raw field ends at 20, the text's data at 31.
    for (const Case& c : {Case{20, 104, 1}, Case{30, 104, 1}, Case{31, 104, 2}, Case{104, 32, 2}, Case{3, 104, 0},
                          Case{104, 4, 0}}) {
        std::vector<uint8_t> bytes = OneOfEachBytes;
        // The total is stored high byte first.
        bytes[0] = uint8_t(c.Total >> 8);
        bytes[1] = uint8_t(c.Total);
        StatsPacket read(bytes.data(), c.Size);
        int fields = 0;
        for (const StatsField* f = read.Head; f; f = f->Next) ++fields;
        EXPECT_EQ(fields, c.Fields) << c.Size << " " << c.Total;
    }
    // A text without its zero is terminated.
    std::vector<uint8_t> bare = {0, 16, 0, 0, 'T', 'E', 'X', 'T', 0, 7, 0, 3, 'a', 'b', 'c', 0};
    // Header 4, field header 8 and three letters make 15, which leaves out the last byte of the
    // array.
    StatsPacket read(bare.data(), 15);
    char text[8];
    EXPECT_TRUE(read.Field_Value("TEXT", text, sizeof text));
    EXPECT_STREQ(text, "abc");
}

// An Internet game of two on the runner's multiplayer scenario.
class StatsWorldTest : public ChatTest {
protected:
    // The scenario files must be in the working directory and the type rules installed before the
    // runner starts and loads. If an ASSERT fails here, the test body is not run.
    void SetUp() override
    {
        ChatTest::SetUp();
        ASSERT_TRUE(Work.Entered());
        const WholeScenario scenario = Multiplayer_Scenario(2);
        Work.Write("SCM01EA.INI", scenario.Text);
        Work.Write("SCM01EA.BIN", std::vector<unsigned char>(scenario.Map.begin(), scenario.Map.end()));
        maptest::Clear_Type_Rules();
        Rules.Install();
        Runner_Start_Up();
        RunnerOptions options;
        options.Seed = 5;
        options.Network = 4;
        options.Players = 2;
        options.Houses = 2;
        options.Bases = true;
        options.Units = 6;
        std::string error;
        ASSERT_TRUE(Runner_Load("SCM01EA", options, error)) << error;
        // Lets the game run briefly so the world is in play; the duration in the packet is still
        // expected to round down to 0 seconds.
        for (int frame = 0; frame < 30; ++frame) Runner_Frame();
    }
    void TearDown() override
    {
        // The world is left before the base fixture takes down the rest.
        runnertest::Leave_World();
        ChatTest::TearDown();
    }

    testsupport::WorkingDir Work;
    maptest::TypeRules Rules;
};

uint32_t Be32(const uint8_t* b) { return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]; }

// Takes the expected numbers straight from the world, then builds the packet and compares them
// field by field. The reading has to come first, since building the packet changes the counters.
TEST_F(StatsWorldTest, TheCountsAreTheHousesOwn)
{
    House* houses[2] = {House::Find_By_Type(MPlayerHouses[0]), House::Find_By_Type(MPlayerHouses[1])};
    ASSERT_NE(houses[0], nullptr);
    ASSERT_NE(houses[1], nullptr);
    // What each house built, as its counters hold it before the packet consumes them.
    std::vector<uint32_t> built[2];
    std::vector<uint32_t> left[2];
    for (int p = 0; p < 2; ++p) {
        CounterArray* units = houses[p]->Counters[House::BUILT_UNITS];
        for (int32_t i = 0; i < units->Count(); ++i) built[p].push_back(units->Value(i));
        // As long as the built list and filled with zeros, so both can be compared by the same
        // type index.
        left[p].assign(size_t(units->Count()), 0);
        for (int32_t i = 0; i < Units.Count(); ++i)
            if (Units[i]->House == houses[p]) ++left[p][size_t(Units[i]->Class->TypeId)];
    }
    // The resignation mark together with the defeat makes status 2 for the second player.
    houses[1]->StatsFlags |= 1;
    houses[1]->Flags |= House::IS_DEFEATED;
    int32_t length = 0;
    int8_t status = 0;
    uint8_t* bytes = Build_Statistics_Packet(&length, &status);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(status, 2) << "player 2 resigned";
    StatsPacket read(bytes, length);
    // The reader is used long after this, so it can't depend on the buffer it was built from.
    delete[] bytes;
    EXPECT_EQ(read.TotalLength, length);
    for (int p = 0; p < 2; ++p) {
        const std::string digit(1, char('1' + p));
        const StatsField* unb = read.Locate_Field(("UNB" + digit).c_str());
        const StatsField* unl = read.Locate_Field(("UNL" + digit).c_str());
        ASSERT_NE(unb, nullptr);
        ASSERT_NE(unl, nullptr);
        // Each counter takes four bytes on the wire.
        ASSERT_EQ(unb->Length, built[p].size() * 4);
        uint32_t units_built = 0;
        for (size_t i = 0; i < built[p].size(); ++i) {
            EXPECT_EQ(Be32(unb->Data + 4 * i), built[p][i]) << p << " " << i;
            EXPECT_EQ(Be32(unl->Data + 4 * i), left[p][i]) << p << " " << i;
            units_built += built[p][i];
        }
        // Without this, two lists of zeros would match and the test would prove nothing.
        EXPECT_GT(units_built, 0u) << "the game's vehicles were counted";
        // At four bytes a counter these are 20, 65 and 15 entries.
        EXPECT_EQ(read.Locate_Field(("INB" + digit).c_str())->Length, 80);
        EXPECT_EQ(read.Locate_Field(("BLB" + digit).c_str())->Length, 260);
        EXPECT_EQ(read.Locate_Field(("CRA" + digit).c_str())->Length, 60);
        uint8_t colour = 0;
        EXPECT_TRUE(read.Field_Value(("COL" + digit).c_str(), colour));
        EXPECT_LE(colour, 5);
    }
    // The first and last fields on the wire.
    EXPECT_EQ(std::string(read.Head->Id, 4), "TYPE") << "read back in reverse";
    char scenario[40];
    EXPECT_TRUE(read.Field_Value("SCEN", scenario, sizeof scenario));
    // Starting values that the checks below would reject, so passing means the fields were really
    // read.
    int32_t duration = -1, fps = -1, memory = 0;
    EXPECT_TRUE(read.Field_Value("DURA", duration));
    EXPECT_TRUE(read.Field_Value("AFPS", fps));
    EXPECT_EQ(duration, 0) << "under a second";
    EXPECT_EQ(fps, 0);
    EXPECT_TRUE(read.Field_Value("MEMO", memory));
    EXPECT_GT(memory, 0) << "saturated, never negative";
    // The built arrays now hold the left counts: built once a game.
    EXPECT_TRUE(houses[0]->Counters[House::BUILT_UNITS]->In_Network_Order());
}

// StatsFlags 1 marks a resignation and 2 a disconnection. For player two, defeat, resignation and
// disconnection give 1, 2 and 3; for player one they give 4, 5 and 6. A lost connection alone
// gives 0, and no ending at all gives -1. If both disconnected, player two's is reported, hence 3
// for the last case.
TEST_F(StatsWorldTest, CompletionStatusFollowsTheHouses)
{
    House* one = House::Find_By_Type(MPlayerHouses[0]);
    House* two = House::Find_By_Type(MPlayerHouses[1]);
    struct Case {
        uint8_t OneEnd, TwoEnd;
        bool OneDefeated, TwoDefeated, Lost;
        int Status;
    };
    const Case cases[] = {
        {0, 0, false, false, false, -1}, {0, 0, false, false, true, 0},  {0, 0, false, true, false, 1},
        {0, 1, false, true, false, 2},   {0, 2, false, false, false, 3}, {0, 0, true, false, false, 4},
        {1, 0, true, false, false, 5},   {2, 0, false, false, false, 6}, {2, 2, false, false, false, 3},
    };
    for (const Case& c : cases) {
        one->StatsFlags = c.OneEnd;
        two->StatsFlags = c.TwoEnd;
        // Changes the defeat bit alone, because the other flags belong to the running house and
        // must survive from case to case.
        one->Flags = c.OneDefeated ? (one->Flags | House::IS_DEFEATED) : (one->Flags & ~House::IS_DEFEATED);
        two->Flags = c.TwoDefeated ? (two->Flags | House::IS_DEFEATED) : (two->Flags & ~House::IS_DEFEATED);
        ConnectionLost = c.Lost;
        int32_t length = 0;
        // No case expects 9, so a status that was never written would show up.
        int8_t status = 9;
        delete[] Build_Statistics_Packet(&length, &status);
        EXPECT_EQ(status, c.Status) << int(c.OneEnd) << int(c.TwoEnd) << c.OneDefeated << c.TwoDefeated << c.Lost;
    }
}

TEST_F(StatsWorldTest, ADisconnectionKeepsThePacketForLater)
{
    // Marks player two as disconnected, which is why the packet sent later carries completion
    // status 3.
    House::Find_By_Type(MPlayerHouses[1])->StatsFlags |= 2;
    Send_Statistics_Packet();
    ASSERT_NE(PacketLater, nullptr);
    EXPECT_FALSE(StatisticsSent);
#ifdef CHATPEER_PATH
    auto peer = Start_Peer({});
    // The second call delivers the packet kept by the first and clears PacketLater.
    Send_Statistics_Packet();
    EXPECT_EQ(PacketLater, nullptr);
    EXPECT_TRUE(StatisticsSent);
    const std::vector<std::string> lines = Lines_Until(*peer, "value KRYS");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().compare(0, 9, "packet 1 "), 0);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "value CMPL 3"), lines.end()) << testing::PrintToString(lines);
#endif
}

#ifdef CHATPEER_PATH

TEST_F(ChatTest, RefusedStatisticsAreSentAgainThenGivenUp)
{
    {
        // The peer lives only inside this block, so by the time the next part runs there is nobody
        // to answer.
        auto peer = Start_Peer({"--refuse", "3"});
        Send_Statistics_Packet();
        EXPECT_TRUE(StatisticsSent);
        const std::vector<std::string> lines = Lines_Until(*peer, "packet");
        // The last line is compared with itself, so this checks that exactly three refusals come
        // before it; the next line checks what it starts with.
        EXPECT_EQ(lines, (std::vector<std::string>{"refused", "refused", "refused", lines.back()}));
        EXPECT_EQ(lines.back().compare(0, 9, "packet 1 "), 0);
    }
    // Nobody answers: ten tries, kept for the main loop's last one, then dropped.
    StatisticsSent = false;
    Send_Statistics_Packet();
    EXPECT_FALSE(StatisticsSent);
    EXPECT_NE(PacketLater, nullptr);
    // The second failure in a row gives the packet up: nothing is kept, and it still doesn't count
    // as sent.
    Send_Statistics_Packet();
    EXPECT_EQ(PacketLater, nullptr);
    EXPECT_FALSE(StatisticsSent);
}

#endif

}  // namespace
