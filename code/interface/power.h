// The power bar layer: its redraw flag.
#pragma once

#include <cstdint>

#include "code/interface/radar.h"

enum : uint8_t { POWER_REDRAW = 0x01 };

class PowerBar : public Radar {
public:
    PowerBar() : PowerFlags(0) {}

    void Clear_Map_State() override;
    void Redraw_Cells(int cell, const int16_t* list) override;

    uint8_t PowerFlags;
};
