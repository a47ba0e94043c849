/*
 * Checks the message exchange between programs, the lookup of their windows and the starting of
 * processes, using a real second process. The fixture points the exchange at a temporary directory
 * and can fork a peer that registers a service and a window, then pumps events until it is told to
 * quit or is killed. The parent waits on a pipe until the peer is registered, so its first connect
 * cannot come too early. A test that ends the peer itself must reap it and set Peer to 0, because
 * TearDown signals whatever pid is left there.
 */
#include "platform/dde.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "tests/support/tempdir.h"

namespace {

using namespace platform;

// The peer changes its own copy of these after the fork; the values in the test process do not
// follow.
int ChildPokes = 0;
int32_t ChildShown = -1;

// The forked peer: accepts pokes on "POKE" unless they begin with 'X', and
// ends on "QUIT".
bool Peer_Callback(const DdeRequest& request)
{
    if (request.Type == DDE_CONNECT) return std::strcmp(request.Topic, "POKE") == 0;
    if (request.Type != DDE_POKE) return false;
    const char* data = static_cast<const char*>(request.Data);
    // The length is compared first so that memcmp stays inside the data. _Exit ends the child at
    // once, without the exit handlers and static destructors it inherited from the test program,
    // and before the poke is answered.
    if (request.Length == 4 && std::memcmp(data, "QUIT", 4) == 0) std::_Exit(0);
    ++ChildPokes;
    // An empty poke is accepted before its first byte would be read.
    return request.Length == 0 || data[0] != 'X';
}

class Dde : public testing::Test {
protected:
    void SetUp() override
    {
        // The variable is set before the reset so that the state built afterwards uses this
        // directory.
        setenv("KORVANE_DDE_DIR", Dir.Path("dde").c_str(), 1);
        Reset_Dde_State();
    }
    void TearDown() override
    {
        // The check also guards kill itself: pid 0 would signal the test's own process group, and
        // the -1 of a failed fork nearly all processes of the user.
        if (Peer > 0) {
            kill(Peer, SIGKILL);
            waitpid(Peer, nullptr, 0);
        }
        Reset_Dde_State();
        unsetenv("KORVANE_DDE_DIR");
    }
    // A second program serving "PEER" with a window of class "PeerClass".
    void Start_Peer()
    {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        Peer = fork();
        ASSERT_GE(Peer, 0);
        if (Peer == 0) {
            close(ready[0]);
            // The child starts with a copy of the parent's exchange state and drops it before
            // registering under its own process.
            Reset_Dde_State();
            const bool ok = Dde_Register_Service("PEER", Peer_Callback) == DDE_REGISTERED &&
                            Register_Top_Window("PeerClass", "Peer Title", [](int32_t c) { ChildShown = c; });
            const char byte = ok ? 1 : 0;
            if (write(ready[1], &byte, 1) != 1) std::_Exit(2);
            // At least 1 ms a round for 20000 rounds gives the peer some 20 seconds, after which
            // it ends by itself even if the parent has died.
            for (int i = 0; i < 20000; ++i) {
                Pump_Dde_Events();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            std::_Exit(1);
        }
        // With the parent's write end closed, a child that dies before reporting makes the read
        // return 0 instead of blocking for good.
        close(ready[1]);
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);
        ASSERT_EQ(byte, 1);
    }
    testsupport::TempDir Dir;
    pid_t Peer = 0;
};

TEST_F(Dde, DirectoryIsPrivate)
{
    ASSERT_NE(Dde_Directory(), nullptr);
    struct stat info;
    ASSERT_EQ(stat(Dde_Directory(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // A directory others can enter is refused.
    mkdir(Dir.Path("open").c_str(), 0755);
    // The umask may have removed bits from the mode given to mkdir, so it is set again explicitly.
    chmod(Dir.Path("open").c_str(), 0755);
    setenv("KORVANE_DDE_DIR", Dir.Path("open").c_str(), 1);
    // The reset makes the changed variable count. With its directory refused, the exchange has
    // none at all and registering fails too.
    Reset_Dde_State();
    EXPECT_EQ(Dde_Directory(), nullptr);
    EXPECT_EQ(Dde_Register_Service("GAME", Peer_Callback), DDE_REGISTER_FAILED);
}

TEST_F(Dde, PokesReachTheOtherProgram)
{
    Start_Peer();
    EXPECT_EQ(Dde_Connect("PEER", "OTHER"), NO_CONVERSATION) << "topic refused";
    EXPECT_EQ(Dde_Connect("NOBODY", "POKE"), NO_CONVERSATION);
    const DdeConversation c = Dde_Connect("peer", "POKE");
    ASSERT_NE(c, NO_CONVERSATION) << "names compare regardless of case";
    EXPECT_TRUE(Dde_Poke(c, "POKE", DDE_CF_TEXT, "hello", 5, 2000));
    EXPECT_FALSE(Dde_Poke(c, "POKE", DDE_CF_TEXT, "Xno", 3, 2000)) << "the server's refusal";
    // The limit itself is allowed and one byte more is not. The peer accepts text beginning with
    // 'a', so the refusal comes from the length.
    std::string big(DDE_MAX_POKE, 'a');
    EXPECT_TRUE(Dde_Poke(c, "POKE", DDE_CF_TEXT, big.data(), DDE_MAX_POKE, 2000));
    EXPECT_FALSE(Dde_Poke(c, "POKE", DDE_CF_TEXT, big.data(), DDE_MAX_POKE + 1, 2000));
    Dde_Disconnect(c);
    EXPECT_FALSE(Dde_Poke(c, "POKE", DDE_CF_TEXT, "hello", 5, 2000));
}

// The combined call tells apart what went wrong: no service or a refused topic gives
// DDE_NOT_CONNECTED, while a refused or oversized poke gives DDE_POKE_REFUSED.
TEST_F(Dde, AOnePokeConversationAnswersAsConnectAndPokeWould)
{
    Start_Peer();
    EXPECT_EQ(Dde_Connect_Poke("NOBODY", "POKE", "POKE", DDE_CF_TEXT, "hello", 5, 2000, 2000), DDE_NOT_CONNECTED);
    // Were the poke behind the refused connect seen, the peer would end.
    EXPECT_EQ(Dde_Connect_Poke("PEER", "OTHER", "POKE", DDE_CF_TEXT, "QUIT", 4, 2000, 2000), DDE_NOT_CONNECTED);
    EXPECT_EQ(Dde_Connect_Poke("peer", "POKE", "POKE", DDE_CF_TEXT, "hello", 5, 2000, 2000), DDE_POKE_DONE);
    EXPECT_EQ(Dde_Connect_Poke("PEER", "POKE", "POKE", DDE_CF_TEXT, "Xno", 3, 2000, 2000), DDE_POKE_REFUSED);
    const std::string big(DDE_MAX_POKE + 1, 'a');
    EXPECT_EQ(Dde_Connect_Poke("PEER", "POKE", "POKE", DDE_CF_TEXT, big.data(), DDE_MAX_POKE, 2000, 2000), DDE_POKE_DONE);
    EXPECT_EQ(Dde_Connect_Poke("PEER", "POKE", "POKE", DDE_CF_TEXT, big.data(), DDE_MAX_POKE + 1, 2000, 2000),
              DDE_POKE_REFUSED);
    EXPECT_EQ(Dde_Connect_Poke("PEER", "POKE", "POKE", DDE_CF_TEXT, "", 0, 2000, 2000), DDE_POKE_DONE);
}

TEST_F(Dde, ALiveNameIsTakenADeadOneReused)
{
    Start_Peer();
    EXPECT_EQ(Dde_Register_Service("PEER", Peer_Callback), DDE_TAKEN);
    kill(Peer, SIGKILL);
    // Waiting makes sure the peer is gone and its socket closed before the name is tried again.
    // SIGKILL gave it no chance to remove the socket file.
    waitpid(Peer, nullptr, 0);
    Peer = 0;
    EXPECT_EQ(Dde_Register_Service("PEER", Peer_Callback), DDE_REGISTERED) << "the dead socket was removed";
    EXPECT_EQ(Dde_Connect("PEER", "POKE"), NO_CONVERSATION) << "our own service";
    // A name that would lead out of the directory is not accepted as a service.
    EXPECT_EQ(Dde_Register_Service("../x", Peer_Callback), DDE_REGISTER_FAILED);
}

TEST_F(Dde, WindowsAreFoundAndRaisedThroughTheirOwner)
{
    EXPECT_EQ(Find_Top_Window("PeerClass", "Peer Title"), 0);
    Start_Peer();
    const ForeignWindow w = Find_Top_Window("PeerClass", "Peer Title");
    // A foreign window is identified by the process id of its owner.
    EXPECT_EQ(w, ForeignWindow(Peer));
    EXPECT_EQ(Find_Top_Window("PeerClass", "Other"), 0);
    EXPECT_TRUE(Is_Top_Window(w));
    EXPECT_TRUE(Raise_Top_Window(w));
    EXPECT_TRUE(Show_Top_Window(w, SW_RESTORE));
    const DdeConversation c = Dde_Connect("PEER", "POKE");
    // The peer exits inside its callback and sends no answer, so the result is ignored and the
    // wait kept short.
    Dde_Poke(c, "POKE", DDE_CF_TEXT, "QUIT", 4, 500);
    // A finished child keeps its pid until it is waited for, so the checks below come after this.
    waitpid(Peer, nullptr, 0);
    Peer = 0;
    EXPECT_FALSE(Is_Top_Window(w));
    EXPECT_EQ(Find_Top_Window("PeerClass", "Peer Title"), 0) << "a window whose owner ended";
}

TEST_F(Dde, ProcessesStartInTheirDirectory)
{
    // The script writes its working directory to a relative path, so both the place of the file
    // and its text show where it ran.
    Dir.Write("bin/tool", "#!/bin/sh\npwd > where.txt\n");
    chmod(Dir.Path("bin/tool").c_str(), 0755);
    EXPECT_TRUE(Start_Process(Dir.Path("bin/tool").c_str(), Dir.Path("bin").c_str()));
    // The process runs on its own, so the file is polled for, with pauses adding up to 2.5 seconds
    // at most.
    for (int i = 0; i < 500 && Dir.Read("bin/where.txt").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_NE(Dir.Read("bin/where.txt").find("/bin"), std::string::npos);
    EXPECT_FALSE(Start_Process(Dir.Path("missing").c_str(), Dir.Path().c_str()));
    // A missing directory makes the start fail even though the program exists.
    EXPECT_FALSE(Start_Process(Dir.Path("bin/tool").c_str(), Dir.Path("nowhere").c_str()));
    // Reaps the started processes that have finished; WNOHANG keeps it from waiting for one still
    // running.
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

}  // namespace
