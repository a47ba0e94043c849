// The sidebar layer: the two production strips and their redraw flags.
// Nothing is listed or drawn yet; adding an item is refused.
#pragma once

#include <cstdint>

#include "code/interface/power.h"

class SidebarStrip {
public:
    static void Mark_Dirty(int strip);
};

class Sidebar : public PowerBar {
public:
    Sidebar();

    void Clear_Map_State() override;
    void Build_Buttons() override;
    void Redraw_Cells(int cell, const int16_t* list) override;

    virtual int Add(int kind, int id);
    virtual void Recompute();
    virtual void Attach_Factory(int factory, int kind, int id);
    virtual void Cancel_Build_Item(int kind, int factory);

    uint8_t RedrawFlags1;
    uint8_t RedrawFlags2;
    uint8_t RedrawFlags3;
    bool SidebarOn;
};
