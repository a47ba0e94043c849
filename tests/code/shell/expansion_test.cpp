/*
 * Drives the extra missions dialog with scripted clicks and keys, then checks its result and what
 * it leaves in the scenario globals. The dialog tests give those globals known values first, run a
 * script that must end the dialog, and compare afterwards. The missions come from the art written
 * into the test's fresh directory, so a test that skips Write_Art works on an empty list.
 */
#include "code/shell/expansion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code/shell/globals.h"
#include "code/world/scenario.h"
#include "tests/code/shell/frontend_fixture.h"

namespace {

using frontendtest::FrontEndTest;

class Expansion : public FrontEndTest {
protected:
    // Returns the dialog's own result, 1 to start a mission and 0 when it was left. The opening
    // wait gives the dialog time to appear before the first click or key.
    int Run(const std::string& script)
    {
        EXPECT_TRUE(platform::Headless_Input(("wait 100\n" + script).c_str()));
        const int result = Extra_Missions_Dialog();
        Keyboard::Clear();
        platform::Reset_Window_State();
        return result;
    }
    // These differ from what the first entry writes (20, side 0, direction 0, good guy), so a
    // global the dialog sets can be told from one it leaves alone.
    void Set_Values()
    {
        ScenarioNumber = 7;
        ScenarioSide = 1;
        ScenarioDirection = 1;
        ChosenHouse = HOUSE_BADGUY;
    }
    void Expect_Values_Unchanged(const std::string& label)
    {
        EXPECT_EQ(ScenarioNumber, 7) << label;
        EXPECT_EQ(ScenarioSide, 1) << label;
        EXPECT_EQ(ScenarioDirection, 1) << label;
        EXPECT_EQ(ChosenHouse, HOUSE_BADGUY) << label;
    }
    void TearDown() override
    {
        // The base class puts back the side and the house, but not these two.
        ScenarioNumber = 0;
        ScenarioDirection = 0;
        FrontEndTest::TearDown();
    }
};

const char* OK_CLICK = "click 140 335\n";
const char* CANCEL_CLICK = "click 462 335\n";

TEST_F(Expansion, TheMarkerOffersTheMissions)
{
    EXPECT_FALSE(Extra_Missions_Available());
    Write_Art();
    EXPECT_TRUE(Extra_Missions_Available());
}

TEST_F(Expansion, TheListHoldsGoodGuyThenBadGuyMissionsWithTheirOwnNames)
{
    Write_Art();
    ExpansionListBox list(202, 104, 78, 432, 244, 22, nullptr, nullptr);
    List_Expansion_Missions(list);
    struct Line {
        int32_t Number;
        uint8_t Side;
        std::string Text;
    };
    std::vector<Line> lines;
    for (int32_t i = 0; i < list.Count(); ++i) {
        // The list's text slots carry pointers to ExpansionItem, so an entry has to be cast back
        // before it is read.
        const ExpansionItem* item = reinterpret_cast<const ExpansionItem*>(list.Entry_Text(i));
        lines.push_back({item->Number, item->Side, item->Text});
    }
    // SCG22EA, read after the longer SCG20EA, has no name of its own; 99 is never listed.
    const std::vector<Line> expected = {{20, 0, "ZUZ: Premiere mission"},
                                        {22, 0, "ZUZ: "},
                                        {98, 0, "ZUZ: Derniere mission"},
                                        {21, 1, "VUD: Mission VUD"}};
    // Sides are grouped before numbers are ordered: 21 comes after 98 because it belongs to side
    // 1.
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].Number, expected[i].Number) << i;
        EXPECT_EQ(lines[i].Side, expected[i].Side) << i;
        EXPECT_EQ(lines[i].Text, expected[i].Text) << i;
    }
    // The items are freed here, after their texts were copied into lines; the list must not be
    // used from here on.
    for (int32_t i = 0; i < list.Count(); ++i) delete reinterpret_cast<const ExpansionItem*>(list.Entry_Text(i));
}

// Without a move the first entry starts, SCG20EA. The three DOWN presses bring the selection to
// the fourth and last entry, number 21 of side 1, which makes SCB21EA.
TEST_F(Expansion, OkStartsTheItemOnItsOwnSide)
{
    Write_Art();
    struct Case {
        std::string Script;
        const char* Name;
    } cases[] = {
        {OK_CLICK, "SCG20EA"},
        {"press RETURN\n", "SCG20EA"},
        {"click 200 100\npress DOWN\npress DOWN\npress DOWN\n" + std::string(OK_CLICK), "SCB21EA"},
    };
    for (const Case& c : cases) {
        Set_Values();
        EXPECT_EQ(Run(c.Script), 1) << c.Name;
        char name[16];
        Make_Scenario_Name(name, ScenarioNumber, ScenarioSide, ScenarioDirection, 0);
        EXPECT_STREQ(name, c.Name);
        // The house is the good guy's in all three cases, the one from side 1 included; only
        // ScenarioSide tells the sides apart.
        EXPECT_EQ(ChosenHouse, HOUSE_GOODGUY);
    }
}

// Leaving still writes the first entry's 20, with side 0, direction 0 and the good guy, over the
// 7, 1, 1 and bad guy set before. Only the result of 0 says that nothing is to start.
TEST_F(Expansion, CancelKeepsTheSelectedNumberOnly)
{
    Write_Art();
    for (const char* script : {CANCEL_CLICK, "press ESC\n"}) {
        Set_Values();
        EXPECT_EQ(Run(script), 0) << script;
        EXPECT_EQ(ScenarioNumber, 20) << script;
        EXPECT_EQ(ScenarioSide, 0) << script;
        EXPECT_EQ(ScenarioDirection, 0) << script;
        EXPECT_EQ(ChosenHouse, HOUSE_GOODGUY) << script;
    }
}

// Write_Art is not called, so there is no entry to select and no number to write.
TEST_F(Expansion, AnEmptyListIgnoresOkAndLeavesTheValuesOnCancel)
{
    for (const char* script : {CANCEL_CLICK, "press ESC\n"}) {
        Set_Values();
        // OK and Enter find nothing to start; Cancel or Escape then leaves.
        EXPECT_EQ(Run(std::string(OK_CLICK) + "press RETURN\n" + script), 0) << script;
        Expect_Values_Unchanged(script);
    }
}

}  // namespace
