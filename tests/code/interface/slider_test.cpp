/*
 * Drives sliders and gauges directly and through scripted input, then checks values, thumb
 * geometry, drawn pixels and list links. Values are clamped by the setters, mapped to pixels and
 * back by the gauge, and reported through a key code made of 0x8000 plus the gadget's id. Each
 * test builds its own gadgets, and the steps within a test run in order, since later expectations
 * start from the value, range or thumb left by earlier ones.
 */
#include "code/interface/slider.h"

#include <vector>

#include "tests/code/interface/gadget_fixture.h"

namespace {

using gadgettest::GadgetTest;

using SliderTest = GadgetTest;

TEST_F(SliderTest, ValuesStopAPageShortOfTheMaximum)
{
    // With a range of 255 and a knob of 16 the highest value is 255 - 16 = 239. Set_Value returns
    // whether the value changed, so 250 is clamped and gives true, while setting 239 again gives
    // false.
    Slider slider(1, 100, 100, 200, 10, true);
    slider.Set_Knob_Size(16);
    EXPECT_TRUE(slider.Set_Value(250));
    EXPECT_EQ(slider.Get_Value(), 239);
    EXPECT_FALSE(slider.Set_Value(239));
    slider.Set_Value(-5);
    EXPECT_EQ(slider.Get_Value(), 0);
    slider.Page(false);
    EXPECT_EQ(slider.Get_Value(), 16);
    slider.Page(true);
    slider.Page(true);
    EXPECT_EQ(slider.Get_Value(), 0);
    slider.Set_Knob_Size(1000);  // no larger than the range
    EXPECT_EQ(slider.ThumbSize, 255);
    slider.Set_Knob_Size(0);
    EXPECT_EQ(slider.ThumbSize, 1);

    // A thousand lines still give a thumb to take.
    Slider bar(0, 0, 0, 16, 100, true);
    // A knob of 10 in 1000 over a 100 pixel bar comes to a single pixel, so the length is raised
    // to 4. The thumb at the highest value, 990, then has to start at 100 - 4 = 96 to end with the
    // bar.
    bar.Set_Range(1000);
    bar.Set_Knob_Size(10);
    EXPECT_EQ(bar.ThumbLength, 4);
    bar.Set_Value(990);
    EXPECT_EQ(bar.ThumbStart, 96);
}

TEST_F(SliderTest, PositionsAndValuesMapInFixedPoint)
{
    Gauge gauge(1, 10, 0, 102, 10);  // 100 pixels of travel
    struct Case {
        int32_t Pixel, Value;
    };
    // The travel starts at pixel 11, one past the gauge's left edge. Pixel 61 is 50 of 100 pixels
    // along, which is 128 in 256ths and rounds to 128 of 255; pixels before or after the travel
    // are clamped to 0 and 255.
    const Case cases[] = {{0, 0}, {11, 0}, {12, 2}, {61, 128}, {111, 255}, {500, 255}};
    for (const Case& c : cases) EXPECT_EQ(gauge.Position_To_Value(c.Pixel), c.Value) << c.Pixel;
    EXPECT_EQ(gauge.Value_To_Position(0), 10);
    EXPECT_EQ(gauge.Value_To_Position(255), 110);
    EXPECT_EQ(gauge.Value_To_Position(128), 60);
    // Products past 24 bits saturate.
    gauge.Set_Range(0x7FFFFF);
    EXPECT_EQ(gauge.Position_To_Value(111), 0xFFFF);
    // A range of 0 maps everything to 0 and keeps the thumb at the start.
    gauge.Set_Range(0);
    EXPECT_EQ(gauge.Position_To_Value(60), 0);
    EXPECT_EQ(gauge.Position_To_Value(111), 0);
    gauge.Set_Value(5);
    EXPECT_EQ(gauge.Get_Value(), 0);
    gauge.Draw(true);
    EXPECT_EQ(Pixel(8, 5), 14);  // the thumb's left edge, two pixels before the bar
}

TEST_F(SliderTest, TakingTheThumbReportsOnlyTheRelease)
{
    Gauge gauge(4, 10, 100, 102, 10);
    gauge.Set_Value(128);
    Step(gauge);
    const int32_t thumb = gauge.Value_To_Position(128);
    // Anywhere on the thumb: the value never drops.
    for (int32_t offset : {1, 3, 7}) {
        // Pixel 67 by itself maps to about 142, so an unchanged 128 shows that the press takes
        // account of where on the thumb it landed.
        const std::string x = std::to_string(thumb + offset);
        EXPECT_EQ(Step(gauge, ("buttondown " + x + " 105").c_str()), 0) << offset;
        EXPECT_EQ(gauge.Get_Value(), 128) << offset;
        EXPECT_EQ(Step(gauge, ("buttonup " + x + " 105").c_str()), 0x8004) << offset;
    }
    // Dragging moves it and reports.
    Step(gauge, "buttondown 61 105");
    EXPECT_EQ(Step(gauge, "move 91 105"), 0x8004);
    EXPECT_GT(gauge.Get_Value(), 128);
    Step(gauge, "buttonup 91 105");
    // Without its thumb the gauge swallows clicks.
    gauge.Use_Thumb(false);
    const int32_t value = gauge.Get_Value();
    EXPECT_EQ(Step(gauge, "buttondown 20 105"), 0);
    EXPECT_EQ(Step(gauge, "buttonup 20 105"), 0);
    EXPECT_EQ(gauge.Get_Value(), value);
}

TEST_F(SliderTest, TriColourBands)
{
    TriColorGauge gauge(1, 0, 100, 258, 10);
    // Limits of 255 and -1 return false here, while 64 and 128 split the filled part into three
    // colours. At value 200 the pixels at 30, 100 and 180 each fall in a different band, and 230
    // lies past the fill.
    EXPECT_FALSE(gauge.Set_First_Limit(255));
    EXPECT_FALSE(gauge.Set_Second_Limit(-1));
    EXPECT_TRUE(gauge.Set_First_Limit(64));
    EXPECT_TRUE(gauge.Set_Second_Limit(128));
    gauge.Use_Thumb(false);
    gauge.Set_Value(200);
    gauge.Draw(true);
    EXPECT_EQ(Pixel(30, 105), 6);
    EXPECT_EQ(Pixel(100, 105), 5);
    EXPECT_EQ(Pixel(180, 105), 3);
    EXPECT_EQ(Gadget_Art_Frame(uint8_t(Pixel(230, 105))), 0);
    gauge.Set_Value(50);
    gauge.Draw(true);
    EXPECT_EQ(Pixel(30, 105), 6);
    EXPECT_EQ(Gadget_Art_Frame(uint8_t(Pixel(100, 105))), 0);
    gauge.Disable();
    gauge.Draw(false);
    EXPECT_EQ(Pixel(100, 100), 14);  // style 7's top edge
}

TEST_F(SliderTest, AppendedSlidersLeaveTheirButtonsOutOfTheList)
{
    auto* first = new ControlGadget(1, 0, 0, 10, 10, 0);
    auto* slider = new Slider(2, 100, 100, 100, 10);
    auto* last = new ControlGadget(3, 0, 0, 10, 10, 0);
    ShapeButton* plus = slider->PlusButton;
    ShapeButton* minus = slider->MinusButton;
    ASSERT_NE(plus, nullptr);
    // The constructor links the chain slider, minus, plus. Append_To must take the two buttons out
    // of it, or walking from first would meet them as separate gadgets.
    EXPECT_EQ(slider->Next_Node(), minus);  // built after the slider
    EXPECT_EQ(minus->Next_Node(), plus);
    slider->Append_To(*first);
    last->Append_To(*first);
    std::vector<Gadget*> order;
    for (Gadget* g = first; g; g = g->Next_Node()) order.push_back(g);
    EXPECT_EQ(order, (std::vector<Gadget*>{first, slider, last}));
    EXPECT_EQ(plus->Prev_Node(), nullptr);
    EXPECT_EQ(plus->Next_Node(), nullptr);
    EXPECT_EQ(plus->X, 202);
    EXPECT_EQ(minus->X, 94);

    // The buttons still step the slider they belong to.
    KeyCode key = 0;
    // The pressed bit is set by hand because the release goes straight to Action with no press
    // before it. The key then carries the slider's id, 2, and not one of the button's own.
    plus->ButtonState |= BUTTON_PRESSED;
    plus->Action(INPUT_LEFT_RELEASE, key);
    EXPECT_EQ(slider->Get_Value(), 1);
    EXPECT_EQ(key, 0x8002);
    minus->ButtonState |= BUTTON_PRESSED;
    minus->Action(INPUT_LEFT_RELEASE, key);
    EXPECT_EQ(slider->Get_Value(), 0);

    // A dialog tears its gadgets down one by one.
    delete slider;
    EXPECT_EQ(first->Next_Node(), last);
    EXPECT_EQ(last->Prev_Node(), first);
    delete last;
    EXPECT_EQ(first->Next_Node(), nullptr);
    delete first;
}

}  // namespace
