/*
 * Steps chains of gadgets through scripted input and checks the order in which they draw and take
 * events. Probe passes everything on to Gadget and writes what happened to the shared Log, which
 * the tests compare with an expected list. The first step on a list draws all of it, so tests
 * usually take one step and clear Log before the part they check. Capture, focus and the last list
 * stepped are globals, and several tests watch them directly.
 */
#include "code/interface/gadget.h"

#include <new>
#include <string>
#include <vector>

#include "code/interface/button.h"
#include "tests/code/interface/gadget_fixture.h"

namespace {

using gadgettest::GadgetTest;

std::vector<std::string> Log;

// Logs its draws and the events it takes.
class Probe : public Gadget {
public:
    Probe(const char* name, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t mask, bool sticky = false)
        : Gadget(x, y, w, h, mask, sticky), Name(name)
    {
    }
    // Logged only when the base class reports a draw, so a gadget that was asked but had nothing
    // to redraw leaves no entry.
    bool Draw(bool forced) override
    {
        if (!Gadget::Draw(forced)) return false;
        Log.push_back(std::string("draw ") + Name);
        return true;
    }
    bool Action(uint32_t flags, KeyCode& key) override
    {
        // Stored even when zero, while Log takes only real events; a zero here can therefore show
        // that the gadget was asked and wanted nothing.
        Flags = flags;
        if (flags) Log.push_back(std::string("act ") + Name);
        return Gadget::Action(flags, key);
    }
    // Held as a pointer, so the string must outlive the probe; the tests pass literals.
    const char* Name;
    uint32_t Flags = 0;
};

class ChainTest : public GadgetTest {
protected:
    void SetUp() override
    {
        GadgetTest::SetUp();
        // Log is global and would otherwise carry entries over from the test before.
        Log.clear();
    }
};

TEST_F(ChainTest, FirstStepDrawsEverythingLaterOnlyWhatAsks)
{
    Probe a("a", 0, 0, 10, 10, 0), b("b", 20, 0, 10, 10, 0), c("c", 40, 0, 10, 10, 0);
    b.Append_To(a);
    c.Append_To(a);
    Step(a);
    EXPECT_EQ(Log, (std::vector<std::string>{"draw a", "draw b", "draw c"}));
    Log.clear();
    Step(a);
    EXPECT_TRUE(Log.empty());
    EXPECT_FALSE(a.Chain_Dirty());
    c.Mark_Dirty();
    // Asked of the head, yet it is the last gadget that is dirty: the answer covers the whole
    // chain.
    EXPECT_TRUE(a.Chain_Dirty());
    Step(a);
    EXPECT_EQ(Log, (std::vector<std::string>{"draw c"}));
}

TEST_F(ChainTest, KeyWordsMapToTheirInputFlags)
{
    Probe all("all", 0, 0, 640, 400, 0x1FF);
    Step(all);
    struct Case {
        const char* Script;  // or a key word put straight into the queue
        KeyCode Word;
        uint32_t Flags;
    };
    const Case cases[] = {
        {"buttondown 5 5", 0, INPUT_LEFT_PRESS},
        {"buttonup 5 5", 0, INPUT_LEFT_RELEASE},
        {"buttondown 5 5 right", 0, INPUT_RIGHT_PRESS},
        {"buttonup 5 5 right", 0, INPUT_RIGHT_RELEASE},
        {"dblclick 5 5", 0, INPUT_KEYBOARD},  // the second click of a double click is a key word
        {nullptr, 0x0041, INPUT_KEYBOARD},
        {nullptr, 0x1070, INPUT_KEYBOARD},
        {nullptr, 0, INPUT_LEFT_UP | INPUT_RIGHT_UP},
    };
    for (const Case& c : cases) {
        Keyboard::Clear();
        if (c.Word) Keyboard::Queue.Put(c.Word);
        // Reset so that a step which never reaches Action cannot pass on the flags of the case
        // before.
        all.Flags = 0;
        const KeyCode key = Step(all, c.Script);
        EXPECT_EQ(all.Flags, c.Flags) << (c.Script ? c.Script : "word") << " " << key;
    }
    ASSERT_TRUE(platform::Headless_Input("buttondown 5 5"));
    Step(all);
    // The first step uses up the press; the second finds the queue empty and reports the button as
    // held.
    Step(all);
    EXPECT_EQ(all.Flags, uint32_t(INPUT_LEFT_HELD | INPUT_RIGHT_UP));
    Step(all, "buttonup 5 5");
}

TEST_F(ChainTest, PressesHitInsideTheRectangleOnly)
{
    // Covers x 100 to 119 and y 50 to 59: the far edges, 120 and 60, are already outside.
    Probe target("t", 100, 50, 20, 10, INPUT_LEFT_PRESS);
    Step(target);
    const struct {
        const char* Script;
        bool Hit;
    } cases[] = {
        {"buttondown 100 50", true},  {"buttondown 119 59", true}, {"buttondown 120 50", false},
        {"buttondown 100 60", false}, {"buttondown 99 50", false}, {"buttondown 100 49", false},
    };
    for (const auto& c : cases) {
        Log.clear();
        Step(target, c.Script);
        Step(target, "buttonup 0 0");
        // The press may be followed by a redraw entry, so only the front is compared, after making
        // sure there is one.
        EXPECT_EQ(!Log.empty() && Log.front() == "act t", c.Hit) << c.Script;
    }
}

TEST_F(ChainTest, StickyThenFocusThenListOrder)
{
    Probe first("first", 0, 0, 100, 100, INPUT_LEFT_PRESS | INPUT_KEYBOARD);
    // Its mask is 0, yet it captures a press below: the sticky argument is enough to make it hear
    // the mouse.
    Probe sticky("sticky", 0, 0, 100, 100, 0, true);
    Probe focus("focus", 200, 0, 10, 10, 0);
    Probe disabled("disabled", 0, 0, 640, 400, 0x1FF);
    sticky.Append_To(first);
    focus.Append_To(first);
    disabled.Append_To(first);
    disabled.Disable();
    Step(first);
    // List order: the first gadget that takes the press wins.
    Log.clear();
    Step(first, "buttondown 10 10");
    EXPECT_EQ(Log, (std::vector<std::string>{"act first", "draw first"}));
    Step(first, "buttonup 10 10");

    // The focused gadget hears keys before the list does.
    focus.Take_Focus();
    Log.clear();
    Keyboard::Queue.Put(0x0041);
    Step(first);
    EXPECT_EQ(Log, (std::vector<std::string>{"act focus", "draw focus"}));

    // A capture takes everything, keys too; the key word comes back as it was.
    first.Mask = 0;
    Log.clear();
    Step(first, "buttondown 10 10");
    EXPECT_EQ(StickyGadget, &sticky);
    Keyboard::Queue.Put(0x0042);
    Log.clear();
    // Another gadget still has the focus here, so the empty Log also shows capture going before
    // focus. The queued 0x0042 is returned as 0x0062.
    EXPECT_EQ(Step(first), 0x0062);
    EXPECT_TRUE(Log.empty());  // offered to the sticky gadget alone, which wants no keys
    EXPECT_EQ(sticky.Flags, 0u);
    // The release is far outside the sticky gadget and still ends the capture.
    Step(first, "buttonup 300 300");
    EXPECT_EQ(StickyGadget, nullptr);

    // Disabled gadgets are drawn but hear nothing.
    disabled.Mark_Dirty();
    Log.clear();
    Keyboard::Clear();
    focus.Drop_Focus();
    Step(first, "buttondown 500 300");
    // The sticky gadget's redraw was still pending from its capture. The disabled one covers
    // 500,300 with a full mask, but logs no event.
    EXPECT_EQ(Log, (std::vector<std::string>{"draw sticky", "draw disabled"}));
    Step(first, "buttonup 500 300");
}

TEST_F(ChainTest, FindIdSkipsZero)
{
    ControlGadget none(0, 0, 0, 1, 1, 0), seven(7, 0, 0, 1, 1, 0);
    Probe plain("p", 0, 0, 1, 1, 0);
    seven.Append_To(none);
    plain.Append_To(none);
    // The head does have id 0, but 0 counts as no id and is never found.
    EXPECT_EQ(none.Find_Id(0), nullptr);
    EXPECT_EQ(none.Find_Id(7), &seven);
    EXPECT_EQ(seven.Find_Id(8), nullptr);
}

TEST_F(ChainTest, AnotherListResetsCaptureFocusAndDrawsAgain)
{
    Probe a("a", 0, 0, 50, 50, 0, true), b("b", 0, 0, 50, 50, 0);
    Probe a2("a2", 60, 0, 10, 10, 0);
    a2.Append_To(a);
    Step(a);
    Step(a, "buttondown 5 5");
    EXPECT_EQ(StickyGadget, &a);
    a2.Take_Focus();
    // Stepping another list while the button is down and the focus is set makes the return to the
    // first count as a new start.
    Step(b);
    Log.clear();
    Step(a);
    EXPECT_EQ(StickyGadget, nullptr);
    EXPECT_EQ(FocusedGadget, nullptr);
    // Take_Focus had added the keyboard bit to a mask of 0; losing the focus must take it out
    // again.
    EXPECT_EQ(a2.Mask & INPUT_KEYBOARD, 0u);
    EXPECT_EQ(Log, (std::vector<std::string>{"draw a", "draw a2"}));
    Step(a, "buttonup 5 5");
    Log.clear();
    a.Mark_Chain_Dirty();
    Step(a);
    EXPECT_EQ(Log, (std::vector<std::string>{"draw a", "draw a2"}));
}

TEST_F(ChainTest, AListBuiltWhereADestroyedOneStoodIsDrawnInFull)
{
    alignas(Probe) unsigned char place[sizeof(Probe)];
    Probe* old = new (place) Probe("old", 0, 0, 50, 50, 0, true);
    Step(*old);
    Step(*old, "buttondown 5 5");
    old->Take_Focus();
    // The next gadget gets the same address, so a pointer left in any of the three globals would
    // pass for the new one, and its list would not be drawn as new.
    old->~Probe();
    EXPECT_EQ(StickyGadget, nullptr);
    EXPECT_EQ(FocusedGadget, nullptr);
    EXPECT_EQ(LastInputList, nullptr);
    Probe* fresh = new (place) Probe("new", 0, 0, 50, 50, 0);
    Log.clear();
    Step(*fresh, "buttonup 5 5");
    EXPECT_EQ(Log, (std::vector<std::string>{"draw new"}));
    // Placement new has no matching delete, so the destructor is called by hand while the storage
    // still exists.
    fresh->~Probe();
}

TEST_F(ChainTest, DestroyChainFreesEveryGadgetFromTheHead)
{
    Gadget* head = new Probe("1", 0, 0, 1, 1, 0);
    Gadget* second = new Probe("2", 0, 0, 1, 1, 0);
    Gadget* third = new Probe("3", 0, 0, 1, 1, 0);
    second->Append_To(*head);
    third->Append_To(*head);
    third->Take_Focus();
    // Called on the middle gadget, it must go back to the head first. All three pointers are dead
    // afterwards, so only the global is checked.
    second->Destroy_Chain();  // leak checkers see anything left
    EXPECT_EQ(FocusedGadget, nullptr);
}

}  // namespace
