/*
 * Paints the player's power gauge and animates it toward the house's current output and drain.
 * Each frame Frame_Update lets Follow turn a changed reading into a target height and Step move
 * the bar one pixel nearer; movement or wobble raises POWER_REDRAW, which Draw_At clears when it
 * paints. Load_Once has to run first, as the height sums and the drawing both rest on the geometry
 * it sets. The overridden methods also hand their calls on to Radar, the layer below.
 */
#include "code/interface/power.h"

#include <algorithm>

#include "code/interface/mouse.h"
#include "code/interface/printer.h"
#include "code/shell/globals.h"
#include "code/shell/shapes.h"
#include "code/world/house.h"
#include "library/globals.h"
#include "library/video/drawbuff.h"

PowerButton PowerGadget;

namespace {

constexpr int POWER_WINDOW = 6;
constexpr int TEXT_POWER_LOW = 685;
constexpr int TEXT_POWER = 684;
constexpr int BAR_HALF = 100;

// Indexed by the count still left, so it is read from the end: from 12 down the offsets run 0, 1,
// 2, 1, 0, -1, -2 and so on. Entry 0 is zero, which leaves the bar at rest on its true height.
const int8_t Wobble[POWER_WOBBLE_MAX + 1] = {0, -1, 0, 1, 0, -1, -2, -1, 0, 1, 2, 1, 0};

const void* MarkerShape = nullptr;
const void* BarShape = nullptr;

// One value walks toward its target a pixel a frame; once there it wobbles
// out its count. Answers whether the height moved.
bool Step(int32_t& height, int32_t target, int32_t& wobble, int16_t direction, uint8_t& flags)
{
    if (wobble && height == target) {
        // The height stays put during the wobble, so the flag and not the answer tells
        // Frame_Update to repaint.
        flags |= POWER_REDRAW;
        --wobble;
        return false;
    }
    if (height == target) return false;
    height += direction;
    return true;
}

void Follow(int32_t value, int32_t& recorded, int32_t& target, int32_t height, int32_t& wobble, int16_t& direction,
            int32_t new_target)
{
    if (value == recorded) return;
    target = new_target;
    recorded = value;
    wobble = POWER_WOBBLE_MAX;
    if (target != height) {
        direction = int16_t(target < height ? -1 : 1);
    } else {
        // The new reading maps to the height already reached, so there is no walk and no wobble
        // after it.
        wobble = 0;
    }
}

}  // namespace

PowerButton::PowerButton()
    : Gadget(0, 0, 0, 0, INPUT_LEFT_PRESS | INPUT_LEFT_HELD | INPUT_LEFT_RELEASE | INPUT_LEFT_UP | INPUT_RIGHT_PRESS,
             true)
{
}

bool PowerButton::Action(uint32_t flags, KeyCode& key)
{
    if (!MapScreen.Is_On()) return false;
    const House* house = PlayerHouse;
    const bool low = house && house->Power_Ratio() < 256 && house->Power > 0;
    MapScreen.Tip_Text(low ? TEXT_POWER_LOW : TEXT_POWER, GadgetMouseX, GadgetMouseY, 3, false, -1);
    Gadget::Action(flags, key);
    return true;
}

PowerBar::PowerBar() : BarX(0), BarY(0), BarWidth(0), BarHeight(0), BarPair1(0), BarPair2(0), PowerFlags(0)
{
    Reset_Bar();
}

void PowerBar::Reset_Bar()
{
    // No reading of zero or more equals -1, so the first Follow after a reset takes the house's
    // values as new.
    RecordedDrain = RecordedOutput = -1;
    DesiredDrainHeight = DesiredOutputHeight = DrainHeight = OutputHeight = 0;
    DrainWobble = OutputWobble = 0;
    OutputDirection = DrainDirection = 0;
    PowerFlags = 0;
}

void PowerBar::Load_Once()
{
    // Radar sets BoxWidth, BoxY and BoxHeight, from which the bar is placed.
    Radar::Load_Once();
    const int k = Screen_Factor();
    BarX = ScreenWidth - BoxWidth;
    BarY = BoxY + BoxHeight + 13 * k;
    BarWidth = 8 * k;
    BarHeight = ScreenHeight - BarY;
    BarPair1 = 5 * k;
    BarPair2 = BarWidth - 4;
    PowerGadget.X = BarX;
    PowerGadget.Y = BarY;
    PowerGadget.Width = BarWidth - 1;
    PowerGadget.Height = BarHeight;
    Load_Shapes();
}

void PowerBar::Load_Shapes()
{
    const bool high = Screen_Factor() == 2;
    MarkerShape = Fetch_Shape(high ? "HPOWER.SHP" : "POWER.SHP");
    BarShape = Fetch_Shape(high ? "HPWRBAR.SHP" : "PWRBAR.SHP");
}

void PowerBar::Clear_Map_State()
{
    Radar::Clear_Map_State();
    Reset_Bar();
}

// Example with BarHeight 220 and power 250: the two hundreds add 218 / 6 = 36 and 182 / 6 = 30,
// the odd 50 adds 50 * 25 / 100 = 12, and the result is 78.
int PowerBar::Bar_Height(int32_t power) const
{
    int32_t height = 0;
    // Once what is left rounds to no step, further hundreds add nothing.
    for (int32_t hundreds = power / 100; hundreds > 0; --hundreds) {
        const int32_t step = (BarHeight - height - 2) / 6;
        if (step <= 0) break;
        height += step;
    }
    if (power > 0) height += (power % 100) * ((BarHeight - height - 2) / 6) / 100;
    return std::max(0, std::min(height, BarHeight - 2));
}

int PowerBar::Bar_Frame(int32_t output, int32_t drain)
{
    if (output >= drain) return 2;
    // Twice the output is taken in 64 bits so that it cannot overflow. With a drain of 100, an
    // output of 50 gives 4 and 49 gives 6.
    if (int64_t(output) * 2 >= drain) return 4;
    return 6;
}

void PowerBar::Frame_Update(KeyCode& key, int x, int y)
{
    if (MapScreen.Is_On() && PlayerHouse) {
        const House& house = *PlayerHouse;
        Follow(house.Power, RecordedOutput, DesiredOutputHeight, OutputHeight, OutputWobble, OutputDirection,
               house.Power == RecordedOutput ? DesiredOutputHeight : Bar_Height(house.Power));
        Follow(house.Drain, RecordedDrain, DesiredDrainHeight, DrainHeight, DrainWobble, DrainDirection,
               house.Drain == RecordedDrain ? DesiredDrainHeight : Bar_Height(house.Drain));
        const uint8_t before = PowerFlags;
        bool moved = Step(DrainHeight, DesiredDrainHeight, DrainWobble, DrainDirection, PowerFlags);
        // Step stands before the ||, so the output bar moves even when the drain marker already
        // has.
        moved = Step(OutputHeight, DesiredOutputHeight, OutputWobble, OutputDirection, PowerFlags) || moved;
        if (moved || PowerFlags != before) Flag_Power_Bar();
    }
    Radar::Frame_Update(key, x, y);
}

int PowerBar::Shown_Output_Height() const
{
    int32_t height = OutputHeight;
    if (OutputHeight == DesiredOutputHeight) height += OutputDirection * Wobble[OutputWobble];
    return std::max(0, std::min(height, BarHeight - 2));
}

int PowerBar::Shown_Drain_Height() const
{
    int32_t height = DrainHeight;
    if (DrainHeight == DesiredDrainHeight) height += DrainDirection * Wobble[DrainWobble];
    return std::max(0, height);
}

void PowerBar::Draw_At(bool complete)
{
    if ((complete || (PowerFlags & POWER_REDRAW)) && MapScreen.Is_On() && LogicPage) {
        PowerFlags &= ~POWER_REDRAW;
        const int e = Shown_Output_Height();
        const int f = Shown_Drain_Height();
        // Top row of the fill: with BarY 180, BarHeight 220 and e 78 it is row 321.
        const int level = BarY + BarHeight - e - 1;
        // The empty bar above the level, the filled one from it down.
        Set_Window_Rect(POWER_WINDOW, 0, 0, ScreenWidth, level);
        Draw_Shape(BarShape, 0, BarX, BarY, POWER_WINDOW, 0, nullptr, nullptr);
        Draw_Shape(BarShape, 1, BarX, BarY + BAR_HALF, POWER_WINDOW, 0, nullptr, nullptr);
        Set_Window_Rect(POWER_WINDOW, 0, level, ScreenWidth, ScreenHeight - level);
        if (e != 0) {
            const int frame = PlayerHouse ? Bar_Frame(PlayerHouse->Power, PlayerHouse->Drain) : 2;
            // The window now starts at level, so that much is taken off y to keep both pieces in
            // line with the empty bar.
            Draw_Shape(BarShape, frame, BarX, BarY - level, POWER_WINDOW, 0, nullptr, nullptr);
            Draw_Shape(BarShape, frame + 1, BarX, BarY + BAR_HALF - level, POWER_WINDOW, 0, nullptr, nullptr);
        }
        Draw_Shape(MarkerShape, 0, BarX, BarY + BarHeight - std::min(f, BarHeight - 2), 0, 0, nullptr, nullptr);
    }
    Radar::Draw_At(complete);
}

void PowerBar::Redraw_Cells(int cell, const int16_t* list)
{
    if (list && *list == 0x7FFE) Flag_Power_Bar();
    Radar::Redraw_Cells(cell, list);
}
