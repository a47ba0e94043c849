#include "code/interface/power.h"

void PowerBar::Clear_Map_State()
{
    Radar::Clear_Map_State();
    PowerFlags = 0;
}

void PowerBar::Redraw_Cells(int cell, const int16_t* list) { Radar::Redraw_Cells(cell, list); }
