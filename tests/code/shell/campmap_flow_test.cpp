// A saved fifth mission of each side, won at once, goes through the world
// map, where a click on a region picks the sixth mission that starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/texts.h"
#include "code/interface/printer.h"
#include "code/shell/campmap.h"
#include "code/shell/colorpair.h"
#include "code/shell/globals.h"
#include "code/shell/movie.h"
#include "code/shell/pending.h"
#include "code/shell/scoreanim.h"
#include "code/shell/startup.h"
#include "code/shell/theme.h"
#include "code/world/scenario.h"
#include "library/keyboard.h"
#include "library/mix.h"
#include "library/random.h"
#include "library/shell.h"
#include "library/timer.h"
#include "library/video/drawbuff.h"
#include "library/video/font.h"
#include "platform/config.h"
#include "platform/timer.h"
#include "platform/window.h"
#include "tests/code/shell/campmap_fixture.h"
#include "tests/code/world/runner_fixture.h"
#include "tests/support/key_procedure.h"
#include "tests/support/tempdir.h"
#include "tools/campaign_art.h"
#include "tools/gadget_art.h"
#include "tools/mix_writer.h"
#include "tools/scenario_writer.h"
#include "tools/simrun/runner.h"

namespace {

// Plays a stub fifth mission from a saved game to its win and lets the win handler run the map,
// with Hook standing in for the player. The hook is called from the shell's waits, moves the
// manual clock on, clicks the region in ClickX and then presses SPACE until the screen ends. These
// variables carry the script between the tests and the hook, so MaskTick and Clicked must be reset
// before each map. The tests then check which mission was started.
uint32_t Period = 16;
int Ticks = 0;
int MaskTick = -1;
int ClickX = 0;
bool Clicked = false;

void Hook()
{
    platform::Advance_Clock(Period);
    ++Ticks;
    const bool mask = campmaptest::Mask_In_Picture();
    if (mask && MaskTick < 0) MaskTick = Ticks;
    // The click comes 45 ticks after the mask is first seen: seen on tick 100, posted on tick 145.
    // Ticks runs on from map to map, so only the distance from MaskTick counts.
    if (!Clicked && MaskTick >= 0 && Ticks == MaskTick + 45) {
        Clicked = true;
        const std::string script = "click " + std::to_string(2 * ClickX) + " 100";
        // Once the mask has left the picture page the region is taken, and a key on every 40th
        // tick lets the remaining waits end.
        EXPECT_TRUE(platform::Headless_Input(script.c_str()));
    } else if (Clicked && !mask && Ticks % 40 == 0) {
        EXPECT_TRUE(platform::Headless_Input("press SPACE"));
    }
}

WholeScenario Stub_For(const std::string& name, bool bad)
{
    WholeScenario stub = Stub_Scenario(name);
    if (!bad) return stub;
    // Replaces the first match only. When the text is not found the scenario stays as it was,
    // without an error, so these strings must match what Stub_Scenario writes.
    const auto Swap = [&](const std::string& from, const std::string& to) {
        const size_t at = stub.Text.find(from);
        if (at != std::string::npos) stub.Text.replace(at, from.size(), to);
    };
    Swap("[Basic]\r\n", "[Basic]\r\nPlayer=BadGuy\r\n");
    Swap("Time,Win,1,GoodGuy", "Time,Win,1,BadGuy");
    return stub;
}

class CampaignFlow : public campmaptest::MapScreenTest<runnertest::LeavesNoWorld> {
protected:
    void SetUp() override
    {
        Open_Screen("flow");
        // An ASSERT inside a helper returns from that helper alone, so the failure has to be
        // looked for after each call.
        if (HasFatalFailure()) return;
        std::vector<MixMember> members;
        campmaptest::Make_Art(members);
        if (HasFatalFailure()) return;
        Write_Art(members);
        if (HasFatalFailure()) return;
        // One call of the hook moves the clock by one period of this timer system, which makes
        // Ticks a count of timer ticks.
        Period = Timers->Period();
        Ticks = 0;
        MaskTick = -1;
        Clicked = false;
        testsupport::Install_Texts([](int) -> const char* { return "Texte"; });
        KeptDisc = CurrentDataDisc;
        KeptMusic = Music;
        Runner_Start_Up();
        Start_Up_Shell();
        // The score screens have tests of their own; here the map follows the win.
        FrontEnd.Score_Screen = nullptr;
        // Starts from the hooks now installed and replaces Call_Back alone, so the others set by
        // the start-up stay in force.
        ShellHooks hooks = Current_Shell_Hooks();
        hooks.Call_Back = Hook;
        Install_Shell_Hooks(hooks);
        Keyboard::Clear();
        GameType = 0;
        SpecialFlags = 0;
        Seed_Runtime_Random(5);
    }
    void TearDown() override
    {
        runnertest::LeavesNoWorld::TearDown();
        // The hooks go back before Close_Screen destroys the pages and the timer system that the
        // hook's work relies on.
        Install_Shell_Hooks(Default_Shell_Hooks());
        // The data-disc switch of each mission made these anew.
        delete MoviesArchive;
        delete GeneralArchive;
        delete ScoresArchive;
        MoviesArchive = GeneralArchive = ScoresArchive = nullptr;
        CurrentDataDisc = KeptDisc;
        Music = KeptMusic;
        Close_Screen();
        ChosenHouse = HOUSE_GOODGUY;
        ScenarioSide = 0;
        ScenarioDirection = ScenarioVariant = 0;
    }
    void Write(const std::string& name, const WholeScenario& scenario)
    {
        Dir.Write(name + ".INI", scenario.Text);
        Dir.Write(name + ".BIN", std::vector<unsigned char>(scenario.Map.begin(), scenario.Map.end()));
    }
    // Mission 5 of the side saved, loaded, won, and the map's region clicked.
    void Win_Fifth(bool bad, int click_colour)
    {
        ChosenHouse = bad ? HOUSE_BADGUY : HOUSE_GOODGUY;
        ScenarioSide = bad ? 1 : 0;
        ScenarioDirection = ScenarioVariant = 0;
        // This is a picture coordinate on a 320 wide page; Hook doubles it for the 640 wide
        // window.
        ClickX = Click_Band_X(uint8_t(click_colour));
        RunnerOptions options;
        options.Seed = 3;
        std::string error;
        ASSERT_TRUE(Runner_Load(bad ? "SCB05EA" : "SCG05EA", options, error)) << error;
        // Saving and loading again puts the mission through slot 1, so the side and number checked
        // below come from the saved game.
        ASSERT_TRUE(Runner_Save(1, error)) << error;
        ASSERT_TRUE(Runner_Load_Saved(1, options, error)) << error;
        ASSERT_EQ(ScenarioNumber, 5);
        ASSERT_EQ(ChosenHouse, bad ? HOUSE_BADGUY : HOUSE_GOODGUY);
        for (int frame = 0; frame < 3000 && !PlayerWins; ++frame) Runner_Frame();
        ASSERT_TRUE(PlayerWins);
        // The loop above stops on this flag. Left true, it could end the next region's loop before
        // a single frame had run.
        PlayerWins = false;
        Handle_Scenario_Won();
        EXPECT_TRUE(Clicked);
    }

    int32_t KeptDisc = 0;
    ThemePlayer KeptMusic;
};

TEST_F(CampaignFlow, SideZerosFifthMissionLeadsToTheSixth)
{
    Write("SCG05EA", Stub_For("Cinq", false));
    Write("SCG06EA", Stub_For("Six", false));
    Win_Fifth(false, 137);
    EXPECT_EQ(ScenarioNumber, 6);
    EXPECT_STREQ(ScenarioName, "SCG06EA");
    EXPECT_EQ(GameActive, 1);
}

TEST_F(CampaignFlow, SideOnesFifthMissionLeadsToTheRegionClicked)
{
    const struct {
        int Colour;
        const char* Name;
    } regions[] = {{135, "SCB06EA"}, {136, "SCB06EB"}, {137, "SCB06EC"}};
    Write("SCB05EA", Stub_For("Cinq", true));
    for (const auto& region : regions) {
        SCOPED_TRACE(region.Name);
        // The sixth missions written for earlier regions stay in the directory, so ScenarioName is
        // what tells whether the clicked region chose the file.
        Write(region.Name, Stub_For("Six", true));
        MaskTick = -1;
        Clicked = false;
        Win_Fifth(true, region.Colour);
        EXPECT_EQ(ScenarioNumber, 6);
        EXPECT_STREQ(ScenarioName, region.Name);
        runnertest::Leave_World();
    }
}

}  // namespace
