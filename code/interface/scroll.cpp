#include "code/interface/scroll.h"

void Scroll::Clear_Map_State() { Help::Clear_Map_State(); }
