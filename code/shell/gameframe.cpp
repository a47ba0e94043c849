#include "code/shell/gameframe.h"

#include "code/interface/mouse.h"
#include "code/shell/globals.h"
#include "code/world/layer.h"
#include "code/world/logic.h"

void Game_Logic_Frame()
{
    MapScreen.Layers[LAYER_GROUND].Resort();
    Logic.Frame_Update();
    ++Frame;
    if (EndCheckDelay > 0) --EndCheckDelay;
}
