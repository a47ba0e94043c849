// The edge scrolling layer and its countdown.
#pragma once

#include "code/interface/help.h"
#include "library/timer.h"

class Scroll : public Help {
public:
    void Clear_Map_State() override;

    CountdownTimer ScrollTimer;
};
