// A mission loaded through the load dialog, won, and its score put in the
// hall of fame under the name the player types.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "code/interface/printer.h"
#include "code/shell/globals.h"
#include "code/shell/loadsave.h"
#include "code/shell/pending.h"
#include "code/shell/score.h"
#include "code/shell/scoreanim.h"
#include "code/world/scenario.h"
#include "tests/code/interface/gadget_fixture.h"
#include "tests/code/shell/score_fixture.h"
#include "tests/code/world/runner_fixture.h"
#include "tools/scenario_writer.h"
#include "tools/simrun/runner.h"

namespace {

// Input lines still to be sent, one per call back and in order. The name for the hall of fame
// isn't among them, as it has to wait for the cursor.
std::deque<std::string> Script;

// The dialog's keys from the script; the name once the entry cursor shows.
void Play_Call_Back()
{
    platform::Clock_Idle();
    // A key still waiting must be read before more input goes in, so the lines can't pile up ahead
    // of the dialog.
    if (Keyboard::Check()) return;
    if (!Script.empty()) {
        platform::Headless_Input(Script.front().c_str());
        Script.pop_front();
        return;
    }
    static int typed = 0;
    // No text page means no score screen is up, so the count goes back to 0 and a later screen
    // gets the name typed afresh.
    if (!ScoreTextPage) {
        typed = 0;
        return;
    }
    // The entry cursor is recognised by its colour, 10 or 12, at column 40 of row 255 on the text
    // page. The count then sends the name first and RETURN on a later call.
    const uint8_t cursor = ScoreTextPage->Offset[255 * ScoreTextPage->Stride() + 40];
    static const char* const keys[] = {"type abc", "press RETURN"};
    if ((cursor == 10 || cursor == 12) && typed < 2) platform::Headless_Input(keys[typed++]);
}

class ScoreFlow : public gadgettest::GadgetTest, public scoretest::ScoreRig {
protected:
    // Open saves the hooks before putting in its counting one, and this call back replaces that in
    // turn. Close therefore brings back the hooks from before both.
    void SetUp() override
    {
        GadgetTest::SetUp();
        ASSERT_TRUE(Here.Entered());
        Open();
        Runner_Start_Up();
        ShellHooks hooks = Current_Shell_Hooks();
        hooks.Call_Back = Play_Call_Back;
        Install_Shell_Hooks(hooks);
        KeptFont = Font12GreenGrad;
        Font12GreenGrad = FontFile.data();
        FrontEnd.Score_Screen = Show_Score_Screen;
        Script.clear();
    }
    // Undone in the reverse order of SetUp. The green font pointer goes back first because it
    // points into the rig's FontFile.
    void TearDown() override
    {
        Font12GreenGrad = KeptFont;
        runnertest::Leave_World();
        Close();
        GadgetTest::TearDown();
    }

    testsupport::WorkingDir Here;
    const void* KeptFont = nullptr;
};

TEST_F(ScoreFlow, ASaveLoadedInTheDialogWinsIntoTheHallOfFame)
{
    char dir[] = ".";
    char* args[] = {dir};
    ASSERT_EQ(Scenarios_Command(1, args), 0);
    RunnerOptions options;
    std::string error;
    ASSERT_TRUE(Runner_Load("SCG02EA", options, error)) << error;
    Runner_Frame();
    ASSERT_TRUE(Runner_Save(1, error)) << error;
    // The world is emptied and the win flag cleared after saving, so the player's house and the
    // win checked below must come from the loaded game.
    Empty_Scenario();
    PlayerWins = false;

    Script = {"press RETURN"};
    LoadSaveDialog dialog(LoadSaveDialog::LOAD);
    ASSERT_EQ(dialog.Process(), 1);
    ASSERT_NE(PlayerHouse, nullptr);
    GameActive = 1;
    // The loop stops at the win, and 600 frames is the limit that keeps a mission never won from
    // hanging the test.
    for (int frame = 0; frame < 600 && !PlayerWins; ++frame) Runner_Frame();
    ASSERT_TRUE(PlayerWins);
    Handle_Scenario_Won();

    const std::string hall = Here.Read("HALLFAME.DAT");
    ASSERT_EQ(hall.size(), 140u);
    EXPECT_STREQ(hall.c_str(), "ABC");
    int32_t total = 0;
    // The total is stored low byte first in bytes 12 to 15 of the first entry. Bytes 100, 1, 0, 0
    // would give 100 + 256 = 356.
    for (int i = 0; i < 4; ++i) total |= int32_t(uint8_t(hall[size_t(12 + i)])) << (8 * i);
    EXPECT_GT(total, 0);
    // Byte 16 holds the scenario number, 2 for SCG02EA. The name was typed in small letters and is
    // expected in capitals.
    EXPECT_EQ(uint8_t(hall[16]), 2);
    for (ScoreAnimation* slot : ScoreObjs) EXPECT_EQ(slot, nullptr);
}

}  // namespace
