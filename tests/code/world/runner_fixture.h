// The runner's tests leave no world behind them: the scenario's objects,
// houses and scripts and the options it ran with go with each test, so the
// next test of the run starts as it would in a process of its own.
#pragma once

#include <gtest/gtest.h>

#include "code/shell/globals.h"
#include "code/world/overlay.h"
#include "code/world/reinforce.h"
#include "code/world/scenario.h"
#include "code/world/smudge.h"
#include "code/world/template.h"
#include "code/world/terrain.h"
#include "tests/code/interface/view_fixture.h"
#include "tests/code/world/map_fixture.h"

namespace runnertest {

inline void Leave_World()
{
    GameActive = 0;
    Empty_Scenario();
    maptest::Clear_Type_Rules();
    GameType = 0;
    SpecialFlags = 0;
    ScenarioInit = 0;
    ScenarioNumber = 0;
    CarriedMoney = 0;
    Frame = 0;
    PlayerWins = PlayerLoses = false;
    // No theater's archives or art stay loaded from this test's files.
    viewtest::Forget_Theater();
}

class LeavesNoWorld : public ::testing::Test {
protected:
    void TearDown() override { Leave_World(); }
};

}  // namespace runnertest
