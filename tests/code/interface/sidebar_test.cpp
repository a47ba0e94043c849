// The production strips: what joins them, scrolling, the clicks and the
// events and speech they give, and what the house's jobs change in them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code/interface/mouse.h"
#include "code/interface/sidebar.h"
#include "code/network/queue.h"
#include "code/world/infantrytype.h"
#include "code/world/trigger.h"
#include "code/world/unittype.h"
#include "tests/code/world/house_fixture.h"

namespace {

using housetest::Calls;

// A vehicle type whose builder is the test's to name.
class YardType : public housetest::TestVehicleType {
public:
    // Null means that no building can let the vehicle out. The click test switches between null
    // and a real building to get both outcomes of a finished job.
    Building* Builder_For(bool, bool, HouseTypeId) const override { return Yard; }
    GameObject* Make_Instance(HouseTypeId house) const override;
    Building* Yard = nullptr;
};
// One object serves all tests here, so SetUp resets its builder and its build time.
YardType Yard;

// Names the global Yard as its type, so the object in a factory leads back to the builder the test
// has chosen.
class YardVehicle : public housetest::TestVehicle {
public:
    using TestVehicle::TestVehicle;
    const ObjectType& Type_Of() const override { return Yard; }
};

// Defined only here because YardVehicle has to be complete first. Each call makes a new vehicle,
// and the click test deletes those left in Units.
GameObject* YardType::Make_Instance(HouseTypeId) const { return new YardVehicle(); }

// An event cut down to what the tests compare. Value is the id for a produce event, the cell for a
// place event and 0 for other types.
struct Posted {
    int Type;
    int Kind;
    uint32_t Value;
};

std::vector<Posted> Posted_Events()
{
    // Reads the list without taking anything off it, so a second call gives the same events again.
    // A test that wants only new ones clears OutList first.
    std::vector<Posted> events;
    for (int i = 0; i < OutList.Count; ++i) {
        const GameEvent& event = OutList.At(i);
        // A place event has just 16 bits at byte 7, so its "no cell" value of -1 shows up as
        // 0xFFFF and not as 0xFFFFFFFF.
        const uint32_t value = event.Type() == EVENT_PLACE ? event.Get16(7) : event.Get32(7);
        events.push_back({event.Type(), event.Get8(6), event.Type() == EVENT_PRODUCE || event.Type() == EVENT_PLACE ? value : 0});
    }
    return events;
}

class SidebarTest : public housetest::HouseTest {
protected:
    void SetUp() override
    {
        HouseTest::SetUp();
        Set_Script_Heaps();
        UnitType::Init_Types();
        InfantryType::Init_Types();
        Start_Game();
        // The refund test expects exactly this sum back after a job is cancelled.
        PlayerHouse->Credits = 10000;
        OutList.Clear();
        Yard.Yard = nullptr;
        Yard.Time = 108;
        // Column 0 is the left strip and column 1 the right one. Each is told its own number.
        MapScreen.Column[0].Load_Once(0);
        MapScreen.Column[1].Load_Once(1);
        OldWidth = MapScreen.TacLeptonWidth;
        OldHeight = MapScreen.TacLeptonHeight;
    }
    void TearDown() override
    {
        // Switching off changes the view's size, so it has to come before the saved size is put
        // back below.
        MapScreen.Activate(0);
        for (SidebarStrip& strip : MapScreen.Column) strip.Clear_Map_State();
        MapScreen.DisplayFlags = 0;
        OutList.Clear();
        // The first test leaves this at 1, which would silence the strips in later tests.
        ScenarioInit = 0;
        Trigger::Init();
        // Switching the sidebar sized the view; later tests expect it as it was.
        MapScreen.TacLeptonWidth = OldWidth;
        MapScreen.TacLeptonHeight = OldHeight;
        HouseTest::TearDown();
    }

    int32_t OldWidth = 0;
    int32_t OldHeight = 0;

    static void Frames(int count, KeyCode first = 0)
    {
        // Only the first frame gets the key. Frame_Update works on a local copy, so a test that
        // wants to see the key used up calls it directly.
        for (int i = 0; i < count; ++i) {
            KeyCode key = i == 0 ? first : 0;
            MapScreen.Frame_Update(key, 0, 200);
        }
    }

    // A job of the player's house in its vehicle slot, held by the entry.
    Factory* Vehicle_Job(bool finished, bool running)
    {
        // Three kinds of job come out of the two flags: running, finished, and with both false a
        // job that was never started, which the strips treat as held.
        Factory* factory = new Factory;
        EXPECT_TRUE(factory->Set_Object_Type(Yard, PlayerHouse));
        if (running) factory->Start();
        if (finished) {
            // The finished state is set by hand, at the last stage with no step length, so no test
            // has to run the factory through its stages.
            factory->StageNow = Factory::STAGE_DONE;
            factory->StepLength = 0;
        }
        // The house's slot and the strip's entry must name the same factory, so both get this one
        // index.
        const int32_t index = Factories.Index_Of(factory);
        PlayerHouse->FactorySlots[House::SLOT_UNIT] = index;
        // The entry for this kind and id has to be in the strip already, so callers add it first.
        // The object being built is a Yard vehicle, while the entry goes by UNIT_MTNK.
        MapScreen.Attach_Factory(index, 4, UNIT_MTNK);
        return factory;
    }
};

TEST_F(SidebarTest, AddTakesEachTypeOnceAndTheFirstSwitchesTheSidebarOn)
{
    EXPECT_FALSE(MapScreen.Is_On());
    EXPECT_EQ(MapScreen.Add(4, UNIT_MTNK), 1);
    EXPECT_TRUE(MapScreen.Is_On());
    // The sidebar takes 160 of the screen's 640 pixels, which leaves 480 for the view.
    EXPECT_EQ(MapScreen.View_Pixel_Width(), 480);
    EXPECT_EQ(MapScreen.Add(4, UNIT_MTNK), 0);
    // One announcement for two calls: the refused second Add says nothing.
    EXPECT_EQ(Calls.Speeches, std::vector<int>({5}));
    // Kind 8 joins the left strip and kind 4 the right, so each now holds one entry.
    EXPECT_EQ(MapScreen.Add(8, 3), 1);
    EXPECT_EQ(MapScreen.Column[0].EntryCount, 1);
    EXPECT_EQ(MapScreen.Column[1].EntryCount, 1);

    // The trigger's air strike joins the right strip, without the new-options line.
    Calls.Speeches.clear();
    Trigger* trigger = new Trigger;
    trigger->Event = EVENT_CREDITS;
    trigger->Action = TACTION_AIRSTRIKE;
    trigger->House = HOUSE_GOODGUY;
    Trigger::Spring(trigger, EVENT_CREDITS, HOUSE_GOODGUY, 0);
    const SidebarStrip& right = MapScreen.Column[1];
    ASSERT_EQ(right.EntryCount, 2);
    EXPECT_EQ(right.Entries[1].Kind, PRODUCE_SPECIAL);
    EXPECT_EQ(right.Entries[1].Id, SPECIAL_AIR_STRIKE);
    // Only speech 5 is counted, since the trigger may bring other lines.
    EXPECT_EQ(std::count(Calls.Speeches.begin(), Calls.Speeches.end(), 5), 0);

    // While the scenario is read nothing is said; the 31st entry is refused.
    ScenarioInit = 1;
    Calls.Speeches.clear();
    // Each id is new, because a repeated one would be refused. The strip holds two entries here,
    // so ids 0 to 27 fill it to 30.
    for (int id = 0; right.EntryCount < STRIP_ENTRY_MAX; ++id) ASSERT_EQ(MapScreen.Add(2, id), 1);
    EXPECT_TRUE(Calls.Speeches.empty());
    // A full strip gives the same answer, 0, as an entry that is already there.
    EXPECT_EQ(MapScreen.Add(6, 0), 0);
    EXPECT_EQ(right.EntryCount, STRIP_ENTRY_MAX);
    EXPECT_EQ(right.Entries[STRIP_ENTRY_MAX - 1].Kind, 2);
}

TEST_F(SidebarTest, StripsScrollBySlidingOnlyPastFourEntries)
{
    // Four entries fill the four rows, so there is nothing to scroll to. The key is still taken,
    // and no step may stay queued.
    for (int id = 0; id < 4; ++id) MapScreen.Add(2, id);
    const SidebarStrip& strip = MapScreen.Column[1];
    KeyCode key = KN_DOWN;
    MapScreen.Frame_Update(key, 0, 200);
    EXPECT_EQ(key, 0) << "the key is the sidebar's";
    Frames(1);
    EXPECT_EQ(strip.TopIndex, 0);
    EXPECT_FALSE(strip.Flags & STRIP_SLIDING);
    EXPECT_EQ(strip.PendingSteps, 0);

    // The key queues a step; the next frame starts the slide.
    MapScreen.Add(2, 4);
    Frames(1, KN_DOWN);
    int frames = 0;
    // The frame that took the key only queued the step, so the slide's flag is not set yet.
    // Testing it before the first frame would end the loop at once.
    do {
        Frames(1);
        ++frames;
    } while ((strip.Flags & STRIP_SLIDING) && frames < 20);
    // One frame starts the slide and five more finish it. The upward slide below takes the same:
    // its second frame starts it, then five follow.
    EXPECT_EQ(frames, 6);
    EXPECT_EQ(strip.TopIndex, 1);
    // At the bottom a further step is dropped; the down button scrolls as the key does.
    Frames(1, KeyCode(211 | KN_BUTTON));
    // With five entries and four rows, 1 is the last possible top: rows 0 to 3 show entries 1 to
    // 4.
    EXPECT_EQ(strip.TopIndex, 1);
    EXPECT_FALSE(strip.Flags & STRIP_SLIDING);
    Frames(2, KeyCode(201 | KN_BUTTON));
    EXPECT_EQ(strip.TopIndex, 0) << "an upward step moves the top at once";
    EXPECT_TRUE(strip.Flags & STRIP_SLIDING);
    Frames(5);
    EXPECT_FALSE(strip.Flags & STRIP_SLIDING);

    // This key switches the sidebar off and, pressed again, on. With it off, the view gets its
    // full 640 pixels back.
    Frames(1, KeyCode(0x1009));
    EXPECT_FALSE(MapScreen.Is_On());
    EXPECT_EQ(MapScreen.View_Pixel_Width(), 640);
    Frames(1, KeyCode(0x1009));
    EXPECT_TRUE(MapScreen.Is_On());
}

TEST_F(SidebarTest, ClicksOnEntriesGiveEventsAndSpeech)
{
    // FREE has no job at all. BUSY has the house's vehicle slot taken by a job the entry does not
    // hold. In the other states the entry holds the job itself, and the two exit states differ
    // only in whether Yard names a building.
    enum JobState { FREE, BUSY, RUNNING, HELD, DONE, DONE_NO_EXIT, DONE_WITH_EXIT };
    struct Case {
        JobState State;
        uint32_t Press;
        std::vector<Posted> Events;
        std::vector<int> Speeches;
    };
    // A left click starts a free entry or resumes a held one, both with the same produce event. A
    // right click works in two steps: it suspends a running job and abandons a held one. A
    // finished vehicle is placed without a cell, hence 0xFFFF, and without an exit its job is
    // abandoned.
    const std::vector<Case> cases = {
        {FREE, INPUT_LEFT_PRESS, {{EVENT_PRODUCE, 4, UNIT_MTNK}}, {14}},
        {BUSY, INPUT_LEFT_PRESS, {}, {2}},
        {RUNNING, INPUT_LEFT_PRESS, {}, {2}},
        {HELD, INPUT_LEFT_PRESS, {{EVENT_PRODUCE, 4, UNIT_MTNK}}, {14}},
        {DONE_NO_EXIT, INPUT_LEFT_PRESS, {{EVENT_ABANDON, 4, 0}}, {2}},
        {DONE_WITH_EXIT, INPUT_LEFT_PRESS, {{EVENT_PLACE, 4, 0xFFFF}}, {}},
        {FREE, INPUT_RIGHT_PRESS, {}, {}},
        {RUNNING, INPUT_RIGHT_PRESS, {{EVENT_SUSPEND, 4, 0}}, {40}},
        {HELD, INPUT_RIGHT_PRESS, {{EVENT_ABANDON, 4, 0}}, {13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.State << " press " << c.Press);
        // The end of each round clears the strips, so the entry is added anew and is again the one
        // in row 0.
        MapScreen.Add(4, UNIT_MTNK);
        Factory* factory = nullptr;
        Building* exit = nullptr;
        switch (c.State) {
        case FREE: break;
        case BUSY: {
            // Another vehicle is being built.
            factory = new Factory;
            factory->Set_Object_Type(Yard, PlayerHouse);
            // The slot is taken, but Attach_Factory is left out on purpose: the entry must find
            // the house busy without holding the job itself.
            PlayerHouse->FactorySlots[House::SLOT_UNIT] = Factories.Index_Of(factory);
            break;
        }
        case RUNNING: factory = Vehicle_Job(false, true); break;
        case HELD: factory = Vehicle_Job(false, false); break;
        case DONE:
        case DONE_NO_EXIT: factory = Vehicle_Job(true, false); break;
        case DONE_WITH_EXIT:
            exit = new housetest::TestBuilding(PlayerHouse);
            Yard.Yard = exit;
            factory = Vehicle_Job(true, false);
            break;
        }
        // Adding the entry already made the strip speak. Clearing both lists here leaves only what
        // the click gives.
        OutList.Clear();
        Calls.Speeches.clear();
        KeyCode key = 0;
        MapScreen.Column[1].Click_Action(0, c.Press, key);
        const std::vector<Posted> events = Posted_Events();
        // Stops before the loop if the counts differ, as the loop indexes the expected events by
        // the posted ones.
        ASSERT_EQ(events.size(), c.Events.size());
        for (size_t i = 0; i < events.size(); ++i) {
            EXPECT_EQ(events[i].Type, c.Events[i].Type);
            EXPECT_EQ(events[i].Kind, c.Events[i].Kind);
            EXPECT_EQ(events[i].Value, c.Events[i].Value);
        }
        EXPECT_EQ(Calls.Speeches, c.Speeches);
        // Each case must start without a job. The slot goes back to -1 along with the factories,
        // since its index would otherwise name one that is gone.
        Factory::Reset_All();
        PlayerHouse->FactorySlots[House::SLOT_UNIT] = -1;
        for (SidebarStrip& strip : MapScreen.Column) strip.Clear_Map_State();
        // Exit is null except in the case with a building, and deleting null does nothing. Yard
        // must then forget the building, or the next case would be given a deleted one.
        delete exit;
        Yard.Yard = nullptr;
        while (Units.Count() > 0) delete Units[Units.Count() - 1];
    }
}

TEST_F(SidebarTest, SpecialWeaponsTargetWhenReadyElseAnswerAsTheirCharge)
{
    MapScreen.Add(PRODUCE_SPECIAL, SPECIAL_NUCLEAR_MISSILE);
    SpecialCharge& nuke = PlayerHouse->NukeStrike;
    // Enabled but not yet charged, which the check below makes sure of before the first click.
    nuke.Enable(false, false, true);
    ASSERT_FALSE(nuke.Is_Ready());
    KeyCode key = 0;
    MapScreen.Column[1].Click_Action(0, INPUT_LEFT_PRESS, key);
    EXPECT_EQ(MapScreen.DisplayFlags & DISPLAY_TARGETING, 0);
    // Speech 33 is the call to pick a target, so it may not come while the weapon is still
    // charging.
    EXPECT_EQ(std::count(Calls.Speeches.begin(), Calls.Speeches.end(), 33), 0);

    nuke.Force_Charged(false);
    Calls.Speeches.clear();
    MapScreen.Column[1].Click_Action(0, INPUT_LEFT_PRESS, key);
    // The mask picks the targeting bits out of the display's flags, so the check holds whatever
    // other bits are set.
    EXPECT_EQ(MapScreen.DisplayFlags & DISPLAY_TARGETING, DISPLAY_NUKE_TARGET);
    EXPECT_EQ(Calls.Speeches, std::vector<int>({33}));
    // A right click leaves the targeting mode again. No event has been posted up to here, as
    // picking a target is so far only a mode of the player's own screen.
    MapScreen.Column[1].Click_Action(0, INPUT_RIGHT_PRESS, key);
    EXPECT_EQ(MapScreen.DisplayFlags & DISPLAY_TARGETING, 0);
    EXPECT_TRUE(Posted_Events().empty());

    // A row without entry does nothing.
    MapScreen.Column[1].Click_Action(3, INPUT_LEFT_PRESS, key);
    EXPECT_TRUE(Posted_Events().empty());
}

TEST_F(SidebarTest, RecomputeDropsWhatCanNoLongerBeBuilt)
{
    // The ion cannon is the one thing the house really has. The other six entries are added
    // without anything to back them.
    PlayerHouse->IonCannon.Enable(false, false, true);
    MapScreen.Add(4, UNIT_MTNK);
    MapScreen.Add(PRODUCE_SPECIAL, SPECIAL_ION_CANNON);
    MapScreen.Add(PRODUCE_SPECIAL, SPECIAL_AIR_STRIKE);
    for (int id = 0; id < 4; ++id) MapScreen.Add(2, id);
    SidebarStrip& strip = MapScreen.Column[1];
    // Scrolled down on purpose: with one entry left, a top of 2 would show only empty rows, so
    // Recompute has to bring it back to 0.
    strip.TopIndex = 2;
    MapScreen.Recompute();
    // No building builds vehicles or infantry; only the ion cannon is the house's.
    ASSERT_EQ(strip.EntryCount, 1);
    EXPECT_EQ(strip.Entries[0].Kind, PRODUCE_SPECIAL);
    // The cannon was the second entry and is now the first, so the rest closes up over the dropped
    // ones.
    EXPECT_EQ(strip.Entries[0].Id, SPECIAL_ION_CANNON);
    // The place behind the last entry is wiped too, and doesn't keep its old kind.
    EXPECT_EQ(strip.Entries[1].Kind, 0);
    EXPECT_EQ(strip.TopIndex, 0);
}

TEST_F(SidebarTest, HoldingAJobRedrawsTheStripsAndLeavesTheSidebarOff)
{
    ASSERT_EQ(PlayerHouse->Begin_Build(4, UNIT_MTNK), 0);
    MapScreen.Activate(0);
    // Starting the job and switching the sidebar off may both set flags. Zeroing them first means
    // that whatever is found below came from Hold_Build.
    for (SidebarStrip& strip : MapScreen.Column) strip.Flags = 0;
    MapScreen.SidebarFlags = 0;
    ASSERT_EQ(PlayerHouse->Hold_Build(4), 0);
    // Compared for equality and not by mask, so any further bit set by the hold would fail the
    // test as well.
    EXPECT_EQ(MapScreen.Column[0].Flags, STRIP_REDRAW);
    EXPECT_EQ(MapScreen.Column[1].Flags, STRIP_REDRAW);
    EXPECT_EQ(MapScreen.SidebarFlags, SIDEBAR_REDRAW);
}

// Cancelling reaches the factory twice on the player's machine (through the
// strip), once elsewhere: the money is the same on both.
TEST_F(SidebarTest, CancellingTwiceOnThePlayersMachineRefundsOnce)
{
    // The other house stands for a machine where the strip plays no part. It starts with the same
    // money and the same job, so any difference comes from the strip.
    House* other = House::Find_By_Type(HOUSE_BADGUY);
    other->Credits = 10000;
    MapScreen.Add(4, UNIT_MTNK);
    for (House* house : {PlayerHouse, other}) {
        ASSERT_EQ(house->Begin_Build(4, UNIT_MTNK), 0);
    }
    const SidebarStrip& strip = MapScreen.Column[1];
    // Begin_Build has tied the entry to the factory by itself, with no Attach_Factory call from
    // the test.
    EXPECT_EQ(strip.Entries[0].Factory, PlayerHouse->FactorySlots[House::SLOT_UNIT]);
    EXPECT_TRUE(strip.Flags & STRIP_BUILDING);
    // Both factories advance in the same rounds, so the two houses have paid the same so far. Some
    // money must be gone, or the refund would prove nothing.
    for (int i = 0; i < 300; ++i) Factory::Process_All();
    EXPECT_LT(PlayerHouse->Total_Money(), 10000);
    EXPECT_EQ(PlayerHouse->Total_Money(), other->Total_Money());
    for (House* house : {PlayerHouse, other}) ASSERT_EQ(house->Cancel_Build(4), 0);
    EXPECT_EQ(strip.Entries[0].Factory, -1);
    EXPECT_FALSE(strip.Flags & STRIP_BUILDING);
    // A second refund would lift the player's money above the 10000 he began with.
    EXPECT_EQ(PlayerHouse->Total_Money(), 10000);
    EXPECT_EQ(other->Total_Money(), 10000);
}

// A finished job tells the strip once: a vehicle asks to be let out.
TEST_F(SidebarTest, AFinishedVehicleIsPlacedAndAnnounced)
{
    MapScreen.Add(4, UNIT_MTNK);
    Factory* factory = Vehicle_Job(false, true);
    // The factory steps first and the screen's frame follows, so the strip can notice the finish
    // in the same round. The loop gives up after 5000 rounds.
    for (int i = 0; i < 5000 && !factory->Finished(); ++i) {
        factory->Process();
        Frames(1);
    }
    ASSERT_TRUE(factory->Finished());
    // Further frames after the finish would bring out a second event or announcement if the strip
    // reported the job more than once.
    Frames(3);
    const std::vector<Posted> events = Posted_Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Type, EVENT_PLACE);
    EXPECT_EQ(events[0].Value, 0xFFFFu);
    EXPECT_EQ(std::count(Calls.Speeches.begin(), Calls.Speeches.end(), 3), 1);
}

}  // namespace

#include "platform/config.h"
#include "platform/window.h"
#include "tests/support/key_procedure.h"

namespace {

// The strips' buttons in the screen's gadget list: a click on an icon
// reaches its strip and posts the job.
TEST_F(SidebarTest, AClickOnAnIconInTheGadgetListPostsItsJob)
{
    platform::Mutable_Config().Video = platform::VideoBackend::Headless;
    // The window's state is global, so it is reset before the window is made and again after it is
    // destroyed.
    platform::Reset_Window_State();
    ASSERT_NE(platform::Create_Main_Window("strips", 640, 400, testsupport::Key_Procedure), nullptr);
    Keyboard::Clear();
    MapScreen.Sidebar::Build_Buttons();
    MapScreen.Add(4, UNIT_MTNK);
    // The list must exist before it is asked for input below.
    ASSERT_NE(Buttons, nullptr);
    const SidebarStrip& strip = MapScreen.Column[1];
    // The point lies 20 pixels right of and below the strip's corner, which falls on the icon in
    // row 0.
    const std::string click = "click " + std::to_string(strip.X + 20) + " " + std::to_string(strip.Y + 20);
    ASSERT_TRUE(platform::Headless_Input(click.c_str()));
    // One call takes the click from the queue and runs the gadget under it. The event list is
    // checked, so the returned key is not needed.
    KeyCode key = Buttons->Input();
    (void)key;
    const std::vector<Posted> events = Posted_Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Type, EVENT_PRODUCE);
    EXPECT_EQ(events[0].Kind, 4);
    EXPECT_EQ(events[0].Value, uint32_t(UNIT_MTNK));
    // These globals would carry this test's gadgets over into later tests, so the list and the
    // remembered gadgets are all set to null.
    MapScreen.Activate(0);
    Buttons = nullptr;
    LastInputList = StickyGadget = FocusedGadget = nullptr;
    platform::Destroy_Main_Window();
    platform::Reset_Window_State();
    Keyboard::Clear();
}

}  // namespace

#include <dlfcn.h>

#include <chrono>

#include "library/video/ddraw.h"
#include "library/video/drawbuff.h"
#include "library/video/palette.h"
#include "platform/video.h"
#include "tests/support/xvfb.h"

namespace {

// In a real window: a click on the first icon posts its job.
TEST_F(SidebarTest, UnderXAClickOnAStripIconPostsItsJob)
{
    testsupport::PrivateDisplay display("1024x768x24");
    if (!display.Ready()) GTEST_SKIP() << "no Xvfb";
    // Kept loaded, what the X and GL libraries leak stays known by name to the leak checker.
    for (const char* library : {"libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXi.so.6", "libXrandr.so.2",
                                "libXss.so.1", "libXfixes.so.3", "libxkbcommon.so.0", "libGL.so.1", "libGLX_mesa.so.0",
                                "swrast_dri.so", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"}) {
        // The result is ignored, so a library that this machine lacks is simply passed over.
        dlopen(library, RTLD_NOW | RTLD_NODELETE);
    }
    // A reference to the global settings: the changes here last until the end of the test sets
    // them back.
    platform::Config& config = platform::Mutable_Config();
    config.Video = platform::VideoBackend::Sdl;
    config.Windowed = true;
    setenv("SDL_RENDER_DRIVER", "software", 1);
    platform::Reset_Window_State();
    ASSERT_NE(platform::Create_Main_Window("korvane-strip", 640, 400, testsupport::Key_Procedure), nullptr);
    ScreenWidth = 640;
    ScreenHeight = 400;
    GameInFocus = 1;
    SurfaceList = SurfaceListClass();
    SurfaceList.Set_Active(1);
    ASSERT_TRUE(Enter_Screen_Mode(640, 400, 8));
    VisiblePage.Init(640, 400, nullptr, 0, GBC_VISIBLE);
    // 256 colours of three bytes each, all black. The test looks at events and not at the picture.
    uint8_t palette[768] = {};
    Install_Palette(palette);

    MapScreen.Sidebar::Build_Buttons();
    MapScreen.Add(4, UNIT_MTNK);
    const SidebarStrip& strip = MapScreen.Column[1];
    // The search with --sync waits until a window of this name exists. The click is aimed at the
    // same point as in the headless test, 20 pixels in from the strip's corner.
    const std::string click = "xdotool mousemove --window $(xdotool search --sync --name korvane-strip | head -1) " +
                              std::to_string(strip.X + 20) + " " + std::to_string(strip.Y + 20) + " click 1";
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Each round lets the window handle its messages and then asks the gadgets for input. The
    // first posted event ends the loop, and otherwise the 20 seconds do.
    for (int calls = 0; OutList.Count == 0 && std::chrono::steady_clock::now() < give_up; ++calls) {
        platform::Video_Update();
        // Once the window had time to be mapped, the click.
        if (calls == 50) display.Run(click);
        if (Buttons) Buttons->Input();
    }
    // The events are copied now but checked only after the clean-up. A failed ASSERT leaves the
    // function, and the window and the globals would then stay as they are for later tests.
    const std::vector<Posted> events = Posted_Events();

    MapScreen.Activate(0);
    Buttons = nullptr;
    LastInputList = StickyGadget = FocusedGadget = nullptr;
    VisiblePage.Release_Surface();
    SurfaceList.Release_All();
    Leave_Screen_Mode();
    // Static because VisiblePage is global and keeps this address after the test has returned.
    static uint8_t none[1];
    VisiblePage.Init(0, 0, none, 0, 0);
    platform::Destroy_Main_Window();
    platform::Reset_Window_State();
    config.Video = platform::VideoBackend::Headless;
    config.Windowed = false;
    Keyboard::Clear();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Type, EVENT_PRODUCE);
    EXPECT_EQ(events[0].Value, uint32_t(UNIT_MTNK));
}

}  // namespace

#include "code/shell/shapes.h"
#include "library/mix.h"
#include "library/video/drawbuff.h"
#include "library/video/shape.h"
#include "library/video/textwindow.h"
#include "tests/support/archive_order.h"
#include "tests/support/tempdir.h"
#include "tools/panel_art.h"

namespace {

// The writer's panel art in a cached archive, drawn on a real page: the
// clock darkens as many pixels as its frame number says, and every pip
// tells its frame in its colour.
class SidebarDrawTest : public SidebarTest {
protected:
    // The clock halves a colour, so darkened background reads 100. Neither 200 nor 100 falls among
    // the pips' colours counted here, 56 to 71.
    static constexpr uint8_t BACK = 200;

    void SetUp() override
    {
        SidebarTest::SetUp();
        std::vector<MixMember> members;
        std::string error;
        ASSERT_TRUE(Make_Panel_Art(members, THEATER_TEMPERATE, error)) << error;
        ASSERT_TRUE(Write_Mix(Dir.Path("PANEL.MIX"), members, error)) << error;
        Archive = new MixArchive(Dir.Path("PANEL.MIX").c_str());
        ASSERT_TRUE(Archive->Cache());
        // The archive has to be written and cached before it joins the search, and Load_Art below
        // can only then find the panel art.
        testsupport::Search_Early(Archive);
        Set_Shape_Buffer(Work.data(), int32_t(Work.size()));
        OldWindows[0] = WindowList[0];
        OldWindows[1] = WindowList[4];
        Set_Window_Rect(0, 0, 0, 640, 400);
        Page = std::make_unique<DrawBuffer>(640, 400, nullptr, 0);
        Old = Select_Drawing_Page(Page.get());
        Load_Art();
        // Cleared last, so that the page holds nothing but the background when a test begins to
        // draw.
        Page->Clear(BACK);
    }
    void TearDown() override
    {
        // The old page is selected again before this one is freed, so drawing never points at a
        // freed page.
        Select_Drawing_Page(Old);
        Page.reset();
        delete Archive;
        // Nothing left pointing into the freed archive.
        Load_Art();
        WindowList[0] = OldWindows[0];
        WindowList[4] = OldWindows[1];
        // The buffer is a member of the test and goes away with it, so the shape code must let go
        // of it first.
        Set_Shape_Buffer(nullptr, 0);
        SidebarTest::TearDown();
    }
    static void Load_Art()
    {
        MapScreen.Load_Once();
        MapScreen.Init_Cells();
        MapScreen.Set_Map_Area(1, 1, 62, 62);
        MapScreen.Load_Theater_Images(THEATER_TEMPERATE);
        InfantryType::Load_Once();
    }

    // Pixels of the icon of a row of the right strip that have the colour.
    int Count_In_Row(int row, uint8_t colour)
    {
        const SidebarStrip& strip = MapScreen.Column[1];
        const int x = strip.X + strip.IconXOffset;
        // Rows begin one pixel above the strip. With icons 48 high, row 1 starts at strip.Y + 47,
        // and row 0 would start at strip.Y - 1, which the loop below cuts off.
        const int y = strip.Y - 1 + row * strip.IconHeight;
        int count = 0;
        for (int j = std::max(y, strip.Y); j < y + strip.IconHeight; ++j) {
            for (int i = x; i < x + strip.IconWidth; ++i) count += Page->Get_Pixel(i, j) == colour;
        }
        return count;
    }
    int Pips_In_Row(int row, int frame)
    {
        int count = 0;
        // Each frame has eight colours of its own: frame 3 uses 56 to 63 and frame 4 uses 64 to
        // 71.
        for (int c = 32 + 8 * frame; c < 40 + 8 * frame; ++c) count += Count_In_Row(row, uint8_t(c));
        return count;
    }

    testsupport::TempDir Dir;
    MixArchive* Archive = nullptr;
    std::vector<uint8_t> Work = std::vector<uint8_t>(256 * 1024);
    std::unique_ptr<DrawBuffer> Page;
    ViewPort* Old = nullptr;
    TextWindow OldWindows[2];
};

TEST_F(SidebarDrawTest, IconsShowTheirJobsProgress)
{
    const uint8_t e1 = Infantry_Icon_Colour(INFANTRY_E1);
    const uint8_t e2 = Infantry_Icon_Colour(INFANTRY_E2);
    const uint8_t ion = Special_Icon_Colour(SPECIAL_ION_CANNON);
    MapScreen.Add(2, INFANTRY_E1);
    MapScreen.Add(2, INFANTRY_E2);
    MapScreen.Add(4, UNIT_MTNK);
    MapScreen.Add(PRODUCE_SPECIAL, SPECIAL_ION_CANNON);
    PlayerHouse->IonCannon.Enable(false, false, true);
    // Read before drawing, as the clock's expected frame is worked out from it below.
    const int charge = PlayerHouse->IonCannon.Anim_Stage();
    // E2 is 40 stages along: E1 waits for the infantry slot and is greyed.
    Factory* soldier = new Factory;
    ASSERT_TRUE(soldier->Set_Object_Type(*InfantryType::Type_Record(INFANTRY_E2), PlayerHouse));
    soldier->Start();
    // The clock shows the frame after the stage, so stage 40 is drawn with frame 41.
    soldier->StageNow = 40;
    PlayerHouse->FactorySlots[House::SLOT_INFANTRY] = Factories.Index_Of(soldier);
    MapScreen.Attach_Factory(Factories.Index_Of(soldier), 2, INFANTRY_E2);
    // Finished but never started. Moving its stage back to 70 further down therefore turns it into
    // a held job.
    Factory* tank = Vehicle_Job(true, false);
    MapScreen.Column[1].Draw_At(true);

    // Row 0 starts a pixel above the strip's window, which cuts its top row.
    EXPECT_EQ(Count_In_Row(0, uint8_t(e1 / 2)), Clock_Dark_Pixels(0) - 64) << "greyed out";
    EXPECT_EQ(Count_In_Row(1, uint8_t(e2 / 2)), Clock_Dark_Pixels(41));
    // An icon has 64 * 48 = 3072 pixels. What the clock does not darken must keep the icon's own
    // colour, so there is no room for a pip in this row.
    EXPECT_EQ(Count_In_Row(1, e2), 64 * 48 - Clock_Dark_Pixels(41));
    EXPECT_EQ(Pips_In_Row(1, 4), 0);
    // A pip covers 40 * 8 = 320 pixels. Frame 3 is the label for a finished job and frame 4 the
    // one for a held job.
    EXPECT_EQ(Pips_In_Row(2, 3), 40 * 8) << "ready";
    EXPECT_EQ(Count_In_Row(3, uint8_t(ion / 2)), Clock_Dark_Pixels(charge + 1));

    // Held, the job shows its clock and the hold label.
    tank->StageNow = 70;
    // Without this, pixels of the first drawing would be counted along with the second.
    Page->Clear(BACK);
    MapScreen.Column[1].Draw_At(true);
    // This row is counted in 200 / 2 = 100, since it is the page's own colour that the clock
    // darkens here.
    EXPECT_EQ(Count_In_Row(2, BACK / 2), Clock_Dark_Pixels(71));
    EXPECT_EQ(Pips_In_Row(2, 4), 40 * 8) << "on hold";
    EXPECT_EQ(Pips_In_Row(2, 3), 0);
}

// A frame that draws the sidebar's background again (a building gained or
// lost) draws the strips over it too.
TEST_F(SidebarDrawTest, TheBackgroundDrawnAgainKeepsTheStripsIcons)
{
    const uint8_t e1 = Infantry_Icon_Colour(INFANTRY_E1);
    MapScreen.Add(2, INFANTRY_E1);
    MapScreen.Sidebar::Draw_At(true);
    const int shown = Count_In_Row(1, e1) + Count_In_Row(0, e1);
    // If nothing had been drawn, the comparison at the end would pass with 0 on both sides.
    ASSERT_GT(shown, 0);
    // Only the sidebar's own flag is set and the strips' are left alone. Draw_At(false) must
    // therefore redraw the strips because their background was drawn again.
    MapScreen.SidebarFlags |= SIDEBAR_REDRAW;
    MapScreen.Sidebar::Draw_At(false);
    EXPECT_EQ(Count_In_Row(1, e1) + Count_In_Row(0, e1), shown);
}

}  // namespace
