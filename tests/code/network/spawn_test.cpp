/*
 * Checks what passes between the game and the chat program that starts it. Start texts in INI form
 * are held as a packet on the chat link, and the functions under test read the address, role and
 * game options from it into globals. Account and install path are read from a text file that an
 * environment variable points to. The tests under CHATPEER_PATH run a real peer process and
 * compare the lines it logs with the messages and window changes expected.
 */
#include "code/network/spawn.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>

#include "code/network/chatlink.h"
#include "code/network/tcpip.h"
#include "code/shell/globals.h"
#include "code/shell/options.h"
#include "code/shell/expansion.h"
#include "code/shell/cmdline.h"
#include "code/interface/gadget.h"
#include "library/keyboard.h"
#include "platform/config.h"
#include "platform/window.h"
#include "tests/code/network/chat_fixture.h"

namespace {

// Gives each test known connection defaults, since a key that is missing or refused is expected to
// leave these values in place.
class SpawnTest : public chattest::ChatTest {
protected:
    void SetUp() override
    {
        ChatTest::SetUp();
        // The 180-tick waits pass on the manual clock.
        platform::Mutable_Config().ManualClock = true;
        std::strcpy(InternetServerText, "127.0.0.1");
        InternetGamePort = 1234;
    }
    void TearDown() override
    {
        std::strcpy(InternetServerText, "127.0.0.1");
        InternetGamePort = 1234;
        // The variables are removed before the reload, so the configuration read for the next test
        // no longer sees them.
        unsetenv("KORVANE_REGISTRY");
        unsetenv("KORVANE_DRIVES");
        platform::Reload_Config();
        platform::Reset_Window_State();
        ChatWindow = 0;
        ChatTest::TearDown();
    }
    // Puts a text on the link as if the chat had sent it. The length passed is the text plus 8
    // bytes. A failed ASSERT here only leaves this helper; the calling test goes on.
    void Hold(const std::string& text)
    {
        const std::vector<uint8_t> packet = Lobby(uint32_t(text.size() + 8), 0, text);
        ASSERT_EQ(ChatLink.Process_Packet(packet.data(), int32_t(packet.size())), 1);
    }
    // Makes the text the registry for the next lookups. Bracketed lines name keys, and a line
    // starting with "=" gives a key's unnamed value. The clock setting is made again after the
    // reload, because the waits depend on it.
    void Registry(const std::string& text)
    {
        Dir.Write("registry.txt", text);
        setenv("KORVANE_REGISTRY", Dir.Path("registry.txt").c_str(), 1);
        platform::Reload_Config();
        platform::Mutable_Config().ManualClock = true;
    }
};

// The keys are taken in the order address, port, role, and reading ends at the first one missing
// or unusable. What was read before that point is kept: without a port the new address stays, but
// Host=1 is not looked at.
TEST_F(SpawnTest, TheAddressPortAndRoleStopAtTheFirstMissingKey)
{
    struct Case {
        const char* Name;
        std::string Text;
        const char* Address;
        uint16_t Port;
        bool Chat;
    };
    const std::string long_name(40, 'a');
    const std::string longest(39, 'b');
    // Ports 0 and 65536 lie just outside the accepted range and count as missing. An address of 40
    // characters is refused whole, not cut, and that stops the port from being read too; 39 is the
    // longest that fits.
    const std::vector<Case> cases = {
        {"no address", "[Internet]\r\nPort=99\r\nHost=1\r\n", "127.0.0.1", 1234, false},
        {"no port", "[Internet]\r\nAddress=10.0.0.2\r\nHost=1\r\n", "10.0.0.2", 1234, false},
        {"port 0", "[Internet]\r\nAddress=10.0.0.2\r\nPort=0\r\nHost=1\r\n", "10.0.0.2", 1234, false},
        {"port 65536", "[Internet]\r\nAddress=10.0.0.2\r\nPort=65536\r\nHost=1\r\n", "10.0.0.2", 1234, false},
        {"no host", "[Internet]\r\nAddress=10.0.0.2\r\nPort=99\r\n", "10.0.0.2", 99, false},
        {"40 characters", "[Internet]\r\nAddress=" + long_name + "\r\nPort=99\r\nHost=1\r\n", "127.0.0.1", 1234, false},
        {"all", "[Internet]\r\nAddress=10.0.0.2\r\nPort=65535\r\nHost=0\r\n", "10.0.0.2", 65535, true},
    };
    for (const Case& c : cases) {
        std::strcpy(InternetServerText, "127.0.0.1");
        InternetGamePort = 1234;
        // The chat flag is only expected once all three keys are read, so it must not linger from
        // an earlier case.
        SpecialFlags = 0;
        Hold(c.Text);
        Check_From_QChat();
        EXPECT_STREQ(InternetServerText, c.Address) << c.Name;
        EXPECT_EQ(InternetGamePort, c.Port) << c.Name;
        EXPECT_EQ((SpecialFlags & SPECIAL_FROM_CHAT) != 0, c.Chat) << c.Name;
        EXPECT_NE(ChatLink.Take_Packet(), nullptr) << "the text stays held";
    }
    Hold("[Internet]\r\nAddress=" + longest + "\r\nPort=1\r\nHost=1\r\n");
    Check_From_QChat();
    EXPECT_EQ(std::string(InternetServerText), longest);
}

// The value is searched for the character 1 instead of being read as a number, which is why
// "player1" counts as host.
TEST_F(SpawnTest, AOneAnywhereInHostMakesThisSideHost)
{
    for (const auto& [host, hosts] : std::vector<std::pair<std::string, bool>>{
             {"1", true}, {"01", true}, {"player1", true}, {"0", false}, {"", false}, {"yes", false}}) {
        InternetHost = false;
        Hold("[Internet]\r\nAddress=10.0.0.2\r\nPort=99\r\nHost=" + host + "\r\n");
        Check_From_QChat();
        EXPECT_EQ(InternetHost, hosts) << host;
    }
}

// A null path reads the text held on the link and any other path reads a file. The three texts run
// in sequence, so the later ones also show that old values are replaced.
TEST_F(SpawnTest, GameOptionsTakeTheirDefaultsAndStayInRange)
{
    // Set to something else first, so the 0 expected below is known to come from the options.
    Options.GameSpeed = 4;
    // An empty section is enough to count as options; everything in it then takes its default.
    Hold("[Options]\r\n");
    ASSERT_EQ(Read_Game_Options(nullptr), 1);
    EXPECT_STREQ(PlayerName, "Noname");
    EXPECT_STREQ(GameName, "Noname");
    EXPECT_EQ(MaxAhead, 9);
    EXPECT_EQ(SendRate, 3);
    EXPECT_EQ(Options.GameSpeed, 0);
    EXPECT_EQ(ChatWindow, 0);

    Hold("[Options]\r\nHandle=ABCDEFGHIJKLMNOP\r\nColor=3\r\nSide=1\r\nCredits=7000\r\nBases=1\r\nDavezozo=1\r\n"
         "Crates=1\r\nAI=0\r\nBuildLevel=6\r\nUnitCount=12\r\nSeed=4242\r\nCaptureTheFlag=3\r\nScenario=4\r\n"
         "[Internet]\r\nGameID=77\r\nStartTime=12345\r\nHWND=9\r\n[Timing]\r\nMaxAhead=300\r\nSendRate=5\r\n");
    ASSERT_EQ(Read_Game_Options(nullptr), 1);
    // Sixteen letters are cut to eleven.
    EXPECT_STREQ(PlayerName, "ABCDEFGHIJK");
    EXPECT_EQ(PlayerColour, 3);
    EXPECT_EQ(PreferredColour, 3);
    EXPECT_EQ(PlayerSide, 1);
    // Colour 3 in the upper four bits and side 1 in the lower.
    EXPECT_EQ(PlayerId, 0x31);
    EXPECT_EQ(MPlayerCredits, 7000);
    EXPECT_TRUE(MPlayerBases && MPlayerDavezozo && MPlayerCrates && !MPlayerComputers);
    EXPECT_EQ(SpecialFlags & ((1u << 19) | (1u << 20)), (1u << 19) | (1u << 20));
    // A value of 3 turns the flag on, while the 2 in the next text leaves it off.
    EXPECT_NE(SpecialFlags & SPECIAL_CAPTURE_FLAG, 0u);
    EXPECT_EQ(BuildLevel, 6);
    EXPECT_EQ(MPlayerUnitCount, 12);
    EXPECT_EQ(GameSeed, 4242u);
    EXPECT_EQ(ScenarioIndex, 4);
    EXPECT_EQ(ScenarioNumber, 4);
    EXPECT_EQ(InternetGameId, 77u);
    EXPECT_EQ(InternetStartTime, 12345);
    EXPECT_EQ(ChatWindow, 9);
    // 300 is held at 255, unlike the 0 further down, which is replaced by the default of 9.
    EXPECT_EQ(MaxAhead, 255);
    EXPECT_EQ(ChatMaxAhead, 255);
    EXPECT_EQ(SendRate, 5);

    // Values that would break the game take their defaults.
    Hold("[Options]\r\nColor=6\r\nSide=2\r\nBuildLevel=256\r\nUnitCount=-1\r\nDavezozo=0\r\nCaptureTheFlag=2\r\n"
         "[Timing]\r\nMaxAhead=0\r\nSendRate=0\r\n");
    ASSERT_EQ(Read_Game_Options(nullptr), 1);
    // The text before left colour 3, side 1, level 6 and 12 units, so these zeros are written and
    // not just left over.
    EXPECT_EQ(PlayerColour, 0);
    EXPECT_EQ(PlayerSide, 0);
    EXPECT_EQ(BuildLevel, 0);
    EXPECT_EQ(MPlayerUnitCount, 0);
    EXPECT_EQ(SpecialFlags & ((1u << 19) | (1u << 20) | SPECIAL_CAPTURE_FLAG), 0u);
    EXPECT_EQ(MaxAhead, 9);
    EXPECT_EQ(SendRate, 3);

    EXPECT_EQ(Read_Game_Options(Dir.Path("NOFILE.INI").c_str()), 0);
    Dir.Write("VORERODA.INI", "[Options]\r\nHandle=Filed\r\n");
    EXPECT_EQ(Read_Game_Options(Dir.Path("VORERODA.INI").c_str()), 1);
    EXPECT_STREQ(PlayerName, "Filed");
}

// An account is either a nick with a password that isn't empty, or a user name. Neither may start
// with a digit: 7Rusk is passed over in favour of the user name Mabel, and 2Mabel alone gives no
// account.
TEST_F(SpawnTest, AnAccountNeedsANickAndAPasswordOrAUserName)
{
    struct Case {
        const char* Name;
        const char* Registry;
        int Result;
        const char* Copied;
    };
    const char* nick = "[HKEY_CLASSES_ROOT\\Qchat\\Nick1\\Nick]\n=Rusk\n[HKEY_CLASSES_ROOT\\Qchat\\Nick1\\Pass]\n=secret\n";
    const Case cases[] = {
        {"nothing", "", 0, ""},
        {"nick and password", nick, 1, ""},
        {"no password", "[HKEY_CLASSES_ROOT\\Qchat\\Nick1\\Nick]\n=Rusk\n", 0, ""},
        {"empty password", "[HKEY_CLASSES_ROOT\\qchat\\nick1\\nick]\n=Rusk\n[HKEY_CLASSES_ROOT\\Qchat\\Nick1\\Pass]\n=\n", 0,
         ""},
        {"digit nick, user name",
         "[HKEY_CLASSES_ROOT\\Qchat\\Nick1\\Nick]\n=7Rusk\n[HKEY_CLASSES_ROOT\\Qchat\\Nick1\\Pass]\n=x\n"
         "[SOFTWARE\\Quillmoor\\Vantry]\nUserName=Mabel\n",
         1, "Mabe"},
        {"digit user name", "[SOFTWARE\\Quillmoor\\Vantry]\nUserName=2Mabel\n", 0, "2Mab"},
        {"user name cut", "[SOFTWARE\\Quillmoor\\Vantry]\nUserName=Mabelline\n", 1, "Mabe"},
    };
    for (const Case& c : cases) {
        Registry(c.Registry);
        // Room for four letters and the closing zero, so Mabel comes back as Mabe. A user name is
        // copied even when it is refused, as 2Mab shows.
        char name[5] = "????";
        EXPECT_EQ(Has_Chat_Account(name, sizeof name), c.Result) << c.Name;
        if (*c.Copied) {
            EXPECT_STREQ(name, c.Copied) << c.Name;
        }
    }
}

#ifdef CHATPEER_PATH

// The three passes differ in what precedes the window change. Only a joining side whose statistics
// have gone out greets the chat first; the other two just hand over the window.
TEST_F(SpawnTest, ControlGoesBackToTheChatWindow)
{
    EXPECT_EQ(Spawn_QChat(false), 0) << "no window, nothing to start";
    auto peer = Start_Peer({});
    for (const auto& [sent, host, hello] : std::vector<std::tuple<bool, bool, bool>>{
             {false, false, false}, {true, true, false}, {true, false, true}}) {
        StatisticsSent = sent;
        InternetHost = host;
        EXPECT_EQ(Spawn_QChat(false), 1);
        EXPECT_TRUE(platform::Main_Window_Minimized());
        std::vector<std::string> expected = {"window 0", "window 9"};
        // The logged size 13 is the 8 bytes of header plus the five letters of Hello.
        if (hello) expected.insert(expected.begin(), {"packet 3 13", "text 3", "payload Hello"});
        EXPECT_EQ(Lines_Until(*peer, "window 9"), expected) << sent << host;
    }
}

// The install path uses a drive letter, which KORVANE_DRIVES maps to a directory of the test. A
// link placed there lets the peer program run under the chat's name.
TEST_F(SpawnTest, TheInstalledChatProgramStartsInItsDirectory)
{
    std::filesystem::create_directories(Dir.Path("drive/Chat"));
    std::filesystem::create_symlink(CHATPEER_PATH, Dir.Path("drive/Chat/qchat"));
    setenv("KORVANE_DRIVES", ("C=" + Dir.Path("drive")).c_str(), 1);
    // The directory exists but the program doesn't, so the start fails and the window has to come
    // back.
    Registry("[SOFTWARE\\Quillmoor\\QChat]\nInstallPath=C:\\Chat\\missing\n");
    EXPECT_EQ(Spawn_QChat(true), 0);
    EXPECT_FALSE(platform::Main_Window_Minimized()) << "restored after the failed start";
    Registry("[SOFTWARE\\Quillmoor\\QChat]\nInstallPath=C:\\Chat\\qchat\n");
    // Even with a valid path nothing is started unless the argument allows it.
    EXPECT_EQ(Spawn_QChat(false), 0);
    EXPECT_EQ(Spawn_QChat(true), 1);
    std::string log;
    // The program runs on its own and logs when it gets there, so the file is polled until it
    // holds a full line, for at most 1000 times 5 ms, about five seconds.
    for (int i = 0; i < 1000 && log.find('\n') == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        log = Dir.Read("drive/Chat/chatpeer.log");
    }
    EXPECT_EQ(log.compare(0, 8, "started "), 0) << log;
    EXPECT_NE(log.find("drive/Chat"), std::string::npos) << log;
}

TEST_F(SpawnTest, TheWaitScreenEndsOnAStartTextOrEscape)
{
    ChatLaunched = 1;
    Hold("[Internet]\r\n");
    EXPECT_EQ(Internet_Menu(), 1);
    // The held text would end the next wait at once, so it is released before the escape key is
    // tried.
    ChatLink.Free_Packet();
    auto peer = Start_Peer({});
    Keyboard::Clear();
    // Queued before the call, because Internet_Menu doesn't return until something ends its wait.
    Keyboard::Queue.Put(KN_ESC);
    StatisticsSent = true;
    EXPECT_EQ(Internet_Menu(), 0);
    EXPECT_FALSE(StatisticsSent);
    EXPECT_EQ(Lines_Until(*peer, "payload"), (std::vector<std::string>{"packet 4 13", "text 4", "payload Hello"}));
    EXPECT_EQ(Lines_Until(*peer, "window 9"), (std::vector<std::string>{"window 0", "window 9"})) << "back to the chat";
    ChatLaunched = 0;
    Keyboard::Clear();
}

#endif

}  // namespace
