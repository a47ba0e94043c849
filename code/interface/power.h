// The power bar layer: the gauge left of the sidebar's strips whose filled
// height shows the player's power output and whose marker shows the drain.
// A change walks the bar a pixel a frame to its new height, then wobbles.
#pragma once

#include <cstdint>

#include "code/interface/radar.h"

enum : uint8_t { POWER_REDRAW = 0x01 };
constexpr int POWER_WOBBLE_MAX = 12;

// The gadget over the bar: its help tip.
class PowerButton : public Gadget {
public:
    PowerButton();
    bool Action(uint32_t flags, KeyCode& key) override;
};

class PowerBar : public Radar {
public:
    PowerBar();

    void Load_Once() override;
    void Clear_Map_State() override;
    void Frame_Update(KeyCode& key, int x, int y) override;
    void Draw_At(bool complete) override;
    void Redraw_Cells(int cell, const int16_t* list) override;

    // The marker and the bar from the loaded archives.
    static void Load_Shapes();
    // Each further 100 of power fills a sixth of what is left of the bar.
    int Bar_Height(int32_t power) const;
    // The first of the two filled frames for the player's output and drain.
    static int Bar_Frame(int32_t output, int32_t drain);
    // Asks for the bar to be drawn again.
    void Flag_Power_Bar()
    {
        PowerFlags |= POWER_REDRAW;
        Mark_Dirty(false);
    }
    // The heights shown now: the current ones with the wobble added.
    int Shown_Output_Height() const;
    int Shown_Drain_Height() const;

    int32_t BarX, BarY, BarWidth, BarHeight, BarPair1, BarPair2;
    uint8_t PowerFlags;
    int32_t RecordedDrain, RecordedOutput;
    int32_t DesiredDrainHeight, DesiredOutputHeight, DrainHeight, OutputHeight;
    int32_t DrainWobble, OutputWobble;
    int16_t OutputDirection, DrainDirection;

private:
    void Reset_Bar();
};

extern PowerButton PowerGadget;
