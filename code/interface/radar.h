// The radar layer: the dots of the cells that changed and the radar's state.
// The radar is not drawn yet and starts off.
#pragma once

#include <cstdint>

#include "code/interface/display.h"

constexpr int RADAR_DOT_MAX = 200;

enum : uint8_t { RADAR_ON = 0x01, RADAR_ACTIVE = 0x02 };

class Radar : public Display {
public:
    Radar();

    void Clear_Map_State() override;
    bool Reveal_Cell(int cell, House* house) override;

    virtual void Radar_Dot(int cell);
    virtual void Toggle_Radar(int control);
    virtual void Show_Player_Names(bool on);
    virtual bool Cell_In_Radar_View(int cell);

    uint8_t RadarState;
    int16_t DotList[RADAR_DOT_MAX];
    int32_t DotCount;
    bool ShowNames;
};
