// Every test of this program starts from the seams as the game's own hooks
// leave them at start-up: a test that points a seam at its recorders, or runs
// a module's hook, leaves nothing for the tests after it in the same run.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "code/interface/display.h"
#include "code/network/queue.h"
#include "code/shell/effects.h"
#include "code/shell/shapes.h"
#include "code/shell/globals.h"
#include "code/shell/pending.h"
#include "code/shell/scoreanim.h"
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
#include "code/shell/options.h"

namespace {

struct StartSeams {
    SoundWatch Watchers = SoundWatchers;
    // Not a seam, but every test starts from a newly made options object.
    GameOptions Settings = Options;
    FrontEndSeam Front = FrontEnd;
    const TemplateRules* Templates[TEMPLATE_TYPE_COUNT];
    const OverlayRules* Overlays[OVERLAY_TYPE_COUNT];
    bool Foundations[SMUDGE_TYPE_COUNT];
    // The display's theater tables, which tests fill as a theater load would.
    std::vector<uint8_t> Tables[REMAP_COUNT];
    const uint8_t* Translucency = ShapeTranslucencyTable;
    const void* Icons = TransIconset;
    const void* Shadows = ShadowShapes;

    StartSeams()
    {
        for (int table = 0; table < REMAP_COUNT; ++table) {
            Tables[table].assign(Remap_Table(table), Remap_Table(table) + RemapTableFiles[table].Size);
        }
        std::copy(std::begin(TemplateTypeRules), std::end(TemplateTypeRules), Templates);
        std::copy(std::begin(OverlayTypeRules), std::end(OverlayTypeRules), Overlays);
        std::copy(std::begin(SmudgeIsFoundation), std::end(SmudgeIsFoundation), Foundations);
    }

    void Restore() const
    {
        SoundWatchers = Watchers;
        Options = Settings;
        // Not a seam: the language table a test installed goes with it.
        TextTable = nullptr;
        TextTableSize = 0;
        FrontEnd = Front;
        // The score screens' slots and pages.
        Delete_Score_Animations();
        Clear_Dirty_Areas(ScoreDirtyAreas);
        ScoreSkip = false;
        ScoreWorkPage = ScoreTextPage = nullptr;
        OutList.Clear();
        DoList.Clear();
        std::copy(std::begin(Templates), std::end(Templates), TemplateTypeRules);
        std::copy(std::begin(Overlays), std::end(Overlays), OverlayTypeRules);
        std::copy(std::begin(Foundations), std::end(Foundations), SmudgeIsFoundation);
        for (int table = 0; table < REMAP_COUNT; ++table) std::copy(Tables[table].begin(), Tables[table].end(), Remap_Table(table));
        ShapeTranslucencyTable = Translucency;
        TransIconset = Icons;
        ShadowShapes = Shadows;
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
