#include "code/interface/tab.h"

void TabBar::Clear_Map_State() { Sidebar::Clear_Map_State(); }
