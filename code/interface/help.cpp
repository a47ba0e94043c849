#include "code/interface/help.h"

void Help::Clear_Map_State() { TabBar::Clear_Map_State(); }
