// A campaign played through the program itself, each run in a child process
// of its own, headless on the manual clock and driven by a script: the title
// menu's new campaign for each side, and a saved fifth mission loaded from the
// title menu, won at once, scored and taken through the world map into the
// sixth mission of the region clicked.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "code/shell/globals.h"
#include "code/shell/winmain.h"
#include "code/world/scenario.h"
#include "platform/config.h"
#include "platform/file.h"
#include "platform/video.h"
#include "platform/window.h"
#include "tests/code/shell/program_settings.h"
#include "tests/support/tempdir.h"
#include "tools/campaign_art.h"
#include "tools/demo_set.h"
#include "tools/file_io.h"
#include "tools/mix_writer.h"
#include "tools/scenario_writer.h"
#include "tools/score_art.h"
#include "tools/side_art.h"
#include "tools/simrun/runner.h"

namespace {

using testsupport::TempDir;

using programtest::SETTINGS;

// Start-up takes about 3 seconds of the manual clock before the title menu
// takes keys, and the menu clears the keys as it opens.
constexpr const char* TITLE_WAIT = "wait 5000\n";
// The load entry, the second button of a menu without expansion missions.
constexpr const char* LOAD_ENTRY = "click 300 88\n";
// The fifth mission is won on frame 14 and the sixth would be about as soon:
// the session ends a few frames into the sixth.
constexpr long SIXTH_MISSION_FRAMES = 20;

[[noreturn]] void Leave(int code)
{
    std::fflush(nullptr);
    std::_Exit(code);
}

// The game's files as the fixtures make them, in one directory: the demo set
// under the campaign, side and score art and the scenarios. The map's and the
// score screen's shapes and samples go into a cached archive registered
// before the demo set's, so theirs are the ones found.
class CampaignProgram : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Data = new TempDir;
        const std::string dir = Data->Path();
        std::string error;
        ASSERT_TRUE(Write_Demo_Set(dir, error)) << error;
        std::string dir_arg = dir;
        char* args[] = {dir_arg.data()};
        ASSERT_EQ(Scenarios_Command(1, args), 0);
        SideArtOptions side;
        side.Expansion = false;
        ASSERT_TRUE(Write_Side_Art(dir.substr(0, dir.size() - 1), side, error)) << error;
        std::vector<MixMember> members;
        ASSERT_TRUE(Make_Campaign_Art(members, CampaignArtSizes{}, error)) << error;
        std::vector<MixMember> fetched, read;
        ASSERT_TRUE(Make_Score_Art(fetched, read, error)) << error;
        std::set<std::string> names;
        for (const MixMember& member : members) names.insert(member.Name);
        for (MixMember& member : fetched) {
            if (names.insert(member.Name).second) members.push_back(std::move(member));
        }
        ASSERT_TRUE(Write_Mix(dir + "UPDATEC.MIX", members, error)) << error;
        for (const MixMember& member : read) ASSERT_TRUE(Write_Host_File(dir + member.Name, member.Data, error));
        for (const char* name : {"SCG05EA", "SCG06EA"}) Write_Scenario(*Data, name, Stub_Scenario("Mission", false));
        for (const char* name : {"SCB05EA", "SCB06EA", "SCB06EB", "SCB06EC"}) {
            Write_Scenario(*Data, name, Stub_Scenario("Mission", true));
        }
        Data->Write("KORVANE.INI", SETTINGS);
    }
    static void TearDownTestSuite()
    {
        delete Data;
        Data = nullptr;
    }

    static void Write_Scenario(const TempDir& dir, const std::string& name, const WholeScenario& scenario)
    {
        dir.Write(name + ".INI", scenario.Text);
        dir.Write(name + ".BIN", std::vector<unsigned char>(scenario.Map.begin(), scenario.Map.end()));
    }

    // A fresh game directory with the data: each run writes its settings,
    // colour tables, saves and hall of fame into its own.
    void Fresh_Game()
    {
        ASSERT_NE(Data, nullptr);
        for (const auto& entry : std::filesystem::directory_iterator(Game.Path())) {
            std::filesystem::remove_all(entry.path());
        }
        std::filesystem::copy(Data->Path(), Game.Path(), std::filesystem::copy_options::recursive);
    }

    // The mission saved in slot 1 as a player saves it, by the runner in a
    // child of its own.
    void Save_Mission(const char* name)
    {
        const auto child = [&] {
            platform::Set_Current_Directory(Game.Path().c_str());
            Runner_Start_Up();
            RunnerOptions options;
            std::string error;
            if (!Runner_Load(name, options, error) || !Runner_Save(1, error)) {
                std::fprintf(stderr, "%s\n", error.c_str());
                Leave(1);
            }
            Leave(0);
        };
        EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
        ASSERT_TRUE(Game.Exists("SAVEGAME.001"));
    }

    // The program on the script for the frames; the session must end with 0
    // in the mission named. Captures go under KORVANE_CAPTURE/NAME when set.
    void Run(const std::string& name, const std::string& script, long frames, const char* scenario, int mission)
    {
        Game.Write("input.txt", script);
        const char* capture = std::getenv("KORVANE_CAPTURE");
        const std::string captures = capture && *capture ? std::string(capture) + "/" + name : std::string();
        if (!captures.empty()) std::filesystem::remove_all(captures);
        const auto child = [&] {
            // A screen that waits for input the script never gives fails the run rather than hang it.
            alarm(240);
            platform::Config& config = platform::Mutable_Config();
            config.Video = platform::VideoBackend::Headless;
            config.Audio = platform::AudioBackend::Headless;
            config.ManualClock = true;
            config.Frames = frames;
            config.CaptureDir = captures;
            config.InputScript = Game.Path("input.txt");
            platform::Reset_Headless_Video();
            // An earlier test's script would stand in for this one's.
            platform::Reset_Window_State();
            const int code = WinMain(Game.Path("korvane").c_str(), nullptr, "", 1);
            std::fprintf(stderr, "ended %d in %s, mission %d\n", code, ScenarioName, int(ScenarioNumber));
            Leave(code);
        };
        const std::string ended = std::string("ended 0 in ") + scenario + ", mission " + std::to_string(mission);
        EXPECT_EXIT(child(), testing::ExitedWithCode(0), ended);
    }

    static TempDir* Data;
    TempDir Game;
};

TempDir* CampaignProgram::Data = nullptr;

TEST_F(CampaignProgram, ANewCampaignStartsTheFirstMissionOfTheSideClicked)
{
    const struct {
        const char* Name;
        const char* Click;
        const char* Scenario;
    } sides[] = {{"new-goodguy", "click 150 200\n", "SCG01EA"}, {"new-badguy", "click 450 200\n", "SCB01EA"}};
    for (const auto& side : sides) {
        SCOPED_TRACE(side.Name);
        Fresh_Game();
        Run(side.Name, std::string(TITLE_WAIT) + "press RETURN\nwait 3000\n" + side.Click, 1, side.Scenario, 1);
    }
}

// After the load every screen on the way waits for the player: the hall of
// fame for its name, the map for a click on a region, the country box for a
// key. The script presses RETURN and clicks the region every half second;
// each screen takes the first that comes after it opens and ignores the rest.
TEST_F(CampaignProgram, AWonFifthMissionGoesThroughTheScoreAndTheMapToTheSixthOfTheRegionClicked)
{
    const struct {
        const char* Name;
        const char* Fifth;
        int Colour;
        const char* Sixth;
    } cases[] = {
        {"sixth-goodguy", "SCG05EA", 137, "SCG06EA"},
        {"sixth-badguy-a", "SCB05EA", 135, "SCB06EA"},
        {"sixth-badguy-b", "SCB05EA", 136, "SCB06EB"},
        {"sixth-badguy-c", "SCB05EA", 137, "SCB06EC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Fresh_Game();
        Save_Mission(c.Fifth);
        std::string script = std::string(TITLE_WAIT) + LOAD_ENTRY + "wait 2000\npress RETURN\n";
        const std::string click = "click " + std::to_string(2 * Click_Band_X(uint8_t(c.Colour))) + " 200\n";
        for (int i = 0; i < 120; ++i) script += "wait 500\npress RETURN\n" + click;
        Run(c.Name, script, SIXTH_MISSION_FRAMES, c.Sixth, 6);
        // The score screen took a name into the hall of fame, and the map
        // went on past the choice to its closing steps.
        EXPECT_EQ(Game.Read("HALLFAME.DAT").size(), 140u);
        EXPECT_EQ(Game.Read("MAP_LOC2.PAL").size(), 65536u);
    }
}

}  // namespace
