/*
 * Exercises the screen's gadget list and its input step through the global MapScreen, Buttons and
 * Keyboard queue. The first test follows Next_Node from the head after attaching and detaching;
 * the second queues key words and looks at what Input leaves in its key argument, without and with
 * a gadget of its own. The gadgets are locals of their tests, so the global list has to let go of
 * them before a test returns.
 */
#include <gtest/gtest.h>

#include "code/interface/button.h"
#include "code/interface/tactical.h"
#include "tests/code/world/map_fixture.h"

namespace {

using maptest::MapTest;

// A control over the whole screen that takes every key word.
class Button : public ControlGadget {
public:
    explicit Button(int32_t id) : ControlGadget(id, 0, 0, 640, 400, INPUT_KEYBOARD) {}
};

TEST_F(MapTest, GadgetsJoinTheScreensListOnce)
{
    Button a(1), b(2), c(3);
    // The map's own gadget is the one the screen starts with.
    MapScreen.Build_Buttons();
    EXPECT_EQ(Buttons, &TacticalMap);
    EXPECT_EQ(TacticalMap.Next_Node(), nullptr);
    MapScreen.Detach_Button(&TacticalMap);
    EXPECT_EQ(Buttons, nullptr);
    MapScreen.Attach_Button(&a);
    EXPECT_EQ(Buttons, &a);
    MapScreen.Attach_Button(&b);
    MapScreen.Attach_Button(&c);
    EXPECT_EQ(a.Next_Node(), &b);
    EXPECT_EQ(b.Next_Node(), &c);
    // Attaching the head again moves it to the end.
    MapScreen.Attach_Button(&a);
    EXPECT_EQ(Buttons, &b);
    EXPECT_EQ(c.Next_Node(), &a);
    EXPECT_EQ(a.Next_Node(), nullptr);
    MapScreen.Detach_Button(&b);
    EXPECT_EQ(Buttons, &c);
    a.Unlink();
    c.Unlink();
    Buttons = nullptr;
}

TEST_F(MapTest, InputTakesTheKeyFromTheGadgetsOrTheQueue)
{
    Keyboard::Clear();
    MapScreen.RedrawFlags = 0;
    KeyCode key = 0;
    int x = -1, y = -1;
    MapScreen.Input(key, x, y);
    EXPECT_EQ(key, 0);

    ASSERT_TRUE(Keyboard::Queue.Put(KeyCode(KEY_VK_BIT | 0x41)));
    MapScreen.Input(key, x, y);
    // Masking with 0xDF drops bit 0x20, so 0x41 and 0x61 both pass.
    EXPECT_EQ(key & 0xDF, 0x41);
    EXPECT_EQ(Keyboard::Check(), 0);

    Button button(5);
    button.Mark_Dirty();
    MapScreen.Attach_Button(&button);
    ASSERT_TRUE(Keyboard::Queue.Put(KeyCode(KEY_VK_BIT | 0x42)));
    MapScreen.Input(key, x, y);
    // The gadget's id 5 comes back with bit 0x8000 set, in place of the queued key word.
    EXPECT_EQ(key, 0x8005);
    EXPECT_EQ(MapScreen.RedrawFlags, REDRAW_WANTED);
    MapScreen.Build_Buttons();

    MapScreen.Mark_Dirty(true);
    EXPECT_EQ(MapScreen.RedrawFlags, REDRAW_WANTED | REDRAW_COMPLETE);
    MapScreen.Clear_Map_State();
    EXPECT_NE(MapScreen.RedrawFlags & REDRAW_COMPLETE, 0u);
}

}  // namespace
