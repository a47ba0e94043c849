// The main loop over the demo mission, with the screens built beside it
// answering as a game without them: the title menu starts a campaign.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code/interface/printer.h"
#include "code/shell/globals.h"
#include "code/shell/mainloop.h"
#include "code/shell/movie.h"
#include "code/network/chatlink.h"
#include "code/network/internet.h"
#include "code/network/lanjoin.h"
#include "code/network/lobby.h"
#include "code/network/mpmenu.h"
#include "code/network/mpsettings.h"
#include "code/network/serialgame.h"
#include "code/network/serialsetup.h"
#include "code/network/spawn.h"
#include "code/network/stats.h"
#include "code/interface/specialoptions.h"
#include "code/shell/expansion.h"
#include "code/shell/loadsave.h"
#include "code/shell/mainwindow.h"
#include "code/shell/pickside.h"
#include "code/shell/startup.h"
#include "code/shell/titlemenu.h"
#include "code/shell/pending.h"
#include "code/world/scenario.h"
#include "code/world/score.h"
#include "code/world/voice.h"
#include "library/globals.h"
#include "library/video/drawbuff.h"
#include "library/random.h"
#include "library/shell.h"
#include "platform/config.h"
#include "platform/window.h"
#include "tests/code/world/runner_fixture.h"
#include "tests/support/key_procedure.h"
#include "tests/support/tempdir.h"
#include "tools/scenario_writer.h"

namespace {

class MainLoopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.Entered());
        platform::Mutable_Config().Video = platform::VideoBackend::Headless;
        platform::Reset_Window_State();
        ASSERT_NE(platform::Create_Main_Window("loop", 640, 400, testsupport::Key_Procedure), nullptr);
        Hooks = Current_Shell_Hooks();
        MovieHooks = Current_Movie_Shell_Hooks();
        Frames = platform::Get_Config().Frames;
        SessionFrames = 0;
        GameType = 0;
        SpecialFlags = 0;
        // A new campaign from the title menu, GoodGuy's side.
        ASSERT_TRUE(platform::Headless_Input("wait 300\npress RETURN\nwait 300\nclick 150 200\n"));
    }
    void TearDown() override
    {
        runnertest::Leave_World();
        // The briefing's movie made the movies' page; start-up owns it in the game.
        delete MovieBuffer;
        MovieBuffer = nullptr;
        platform::Mutable_Config().Frames = Frames;
        Install_Shell_Hooks(Hooks);
        Install_Movie_Shell_Hooks(MovieHooks);
        platform::Destroy_Main_Window();
        platform::Reset_Window_State();
    }
    void Write_Mission()
    {
        const WholeScenario world = Demo_Scenario(false);
        Dir.Write("SCG01EA.INI", world.Text);
        Dir.Write("SCG01EA.BIN", std::vector<unsigned char>(world.Map.begin(), world.Map.end()));
    }

    testsupport::WorkingDir Dir;
    ShellHooks Hooks{};
    MovieShellHooks MovieHooks{};
    long Frames = -1;
};

TEST_F(MainLoopTest, AMissionThatCannotStartEndsTheRunWith255AndItsName)
{
    // No variant of the first mission exists: the name says so.
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Run_Game_Session(), 255);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("SCG01EX"), std::string::npos) << printed;
    EXPECT_EQ(SessionFrames, 0);
}

TEST_F(MainLoopTest, TheFrameLimitEndsTheRunLikeAQuitAfterThatManyFrames)
{
    Write_Mission();
    platform::Mutable_Config().Frames = 25;
    EXPECT_EQ(Run_Game_Session(), 0);
    EXPECT_EQ(SessionFrames, 25);
    EXPECT_EQ(Frame, 25);
    EXPECT_STREQ(ScenarioName, "SCG01EA");
    // The front end's texture is back once the game is left.
    EXPECT_EQ(BoxTextureFrame, 0);
}

TEST_F(MainLoopTest, AGameStartUnplaysTheCurrentColumnOfEveryScoreRecordAndSeedsTheVoices)
{
    Write_Mission();
    Start_Up_Game();
    MPlayerScores.Reset();
    MPlayerScores.GameIndex = 2;
    for (MPlayerScore& record : MPlayerScores.Records) record.Kills[2] = 7;
    MPlayerScores.Records[7].Kills[1] = 9;
    ASSERT_TRUE(Front_End(1));
    for (const MPlayerScore& record : MPlayerScores.Records) EXPECT_EQ(record.Kills[2], -1);
    EXPECT_EQ(MPlayerScores.Records[7].Kills[1], 9);
    EXPECT_EQ(GameActive, 1);
    // The voices' generator starts from the game's seed, the shared one too.
    std::vector<int> replies;
    for (int i = 0; i < 8; ++i) replies.push_back(Voice_Random(0, 1000));
    Seed_Voice_Random(GameSeed);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Voice_Random(0, 1000), replies[i]);
    EXPECT_EQ(RandomSeed, GameSeed);
}

}  // namespace
