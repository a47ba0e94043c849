// Every test of this program starts from the seams as the game's own hooks
// leave them at start-up: a test that points a seam at its recorders, or runs
// a module's hook, leaves nothing for the tests after it in the same run.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "code/network/queue.h"
#include "code/shell/pending.h"
#include "code/world/aircraft.h"
#include "code/world/anim.h"
#include "code/world/baselist.h"
#include "code/world/building.h"
#include "code/world/cell.h"
#include "code/world/celldraw.h"
#include "code/world/crate.h"
#include "code/world/drive.h"
#include "code/world/foot.h"
#include "code/world/house.h"
#include "code/world/infantry.h"
#include "code/world/logic.h"
#include "code/world/map.h"
#include "code/world/path.h"
#include "code/world/reinforce.h"
#include "code/world/scenario.h"
#include "code/world/team.h"
#include "code/world/techno.h"
#include "code/world/terrain.h"
#include "code/world/trigger.h"
#include "code/world/unit.h"
#include "code/world/unittype.h"

namespace {

struct StartSeams {
    SoundSeam Sound = SoundCalls;
    SpeechSeam Speech = SpeechCalls;
    ThemeSeam Theme = ThemeCalls;
    OptionsSeam Options = OptionsCalls;
    TextSeam Text = TextCalls;
    PanelSeam Panel = PanelCalls;
    DisplaySeam Display = DisplayCalls;
    ScreenSeam Screen = ScreenCalls;
    NetworkSeam Network = NetworkCalls;
    FrontEndSeam Front = FrontEnd;
    const TemplateRules* Templates[TEMPLATE_TYPE_COUNT];
    const OverlayRules* Overlays[OVERLAY_TYPE_COUNT];
    bool Foundations[SMUDGE_TYPE_COUNT];

    StartSeams()
    {
        std::copy(std::begin(TemplateTypeRules), std::end(TemplateTypeRules), Templates);
        std::copy(std::begin(OverlayTypeRules), std::end(OverlayTypeRules), Overlays);
        std::copy(std::begin(SmudgeIsFoundation), std::end(SmudgeIsFoundation), Foundations);
    }

    void Restore() const
    {
        SoundCalls = Sound;
        SpeechCalls = Speech;
        ThemeCalls = Theme;
        OptionsCalls = Options;
        TextCalls = Text;
        PanelCalls = Panel;
        DisplayCalls = Display;
        ScreenCalls = Screen;
        NetworkCalls = Network;
        FrontEnd = Front;
        OutList.Clear();
        DoList.Clear();
        std::copy(std::begin(Templates), std::end(Templates), TemplateTypeRules);
        std::copy(std::begin(Overlays), std::end(Overlays), OverlayTypeRules);
        std::copy(std::begin(Foundations), std::end(Foundations), SmudgeIsFoundation);
    }
};

class SeamGuard : public ::testing::EmptyTestEventListener {
    // Taken once main runs, after every module's start-up hook.
    void OnTestProgramStart(const ::testing::UnitTest&) override { Start = new StartSeams(); }
    void OnTestEnd(const ::testing::TestInfo&) override { Start->Restore(); }
    void OnTestProgramEnd(const ::testing::UnitTest&) override
    {
        delete Start;
        Start = nullptr;
    }
    StartSeams* Start = nullptr;
};

const bool Guarded = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new SeamGuard());
    return true;
}();

}  // namespace
