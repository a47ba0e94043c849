// RECORD.BIN: the header, the frame records written by a game and read
// back by its playback, and what ends a playback.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "code/network/event.h"
#include "code/network/queue.h"
#include "code/network/record.h"
#include "code/shell/globals.h"
#include "code/world/scenario.h"
#include "library/keyboard.h"
#include "platform/window.h"
#include "tests/support/tempdir.h"

namespace {

class RecordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fixture leaves SetUp at once if the temporary directory was not entered, so no test
        // body writes its record file elsewhere.
        ASSERT_TRUE(Dir.Entered());
        Init_Queue();
        GameActive = 1;
    }
    // What the tests drive is global, so the next test would inherit it unless it is put back
    // here. The file is closed first because Dir, a member of the fixture, is destroyed only after
    // TearDown.
    void TearDown() override
    {
        RecordFile.Close();
        RecordingActive = PlaybackGame = AttractMode = false;
        Event_Executed_Hook = nullptr;
        Keyboard::Clear();
        Init_Queue();
        GameType = 0;
        GameActive = 0;
        MPlayerCount = 0;
        GameSeed = 0;
        BuildLevel = 0;
        PlayerName[0] = '\0';
        for (uint8_t& id : PlayerIds) id = 0;
    }
    // Returns the bytes of a header that loads, and leaves the globals set to the same values, so
    // a caller that wants to see a load take effect must change them first. It uses EXPECT_
    // because the ASSERT_ macros only work in functions that return void.
    static std::vector<uint8_t> Good_Header()
    {
        GameType = 3;
        BuildLevel = 7;
        std::strcpy(PlayerName, "Anne");
        MPlayerCount = 2;
        PlayerIds[0] = 0x10;
        PlayerIds[1] = 0x51;
        PlayerId = 0x51;
        GameSeed = 0xABCDEF;
        SendRate = 5;
        CommProtocol = 2;
        EXPECT_TRUE(RecordFile.Open(2));
        EXPECT_TRUE(Save_Recording_Header());
        RecordFile.Close();
        return File_Bytes();
    }
    static std::vector<uint8_t> File_Bytes()
    {
        // The size is only a ceiling for the read; the vector is then cut to the count that Read
        // returned.
        std::vector<uint8_t> bytes(100000);
        EXPECT_TRUE(RecordFile.Open(1));
        bytes.resize(size_t(RecordFile.Read(bytes.data(), int32_t(bytes.size()))));
        RecordFile.Close();
        return bytes;
    }
    static void Write_File(const std::vector<uint8_t>& bytes)
    {
        ASSERT_TRUE(RecordFile.Open(2));
        if (!bytes.empty()) RecordFile.Write(bytes.data(), int32_t(bytes.size()));
        RecordFile.Close();
    }
    static void Put32(std::vector<uint8_t>& bytes, uint32_t value)
    {
        // Lowest byte first, so 0x3001 becomes 01 30 00 00 whatever the byte order of the host.
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(value >> (8 * i)));
    }
    static bool Load(const std::vector<uint8_t>& bytes)
    {
        Write_File(bytes);
        EXPECT_TRUE(RecordFile.Open(1));
        const bool loaded = Load_Recording_Header();
        RecordFile.Close();
        return loaded;
    }
    testsupport::WorkingDir Dir;
};

TEST_F(RecordTest, HeaderReadsBackAndBadHeadersCountAsMissing)
{
    const std::vector<uint8_t> good = Good_Header();
    // These offsets pin the layout on disk. The seed 0xABCDEF is stored low byte first, which is
    // why byte 68 holds 0xEF.
    ASSERT_EQ(good.size(), 150u);
    EXPECT_EQ(good[0], 3);
    EXPECT_EQ(good[2], 7);
    EXPECT_EQ(good[27], 0x51);
    EXPECT_EQ(good[57], 0x51);
    EXPECT_EQ(good[68], 0xEF);
    EXPECT_EQ(good[145], 5);
    EXPECT_EQ(good[149], 2);

    GameType = 0;
    GameSeed = 0;
    std::vector<uint8_t> long_name = good;
    // Twelve letters fill the name from byte 6 to byte 17 with no terminator. The load has to end
    // the string itself, so the twelfth letter is lost and eleven remain.
    std::memcpy(&long_name[6], "ABCDEFGHIJKL", 12);
    ASSERT_TRUE(Load(long_name));
    EXPECT_EQ(GameType, 3);
    EXPECT_EQ(GameSeed, 0xABCDEFu);
    EXPECT_EQ(MPlayerCount, 2);
    EXPECT_EQ(PlayerIds[1], 0x51);
    EXPECT_STREQ(PlayerName, "ABCDEFGHIJK");

    struct Case {
        const char* Name;
        int Offset;
        uint8_t Value;
    };
    // Each row spoils one byte of a good header. Player ids carry the colour in the high four
    // bits: 0x51 has colour 5 and loads, 0x60 has colour 6 and is refused.
    const Case cases[] = {
        {"game type 5", 0, 5},    {"protocol 3", 149, 3}, {"send rate 0", 145, 0},
        {"seven players", 28, 7}, {"colour 6", 22, 6},    {"an id of colour 6", 56, 0x60},
        {"own id colour 9", 27, 0x91},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        bad[size_t(c.Offset)] = c.Value;
        // Neither value is in the file, which holds 3 and 0xABCDEF, so finding them unchanged
        // shows that a refused header sets neither global.
        GameType = 0;
        GameSeed = 1;
        EXPECT_FALSE(Load(bad)) << c.Name;
        EXPECT_EQ(GameType, 0) << c.Name;
        EXPECT_EQ(GameSeed, 1u) << c.Name;
    }
    EXPECT_FALSE(Load(std::vector<uint8_t>(good.begin(), good.end() - 1))) << "a short header";
}

TEST_F(RecordTest, SinglePlayerFramesRecordAndReplayToTheEnd)
{
    // Called for the globals it sets; the lines below turn them into a single player game and
    // write the header again.
    Good_Header();
    GameType = 0;
    MPlayerCount = 1;
    CommProtocol = 0;
    SendRate = 3;
    ASSERT_TRUE(RecordFile.Open(2));
    ASSERT_TRUE(Save_Recording_Header());
    RecordingActive = true;
    // Static so that the lambda can reach it without a capture. It also outlives the test body,
    // hence the clear before use.
    static std::vector<std::string> executed;
    Event_Executed_Hook = [](const GameEvent& event) {
        executed.push_back(std::to_string(event.Type()) + "@" + std::to_string(event.Frame()));
    };
    executed.clear();
    // Frames of 0, 2 and 1 events, whatever SendRate holds.
    const int events[] = {0, 2, 1};
    // Each event carries its frame number as its value. Playback below repeats the same order:
    // step, process, then advance Frame.
    for (int f = 0; f < 3; ++f) {
        for (int i = 0; i < events[f]; ++i) OutList.Add(GameEvent::With_Long(EVENT_GAMESPEED, uint32_t(f)));
        Step_Recording();
        Process_Events();
        ++Frame;
    }
    RecordFile.Close();
    RecordingActive = false;
    const std::vector<std::string> recorded = executed;
    ASSERT_EQ(recorded.size(), 3u);
    // 150 bytes of header, 16 for each of three frames and 13 for each of three events: 150 + 48 +
    // 39 = 237. The frame without events still takes its 16 bytes.
    EXPECT_EQ(File_Bytes().size(), size_t(150 + 3 * (12 + 4) + 13 * 3));

    executed.clear();
    Init_Queue();
    ASSERT_TRUE(RecordFile.Open(1));
    ASSERT_TRUE(Load_Recording_Header());
    PlaybackGame = true;
    int frames = 0;
    // The pass that finds no further record clears GameActive and is still counted, so three
    // records give four frames. The limit of 10 stops the loop if playback fails to end.
    while (GameActive && frames < 10) {
        Step_Recording();
        Process_Events();
        ++Frame;
        ++frames;
    }
    EXPECT_EQ(executed, recorded);
    EXPECT_EQ(frames, 4) << "the frame after the last record ends the playback";
}

TEST_F(RecordTest, AHugeSelectionCountEndsAtTheFilesEnd)
{
    // Fourteen bytes with no header, since the steps read from wherever the file stands. The count
    // claims 2147483647 entries, but only six bytes follow it, so playback must end when the data
    // runs out.
    std::vector<uint8_t> bytes;
    Put32(bytes, 0);
    Put32(bytes, 0x7FFFFFFF);
    Put32(bytes, 0x3001);
    bytes.insert(bytes.end(), {0x01, 0x30});
    Write_File(bytes);
    ASSERT_TRUE(RecordFile.Open(1));
    PlaybackGame = true;
    Step_Recording();
    Playback_Step();
    EXPECT_EQ(GameActive, 0);
}

TEST_F(RecordTest, AttractModeEndsOnAnyInputPlaybackOnlyOnEscape)
{
    struct Case {
        bool Attract;
        const char* Input;  // given on frame 1
        uint16_t Key;
        bool Ends;
    };
    // A move of one pixel or the key 'A' ends attract mode but not a plain playback, which ends on
    // 0x101B, the Escape case. The last row has no input and shows that attract mode does not end
    // by itself.
    const Case cases[] = {
        {true, "move 101 100", 0, true},  {false, "move 101 100", 0, false}, {true, nullptr, 'A', true},
        {false, nullptr, 'A', false},     {false, nullptr, 0x101B, true},    {true, nullptr, 0, false},
    };
    std::vector<uint8_t> bytes;
    // The zero words give both playback steps something to read, so that the end of the file is
    // not what ends a case.
    for (int i = 0; i < 4; ++i) Put32(bytes, 0);
    Write_File(bytes);
    for (const Case& c : cases) {
        const std::string label = std::string(c.Attract ? "attract " : "plain ") + (c.Input ? c.Input : "key");
        // Puts the pointer at a known place and empties the message queue before frame 0, so a
        // move left by the previous case is not taken for input in this one.
        ASSERT_TRUE(platform::Headless_Input("move 100 100"));
        platform::WindowMessage message;
        while (platform::Peek_Message(&message, true)) {}
        ASSERT_TRUE(RecordFile.Open(1));
        GameActive = 1;
        AttractMode = c.Attract;
        PlaybackGame = true;
        Frame = 0;
        Playback_Step();
        // The game must still be running here, or the check after frame 1 could not be put down to
        // the input.
        ASSERT_EQ(GameActive, 1) << label;
        Frame = 1;
        if (c.Input) {
            ASSERT_TRUE(platform::Headless_Input(c.Input));
            while (platform::Peek_Message(&message, true)) {}
        }
        if (c.Key) Keyboard::Queue.Put(c.Key);
        Playback_Step();
        EXPECT_EQ(GameActive == 0, c.Ends) << label;
        // A key that playback did not take would otherwise reach the next case. Closing the file
        // lets that case read from the start again.
        Keyboard::Clear();
        RecordFile.Close();
    }
}

}  // namespace
