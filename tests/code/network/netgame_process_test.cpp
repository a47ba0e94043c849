// Network games end to end, each machine a process of its own on 127.0.N.x:
// the machines meet in the lobby through the dialogs' passes (the player's
// choices made by the node), start the multiplayer scenario and play it in
// step; a host that vanishes leaves its guests at text 270; two machines
// set up as the chat program would meet over the TCP/IP link.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "code/interface/button.h"
#include "code/interface/listbox.h"
#include "code/network/internet.h"
#include "code/network/ipxmgr.h"
#include "code/network/lanhost.h"
#include "code/network/lanjoin.h"
#include "code/network/lobby.h"
#include "code/network/mpsettings.h"
#include "code/network/sync.h"
#include "code/network/tcpip.h"
#include "code/shell/gameframe.h"
#include "code/shell/globals.h"
#include "code/shell/pending.h"
#include "library/globals.h"
#include "library/shell.h"
#include "library/timer.h"
#include "platform/config.h"
#include "tests/code/world/map_fixture.h"
#include "tests/support/child.h"
#include "tests/support/tempdir.h"
#include "tools/scenario_writer.h"
#include "tools/simrun/runner.h"

namespace {

// Play stops at this count, and the tests look for it in the "played" line, so a game that ends
// sooner fails them.
constexpr int GAME_FRAMES = 600;

bool Timed_Out(std::chrono::steady_clock::time_point start, int seconds)
{
    return std::chrono::steady_clock::now() - start > std::chrono::seconds(seconds);
}

// Replaces the front end's message box, so that no dialog waits for a key nobody will press. The
// number it prints lets a test see which message came up.
int Box(int text, int, int)
{
    std::printf("Box %d\n", text);
    // The node ends with _Exit, which need not flush stdout, so a line has to be pushed out where
    // it is printed.
    std::fflush(stdout);
    return 0;
}

// The player table, seed and scenario every machine must agree on.
void Print_Table()
{
    // Everything goes on one line, so the tests can compare two machines' tables as plain strings.
    std::printf("table");
    for (int i = 0; i < MPlayerCount; ++i) std::printf(" %02X=%s", PlayerIds[i], MPlayerNames[i]);
    std::printf(" seed %u scenario %d ahead %d\n", unsigned(GameSeed), int(ScenarioNumber), int(MaxAhead));
    std::fflush(stdout);
}

// The started game, with the lobby's table, played for its frames: one
// line of the frames' checksums.
int Play(uint8_t network)
{
    // Ids, names and MaxAhead are copied before Runner_Load and put back after it, so the game
    // runs on the lobby's values whatever the load leaves in the globals.
    uint8_t ids[MPLAYER_MAX];
    char names[MPLAYER_MAX][12];
    const int32_t count = MPlayerCount;
    int local = 0;
    for (int i = 0; i < count; ++i) {
        ids[i] = PlayerIds[i];
        std::memcpy(names[i], MPlayerNames[i], sizeof names[i]);
        // The id alone is not enough: two players of one colour and side share it, so the name
        // must match as well. Without a match the local player stays at 0.
        if (PlayerIds[i] == PlayerId && std::strcmp(MPlayerNames[i], PlayerName) == 0) local = i;
    }
    RunnerOptions options;
    options.Seed = GameSeed;
    options.Network = network;
    options.Players = count;
    options.Houses = MaxPlayers;
    options.LocalPlayer = local;
    options.Computers = MPlayerComputers;
    options.Bases = MPlayerBases;
    options.Units = MPlayerUnitCount;
    options.Credits = MPlayerCredits;
    const int32_t ahead = MaxAhead;
    char scenario[16];
    // Number 1 gives "SCM01EA", the name under which Machine_Dir writes the files. The remainder
    // by 100 keeps the number to two digits.
    std::snprintf(scenario, sizeof scenario, "SCM%02dEA", int(ScenarioNumber % 100));
    std::string error;
    if (!Runner_Load(scenario, options, error)) {
        std::printf("load failed: %s\n", error.c_str());
        return 5;
    }
    // The lobby's order of the players, which the peers' ids follow.
    for (int i = 0; i < count; ++i) {
        PlayerIds[i] = ids[i];
        std::memcpy(MPlayerNames[i], names[i], sizeof names[i]);
    }
    MaxAhead = ahead;
    // The lobby games and the link games, networks 3 and 4, both play over this manager.
    GameConnections = &IpxConnections;
    // Comes last, when the ids, MaxAhead and the connection manager are already those the peers
    // use.
    Runner_Set_Lock_Step(options);
    // Each frame's checksum is folded into one sum, so two machines that part on a frame and later
    // agree again should still print different sums.
    uint32_t sum = 0;
    int frames = 0;
    for (; frames < GAME_FRAMES && !Runner_Game_Over(); ++frames) {
        Runner_Frame();
        Fold_CRC(sum, Runner_Checksum());
    }
    std::printf("played %d %08X\n", frames, unsigned(sum));
    std::fflush(stdout);
    return 0;
}

// Plays the host: it opens a game, waits until the given number of guests has joined, then starts
// it. With vanish set it ends its process at that point instead.
int Host_Lobby(int guests, bool vanish)
{
    std::strcpy(PlayerName, "Host");
    std::strcpy(GameName, "Host");
    PlayerColour = 0;
    PlayerSide = 0;
    LobbyOpen = 1;
    LanHostDialog dialog;
    dialog.Start();
    // ScenarioIndex is a place in the list, not a scenario number, so the row that holds number 1
    // has to be looked up.
    for (int32_t i = 0; i < ScenarioNumbers.Used_Count(); ++i) {
        if (ScenarioNumbers[i] == 1) ScenarioIndex = i;
    }
    // The scenario was chosen behind the dialog's back, so the options are marked for sending by
    // hand.
    dialog.OptionsToSend = true;
    // Printed only after Start, as the tests hold the guests back until they read this line.
    std::printf("ready\n");
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    // The host is not in its own list, so "host 2" waits for two entries and makes a game of
    // three.
    while (LobbyPlayers.Used_Count() < guests) {
        // A dialog that closes by itself here counts as a failure, just like the minute running
        // out.
        if (Timed_Out(start, 60) || !dialog.Pass()) return 3;
    }
    if (vanish) {
        std::printf("vanishing\n");
        std::fflush(stdout);
        // Runs no destructors and no exit handlers, so the dialog gets no chance to take leave and
        // the guests have only the silence to go by.
        std::_Exit(0);
    }
    // Let the lists settle: late guests see each other's "Player!".
    for (int pass = 0; pass < 200; ++pass) dialog.Pass();
    // The host's choice is handed over as a button code, without a mouse or a key. Finish must
    // then return 1 before the game is played.
    dialog.Act(KN_BUTTON | 110);
    if (dialog.Finish() != 1) return 4;
    LobbyOpen = 0;
    Print_Table();
    return Play(3);
}

// Plays a guest: it asks to join the first open game listed, then runs passes until the game
// starts or the host is gone. The colour is only a wish; in the three-machine test both guests ask
// for 3.
int Join_Lobby(const char* name, int colour)
{
    std::snprintf(PlayerName, sizeof PlayerName, "%s", name);
    PreferredColour = colour;
    LobbyOpen = 1;
    LanJoinDialog dialog;
    dialog.Start();
    std::printf("ready\n");
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    // Stays set once the guest has been in a game. It keeps the guest from asking again after
    // that, and it makes JOIN_LEFT count as an ending only for a game really joined.
    bool was_joined = false;
    for (;;) {
        if (Timed_Out(start, 60)) return 3;
        // The count is tested first, because LobbyGames[0] exists only when a game is listed.
        if (dialog.JoinState == JOIN_BROWSING && !was_joined && dialog.Games->Count() > 0 && LobbyGames[0]->Open) {
            dialog.Act(KN_BUTTON | 105);
        }
        if (dialog.JoinState == JOIN_JOINED) was_joined = true;
        // Out of the game: the settings area shows text 270 from now on.
        if (was_joined && dialog.JoinState == JOIN_LEFT) {
            // One more pass before the state is read again shows that the guest stays out and does
            // not drop back to browsing.
            dialog.Pass();
            std::printf("text %s\n", dialog.JoinState == JOIN_LEFT ? "270" : "none");
            std::fflush(stdout);
            return 0;
        }
        if (!dialog.Pass()) break;
    }
    // A guest whose game starts gets 0 from Finish, where the host gets 1.
    if (dialog.Finish() != 0) return 4;
    LobbyOpen = 0;
    Print_Table();
    return Play(3);
}

// The link opened as the front end does, and the settings the spawn text gives.
int Internet_Node(bool server, const char* other)
{
    // The window has to exist before the link is initialised, and the || keeps that order. Either
    // failure gives status 6.
    if (!Install_Link_Window() || !InternetLink.Init()) return 6;
    InternetLink.Set_Server_Address(other);
    if (server) InternetLink.Start_Server();
    else InternetLink.Start_Client();
    // Tested straight after the start call, so any waiting for the other machine has to be over
    // when that call returns.
    if (!InternetLink.Connected) return 7;
    GameType = 4;
    if (!Init_Network()) return 8;
    std::snprintf(PlayerName, sizeof PlayerName, "%s", server ? "Server" : "Client");
    // Copies as many bytes as GameName holds, so PlayerName must be at least that large.
    std::memcpy(GameName, PlayerName, sizeof GameName);
    // Each side takes its own colour and side, which keeps the two players apart in the table.
    PlayerColour = server ? 0 : 1;
    PlayerSide = server ? 0 : 1;
    // Both machines are given the same settings before they meet.
    MPlayerCredits = 5000;
    MPlayerBases = true;
    MPlayerUnitCount = 6;
    BuildLevel = 7;
    ScenarioIndex = ScenarioNumber = 1;
    SpecialFlags |= SPECIAL_FROM_CHAT;
    std::printf("ready\n");
    std::fflush(stdout);
    const int started = server ? Server_Remote_Connect() : Client_Remote_Connect();
    if (started != 1) return 9;
    Print_Table();
    return Play(4);
}

// Sets up one machine and runs the role its words name, such as "host 2", "join Anne 3" or "server
// 127.0.N.3". The result becomes the exit status: 0 for success, 2 for bad words or directory, 3
// and 4 for the lobby, 5 for the scenario load, 6 to 9 for the link and the network.
int Run_Node(const std::vector<std::string>& words)
{
    if (words.empty()) return 2;
    const char* dir = std::getenv("KORVANE_NETGAME_DIR");
    // The scenario files are opened by bare name, so the node has to stand in its own directory
    // before anything looks for them.
    if (!dir || ::chdir(dir) != 0) return 2;
    TimerSystem timers(60, false);
    SystemClock.Start();
    // Starts from the hooks in force and changes one, so the others stay as they are.
    ShellHooks hooks = Current_Shell_Hooks();
    // The game's own call-back, as the program runs the dialogs: it must
    // leave the lobby's packets to them.
    hooks.Call_Back = [] {
        Game_Call_Back();
        // Loops that wait on the call-back would otherwise keep a processor busy in each of the
        // machines.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    };
    Install_Shell_Hooks(hooks);
    FrontEnd.Message_Box = Box;
    maptest::TypeRules rules;
    rules.Install();
    Runner_Start_Up();
    Scan_MPlayer_Scenarios();
    // Has to be done before Init_Network, so that the connections open on the test's port and not
    // on the default one.
    if (const char* socket = std::getenv("KORVANE_NETGAME_SOCKET")) {
        IpxConnections.Set_Socket_Number(uint16_t(std::atoi(socket)));
        InternetGamePort = uint16_t(std::atoi(socket));
    }
    // These roles go first because Internet_Node opens the link before it calls Init_Network
    // itself.
    if (words[0] == "server" || words[0] == "client") {
        return words.size() == 2 ? Internet_Node(words[0] == "server", words[1].c_str()) : 2;
    }
    if (!Init_Network()) return 8;
    GameType = 3;
    if (words[0] == "host" && words.size() == 2) return Host_Lobby(std::atoi(words[1].c_str()), false);
    if (words[0] == "vanish" && words.size() == 2) return Host_Lobby(std::atoi(words[1].c_str()), true);
    if (words[0] == "join" && words.size() == 3) return Join_Lobby(words[1].c_str(), std::atoi(words[2].c_str()));
    return 2;
}

// Run by the tests below as a process of its own; skipped otherwise.
TEST(NetGameNode, Run)
{
    const char* action = std::getenv("KORVANE_NETGAME_ACTION");
    if (!action) GTEST_SKIP() << "a machine of the network game tests";
    std::vector<std::string> words;
    // Splits at single blanks, so "join Anne 3" gives three words. Player names therefore cannot
    // contain a blank.
    for (const char* p = action; *p;) {
        const char* end = std::strchr(p, ' ');
        words.emplace_back(p, end ? size_t(end - p) : std::strlen(p));
        p = end ? end + 1 : p + std::strlen(p);
    }
    std::fflush(stdout);
    // Leaves with the node's own status, which the parent test checks, and skips the rest of the
    // test program.
    std::_Exit(Run_Node(words));
}

// Each test its own port and network, each run its own range, below the
// kernel's ephemeral ports and apart from the IPX tests' range.
uint16_t Test_Port(int test) { return uint16_t(28100 + (::getpid() % 1000) * 4 + test); }
int Test_Net(int test) { return 20 + int((::getpid() + test) % 50) * 4 + test; }

// Starts this same test program again, filtered down to NetGameNode.Run, with the role and the
// network passed in the environment. Ready and Lines read the same output, so Lines returns only
// what Ready has not consumed.
class Machine {
public:
    // The machines of one test share port and peer range and differ in the bind address, which is
    // how several fit on one computer.
    Machine(const std::string& dir, uint16_t port, const std::string& bind, const std::string& peers,
            const std::string& action)
        : Process("/proc/self/exe", {"--gtest_filter=NetGameNode.Run", "--gtest_brief=1"},
                  {"KORVANE_NETGAME_ACTION=" + action, "KORVANE_NETGAME_DIR=" + dir, "KORVANE_IPX_BIND=" + bind,
                   "KORVANE_INET_BIND=" + bind, "KORVANE_IPX_PEERS=" + peers, "KORVANE_IPX=on",
                   "KORVANE_VIDEO=headless", "KORVANE_AUDIO=off", "KORVANE_NETGAME_SOCKET=" + std::to_string(port)})
    {
    }
    // Every line up to its end, and the exit status.
    std::vector<std::string> Lines(int seconds, int* status)
    {
        std::vector<std::string> lines;
        // Output is read to its end first; the time limit applies to the wait that follows.
        for (std::string line; Process.Read_Line(&line);) lines.push_back(line);
        *status = Process.Wait(seconds);
        return lines;
    }
    // Drops the lines before "ready" as well, and gives false when the output ends without it.
    bool Ready()
    {
        for (std::string line; Process.Read_Line(&line);) {
            if (line == "ready") return true;
        }
        return false;
    }
    testsupport::Child Process;
};

// A missing line comes back as "", so two machines that both lack it compare equal. The tests need
// a check of the content beside the comparison.
std::string Starting(const std::vector<std::string>& lines, const std::string& prefix)
{
    for (const std::string& line : lines) {
        if (line.compare(0, prefix.size(), prefix) == 0) return line;
    }
    return "";
}

class NetGames : public ::testing::Test {
protected:
    // Gives the machine a directory of its own with the scenario as number 1. Every machine calls
    // this with the same scenario, as they can only stay in step on the same map.
    std::string Machine_Dir(const std::string& name)
    {
        const std::string dir = Root.Path(name);
        std::filesystem::create_directories(dir);
        const WholeScenario scenario = Multiplayer_Scenario(6);
        Root.Write(name + "/SCM01EA.INI", scenario.Text);
        Root.Write(name + "/SCM01EA.BIN", std::vector<unsigned char>(scenario.Map.begin(), scenario.Map.end()));
        return dir;
    }
    // Outlives the Machine objects, which are locals of the test bodies, so the directories remain
    // while the processes use them.
    testsupport::TempDir Root;
};

TEST_F(NetGames, ThreeMachinesMeetInTheLobbyAndPlayInStep)
{
    const uint16_t port = Test_Port(0);
    const std::string net = "127.0." + std::to_string(Test_Net(0)) + ".";
    const std::string peers = net + "2-" + net + "4";
    Machine host(Machine_Dir("host"), port, net + "2", peers, "host 2");
    ASSERT_TRUE(host.Ready());
    // The guests start together and may join in either order, so the test looks for the names in
    // the table but not for their places.
    Machine anne(Machine_Dir("anne"), port, net + "3", peers, "join Anne 3");
    Machine bruno(Machine_Dir("bruno"), port, net + "4", peers, "join Bruno 3");
    int status[3] = {};
    const auto host_lines = host.Lines(120, &status[0]);
    const auto anne_lines = anne.Lines(120, &status[1]);
    const auto bruno_lines = bruno.Lines(120, &status[2]);
    for (int s : status) EXPECT_EQ(s, 0);
    const std::string table = Starting(host_lines, "table");
    EXPECT_NE(table, "");
    EXPECT_NE(table.find("=Host"), std::string::npos);
    EXPECT_NE(table.find("=Anne"), std::string::npos);
    EXPECT_NE(table.find("=Bruno"), std::string::npos);
    EXPECT_EQ(Starting(anne_lines, "table"), table);
    EXPECT_EQ(Starting(bruno_lines, "table"), table);
    const std::string played = Starting(host_lines, "played");
    // A search from place 0 only is a starts-with test: all 600 frames were played and no game
    // ended early.
    EXPECT_EQ(played.rfind("played " + std::to_string(GAME_FRAMES) + " ", 0), 0) << played;
    EXPECT_EQ(Starting(anne_lines, "played"), played);
    EXPECT_EQ(Starting(bruno_lines, "played"), played);
    for (const auto* lines : {&host_lines, &anne_lines, &bruno_lines}) {
        EXPECT_EQ(Starting(*lines, "Box 334"), "");
    }
}

TEST_F(NetGames, TheGuestsOfAVanishedHostSeeTheGameEnd)
{
    const uint16_t port = Test_Port(1);
    const std::string net = "127.0." + std::to_string(Test_Net(1)) + ".";
    const std::string peers = net + "2-" + net + "4";
    Machine host(Machine_Dir("host"), port, net + "2", peers, "vanish 2");
    ASSERT_TRUE(host.Ready());
    Machine anne(Machine_Dir("anne"), port, net + "3", peers, "join Anne 1");
    Machine bruno(Machine_Dir("bruno"), port, net + "4", peers, "join Bruno 2");
    int status[3] = {};
    const auto host_lines = host.Lines(60, &status[0]);
    // Shows that the host got its two guests and left on purpose, and did not run into its time
    // limit.
    EXPECT_EQ(Starting(host_lines, "vanishing"), "vanishing");
    for (Machine* guest : {&anne, &bruno}) {
        int code = 0;
        const auto lines = guest->Lines(60, &code);
        EXPECT_EQ(code, 0);
        // A guest that had dropped out of JOIN_LEFT would have printed "text none".
        EXPECT_EQ(Starting(lines, "text"), "text 270");
    }
}

TEST_F(NetGames, TwoMachinesMeetOverTheInternetLinkAndPlayInStep)
{
    const uint16_t port = Test_Port(2);
    const std::string net = "127.0." + std::to_string(Test_Net(2)) + ".";
    Machine server(Machine_Dir("server"), port, net + "2", net + "2-" + net + "3", "server " + net + "3");
    // A head start for the server. Ready cannot be used here, because a link node prints "ready"
    // only once the two are connected.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Machine client(Machine_Dir("client"), port, net + "3", net + "2-" + net + "3", "client " + net + "2");
    int status[2] = {};
    const auto server_lines = server.Lines(120, &status[0]);
    const auto client_lines = client.Lines(120, &status[1]);
    EXPECT_EQ(status[0], 0);
    EXPECT_EQ(status[1], 0);
    const std::string table = Starting(server_lines, "table");
    EXPECT_NE(table.find("=Server"), std::string::npos) << table;
    EXPECT_EQ(Starting(client_lines, "table"), table);
    const std::string played = Starting(server_lines, "played");
    EXPECT_EQ(played.rfind("played " + std::to_string(GAME_FRAMES) + " ", 0), 0) << played;
    EXPECT_EQ(Starting(client_lines, "played"), played);
}

}  // namespace
