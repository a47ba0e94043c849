// Stand-ins for what other modules being built now provide.
#include "code/shell/gameframe.h"
#include "code/shell/mainloop.h"
#include "code/shell/mainwindow.h"
#include "code/shell/options.h"
#include "code/shell/startup.h"
#include "library/keyboard.h"

// The main loop: only the start-up, then the program ends.
void Main_Loop()
{
    Start_Up_Game();
}
// The game's call-back: the window's messages only.
void Game_Call_Back()
{
    Process_Messages();
    Keyboard::Check();
}
