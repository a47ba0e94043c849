// One visit through the dialogs as a player makes it: the options menu,
// the game controls with the scroll rate moved, the sound controls with a
// theme played and OK, then the special options with "e" typed and OK.
#include <cstdio>
#include <string>
#include <vector>

#include "code/interface/optionsmenu.h"
#include "code/interface/specialoptions.h"
#include "code/shell/ini.h"
#include "code/shell/options.h"
#include "code/world/scenario.h"
#include "tests/code/interface/dialog_fixture.h"

namespace {

using dialogtest::DialogTest;
using dialogtest::Seen;

struct Stage {
    int Pass;
    std::string Script;
    // The dialog showing when the stage begins, where its layout puts it.
    const char* Capture;
    int32_t X, Y, W, H;
};

std::vector<Stage> Stages;
size_t NextStage = 0;
class VisitTest;
VisitTest* Running = nullptr;

class VisitTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        Running = this;
        Stages.clear();
        NextStage = 0;
        std::snprintf(ScenarioName, sizeof ScenarioName, "SCG46EA");
        Options.Adjust_For_Resolution();
        Audio_Available = 1;
    }
    void TearDown() override
    {
        Running = nullptr;
        Stages.clear();
        ScenarioName[0] = '\0';
        DialogTest::TearDown();
    }

public:
    void Stage_Begins(const Stage& stage)
    {
        const std::string label = stage.Capture;
        Expect_Frame(stage.X, stage.Y, stage.W, stage.H, label);
        Capture("visit-" + label + ".png");
        Script(stage.Script);
    }
};

void Staged_Call_Back()
{
    dialogtest::Counting_Call_Back();
    if (NextStage < Stages.size() && Seen().Passes == Stages[NextStage].Pass) {
        Running->Stage_Begins(Stages[NextStage++]);
    }
}

TEST_F(VisitTest, MenuGameControlsSoundAndSpecialOptions)
{
    ShellHooks hooks = Default_Shell_Hooks();
    hooks.Call_Back = Staged_Call_Back;
    Install_Shell_Hooks(hooks);
    Music.Present[3] = Music.Present[5] = true;
    SpecialFlags = 1u << 8;
    // Each stage waits long enough for the keys before it to be taken.
    Stages = {
        {5, "click 320 206\n", "menu", 96, 100, 448, 200},
        {60, "press DOWN\npress LEFT\npress DOWN\npress DOWN\npress RETURN\n", "game-controls", 88, 59, 464, 282},
        {120, "press SPACE\nclick 440 318\n", "sound-controls", 28, 54, 584, 292},
        {180, "press ESC\n", "menu-again", 96, 100, 448, 200},
    };
    Options.Process();
    EXPECT_EQ(NextStage, Stages.size());

    Stages = {{Seen().Passes + 5, "press E\nclick 53 170\n", "special-options", 42, 19, 236, 162}};
    NextStage = 0;
    Special_Options_Dialog();
    EXPECT_EQ(NextStage, Stages.size());

    const std::string ini = Ini();
    EXPECT_EQ(Get_Ini_Int("Options", "ScrollRate", -1, ini.c_str()), 5);
    EXPECT_EQ(Get_Ini_Int("Options", "GameSpeed", -1, ini.c_str()), 4);
    EXPECT_FALSE(Seen().Themes.empty());
    ASSERT_EQ(OutList.Count, 1);
    EXPECT_EQ(OutList.At(0).Type(), EVENT_SPECIAL);
    EXPECT_EQ(OutList.At(0).Get32(6), (1u << 8) | (1u << 9));
}

}  // namespace
