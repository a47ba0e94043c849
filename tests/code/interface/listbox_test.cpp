/*
 * Feeds scripted clicks and keys to list boxes through the gadget loop and checks the selection,
 * the scroll position, the chained scroll parts and the drawn pixels. Most tests build a list with
 * Make, pass it one event per Step and compare the returned key value, then read the list's
 * fields. Entry texts belong to the caller and have to outlive the list. The coloured and
 * check-marked lists are built on the stack in their own tests, with the same position and size.
 */
#include "code/interface/listbox.h"

#include <string>
#include <vector>

#include "code/shell/shapes.h"
#include "tests/code/interface/gadget_fixture.h"

namespace {

using gadgettest::GadgetTest;

// Font 1 rows are 6 high: lines of 5 pixels, 10 visible in 51.
class ListTest : public GadgetTest {
protected:
    // Overwrites List without deleting the old one, so a test that calls it again deletes first.
    // At most 40 lines, the size of Names.
    ListBox* Make(int32_t lines, uint16_t style = 0x01)
    {
        List = new ListBox(7, 100, 100, 200, 51, style, Fetch_Shape("BTN-UP.SHP"), Fetch_Shape("BTN-DN.SHP"));
        for (int32_t i = 0; i < lines; ++i) List->Append_Entry(Names[size_t(i)].c_str());
        return List;
    }
    void TearDown() override
    {
        // Deleting a null pointer does nothing, so tests that build their own list need no special
        // case. The list goes before Names, whose texts it was given.
        delete List;
        List = nullptr;
        GadgetTest::TearDown();
    }
    ListBox* List = nullptr;
    // Filled once and never resized, so the c_str pointers handed to the list stay valid.
    std::vector<std::string> Names = [] {
        std::vector<std::string> names;
        for (int i = 0; i < 40; ++i) names.push_back("ligne " + std::to_string(i));
        return names;
    }();
};

TEST_F(ListTest, TheBarComesWithOneLineTooMany)
{
    ListBox& list = *Make(10);
    EXPECT_EQ(list.VisibleLines, 10);
    EXPECT_EQ(list.ListFlags & LIST_SCROLL_BAR, 0u);
    EXPECT_EQ(list.Width, 200);
    EXPECT_EQ(list.Next_Node(), nullptr);
    // The eleventh line no longer fits in the 10 visible rows. The bar takes 16 pixels from the
    // list's width and chains itself and both arrows behind the list.
    list.Append_Entry(Names[10].c_str());
    EXPECT_NE(list.ListFlags & LIST_SCROLL_BAR, 0u);
    EXPECT_EQ(list.Width, 200 - 16);
    EXPECT_EQ(list.Next_Node(), &list.ScrollBar);
    EXPECT_EQ(list.ScrollBar.Next_Node(), &list.DownButton);
    EXPECT_EQ(list.DownButton.Next_Node(), &list.UpButton);
    EXPECT_EQ(list.ScrollBar.Maximum, 11);
    EXPECT_EQ(list.ScrollBar.ThumbSize, 10);
    // The parts move with the list, and leave with it.
    ControlGadget head(1, 0, 0, 1, 1, 0), tail(2, 0, 0, 1, 1, 0);
    tail.Append_To(head);
    list.Insert_After(head);
    std::vector<Gadget*> order;
    for (Gadget* g = &head; g; g = g->Next_Node()) order.push_back(g);
    // Insert_After chains the parts in the reverse of the order they had when the bar appeared.
    EXPECT_EQ(order, (std::vector<Gadget*>{&head, &list, &list.UpButton, &list.DownButton, &list.ScrollBar, &tail}));
    // Unlinking takes the three parts out as well, so head meets tail directly.
    list.Unlink();
    EXPECT_EQ(head.Next_Node(), &tail);
    list.Append_To(head);
    EXPECT_EQ(tail.Next_Node(), &list);
    EXPECT_EQ(head.Find_Tail(), &list.ScrollBar);
    // Back to 10 lines: the parts leave the chain even while the list is linked in it, and the
    // width is 200 again.
    list.Remove_Entry(list.Entry_Text(3));
    EXPECT_EQ(list.ListFlags & LIST_SCROLL_BAR, 0u);
    EXPECT_EQ(list.Width, 200);
    EXPECT_EQ(tail.Next_Node(), &list);
    EXPECT_EQ(list.Next_Node(), nullptr);
    // head and tail are locals that end before TearDown deletes the list, so the list leaves their
    // chain first.
    list.Unlink();
}

TEST_F(ListTest, ClicksSelectRows)
{
    struct Case {
        int32_t Lines;
        int32_t Y;
        int32_t Selected;
    };
    // The row is (y - 101) / 5, held to the last line: 112 gives 11 / 5 = 2, and 148 gives 9, cut
    // to 4. With no lines the last index is -1.
    const Case cases[] = {
        {5, 100, 0},                             // the top border row
        {5, 101, 0},  {5, 112, 2}, {5, 148, 4},  // below the last line: the last line
        {0, 110, -1},
    };
    for (const Case& c : cases) {
        delete List;
        ListBox& list = *Make(c.Lines);
        Step(list);
        // The result is the list's id 7 with bit 0x8000 set; the release reports nothing.
        EXPECT_EQ(Step(list, ("buttondown 150 " + std::to_string(c.Y)).c_str()), 0x8007) << c.Y;
        EXPECT_EQ(Step(list, ("buttonup 150 " + std::to_string(c.Y)).c_str()), 0);
        EXPECT_EQ(list.Selected_Index(), c.Selected) << c.Y;
    }
    // The last case left an empty list, for which both texts are null.
    EXPECT_EQ(List->Selected_Text(), nullptr);
    EXPECT_EQ(List->Entry_Text(0), nullptr);
}

TEST_F(ListTest, ArrowKeysMoveTheSelectionAndReport)
{
    ListBox& list = *Make(15);
    Step(list);
    Keyboard::Queue.Put(KN_UP);
    // Up on the first line cannot move the selection but is still reported.
    EXPECT_EQ(Step(list), 0x8007);
    EXPECT_EQ(list.Selected_Index(), 0);
    for (int i = 0; i < 10; ++i) {
        Keyboard::Queue.Put(KN_DOWN);
        EXPECT_EQ(Step(list), 0x8007);
    }
    // Rows 0 to 9 were in view, so reaching row 10 moves the top down by one, and the bar's value
    // follows it.
    EXPECT_EQ(list.Selected_Index(), 10);
    EXPECT_EQ(list.TopIndex, 1);  // scrolled to keep it in view
    EXPECT_EQ(list.ScrollBar.Get_Value(), 1);
    Keyboard::Queue.Put(0x0041);
    EXPECT_EQ(Step(list), 'a');  // other keys go on
    EXPECT_STREQ(list.Selected_Text(), "ligne 10");
}

TEST_F(ListTest, RemovingAndLookingUp)
{
    ListBox& list = *Make(3);
    // An index past the end gives the last line's text.
    EXPECT_STREQ(list.Entry_Text(100), "ligne 2");
    list.Select_Index(2);
    list.Select_Index(-1);
    list.Select_Index(3);
    EXPECT_EQ(list.Selected_Index(), 2);
    // Removing the selected last line moves the selection to the new last one.
    list.Remove_Entry(list.Entry_Text(2));
    EXPECT_EQ(list.Selected_Index(), 1);
    list.Remove_Entry(list.Entry_Text(0));
    list.Remove_Entry(list.Entry_Text(0));
    EXPECT_EQ(list.Count(), 0);
    // An emptied list selects 0, not -1.
    EXPECT_EQ(list.Selected_Index(), 0);
    EXPECT_EQ(list.TopIndex, 0);

    // The top clamps between count - visible and 0.
    EXPECT_FALSE(list.Scroll_To_Index(0));
    list.Append_Entry(Names[0].c_str());
    // The result tells whether the top moved. One line fits in the view, so 5 is clamped to 0 and
    // nothing changes.
    EXPECT_FALSE(list.Scroll_To_Index(5));
    EXPECT_EQ(list.TopIndex, 0);
    for (int i = 1; i < 15; ++i) list.Append_Entry(Names[size_t(i)].c_str());
    EXPECT_TRUE(list.Scroll_To_Index(100));
    // 15 lines less 10 visible leave 5 as the highest top.
    EXPECT_EQ(list.TopIndex, 5);
    EXPECT_TRUE(list.Scroll_To_Index(-3));
    EXPECT_EQ(list.TopIndex, 0);
}

TEST_F(ListTest, TheScrollBarPagesAndTheArrowsStep)
{
    ListBox& list = *Make(30);
    list.Scroll_To_Index(20);
    Step(list);
    // Above the thumb: up one page of visible lines; the press itself reports nothing.
    const int32_t above = list.ScrollBar.Y + 1;
    EXPECT_EQ(Step(list, ("buttondown 290 " + std::to_string(above)).c_str()), 0);
    EXPECT_EQ(list.TopIndex, 10);
    Step(list, ("buttonup 290 " + std::to_string(above)).c_str());
    // x 290 lies in the 16-pixel strip that starts at 284. The down arrow is at its foot and the
    // up arrow at its head, each moving the top by one line.
    Step(list, "buttondown 290 148");
    Step(list, "buttonup 290 148");
    EXPECT_EQ(list.TopIndex, 11);
    Step(list, "buttondown 290 101");
    Step(list, "buttonup 290 101");
    EXPECT_EQ(list.TopIndex, 10);
}

TEST_F(ListTest, ColourListHighlightStyles)
{
    struct Case {
        uint8_t Style;
        int32_t Text, Bar, Outline;  // the colours the selected row shows; -1 none
    };
    const Case cases[] = {
        {0, 5, -1, -1}, {1, 9, -1, -1}, {2, 5, -1, 9}, {3, 5, 9, -1}, {4, 14, 5, -1}, {5, -1, -1, -1},
    };
    for (const Case& c : cases) {
        VisiblePage.Clear(0);
        ColorList list(7, 100, 100, 200, 51, 0x01, Fetch_Shape("BTN-UP.SHP"), Fetch_Shape("BTN-DN.SHP"));
        list.Append_Entry("MMMM", int8_t(5));
        list.Append_Entry("MMMM", int8_t(6));
        list.Set_Highlight_Style(c.Style, 9);
        list.Draw(true);
        const std::string label = "style " + std::to_string(c.Style);
        // Selected row 0 at y 101, 5 high; row 1 keeps its own colour.
        EXPECT_GT(Count_Of(101, 106, 198, 5, 6), 0) << label;
        if (c.Text >= 0) {
            EXPECT_GT(Count_Of(101, 101, 60, 5, c.Text), 0) << label;
        } else {
            // Every pixel of the row must be the background colour 12.
            EXPECT_EQ(Count_Not(101, 101, 198, 5, 12), 0) << label;
        }
        if (c.Bar >= 0) {
            EXPECT_EQ(Pixel(101 + 196, 101), c.Bar) << label;
            EXPECT_EQ(Pixel(101 + 197, 101), 12) << label;  // the bar stops a pixel short
        }
        if (c.Outline >= 0) {
            EXPECT_EQ(Pixel(150, 101), c.Outline) << label;
        }
        list.Remove_Entry(list.Entry_Text(0));
        EXPECT_EQ(list.Colours.Used_Count(), 1);
        EXPECT_EQ(list.Colours[0], 6);
    }
}

TEST_F(ListTest, CheckListFlipsMarksOnClicks)
{
    // Writable arrays, because the list stores the mark in the text itself: the leading space
    // becomes character 3 and back. A string literal could not be changed.
    char first[] = " un";
    char second[] = " deux";
    CheckList list(8, 100, 100, 200, 51, 0x01, Fetch_Shape("BTN-UP.SHP"), Fetch_Shape("BTN-DN.SHP"));
    list.Append_Entry(first);
    list.Append_Entry(second);
    Step(list);
    // y 107 is row 1: (107 - 101) / 5 = 1.
    Step(list, "buttondown 150 107");
    Step(list, "buttonup 150 107");
    EXPECT_TRUE(list.Has_Check_Mark(1));
    EXPECT_EQ(second[0], 3);
    EXPECT_FALSE(list.Has_Check_Mark(0));
    Step(list, "buttondown 150 107");
    Step(list, "buttonup 150 107");
    EXPECT_EQ(second[0], ' ');
    list.ReadOnly = 1;
    // A read-only list leaves the mark alone on a click, and the press comes back as 0x1001.
    EXPECT_EQ(Step(list, "buttondown 150 101"), 0x1001);
    Step(list, "buttonup 150 101");
    EXPECT_FALSE(list.Has_Check_Mark(0));
    // ReadOnly stops the player's clicks, not calls from code.
    list.Set_Check(0, true);
    EXPECT_TRUE(list.Has_Check_Mark(0));
    list.Set_Check(5, true);  // no such line
}

}  // namespace
