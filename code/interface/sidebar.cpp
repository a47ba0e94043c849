#include "code/interface/sidebar.h"

#include "code/interface/mouse.h"

void SidebarStrip::Mark_Dirty(int) { MapScreen.Mark_Dirty(false); }

Sidebar::Sidebar() : RedrawFlags1(0), RedrawFlags2(0), RedrawFlags3(0), SidebarOn(false) {}

void Sidebar::Clear_Map_State()
{
    PowerBar::Clear_Map_State();
    RedrawFlags1 = RedrawFlags2 = RedrawFlags3 = 0;
}

void Sidebar::Build_Buttons() { PowerBar::Build_Buttons(); }

void Sidebar::Redraw_Cells(int cell, const int16_t* list)
{
    PowerBar::Redraw_Cells(cell, list);
    if (list && *list == 0x7FFE) RedrawFlags1 |= 1;
}

int Sidebar::Add(int, int) { return 0; }
void Sidebar::Recompute() {}
void Sidebar::Attach_Factory(int, int, int) {}
void Sidebar::Cancel_Build_Item(int, int) {}
