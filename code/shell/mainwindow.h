// The game's one window and what hangs on it: its procedure, the message
// pump of every frame and wait, losing and regaining the focus, the devices
// closed at shutdown and the out-of-memory exit.
#pragma once

#include <cstdint>

#include "platform/window.h"

class TimerSystem;

// 1 while the program waits for the window procedure to finish the
// shutdown, 2 once it has.
extern int32_t FinalLoopState;
// The 60-tick clock the program runs on, from the start's check to shutdown.
extern TimerSystem* ProgramTimer;
// The show command kept from the start, for bringing the window back.
extern int32_t ShowCommand;
// Posted once the focus has been back for 60 ticks.
extern uint32_t HxGotFocusMessage;
// The theme that played when the focus went; 255 none.
extern uint8_t SavedTheme;
// GameInFocus as the last pump left it.
extern int32_t PreviousFocus;

// The window, its message and the device call-backs; false when no window
// could be made.
bool Make_Main_Window(int32_t show_command, int32_t width, int32_t height);
intptr_t Windows_Procedure(platform::WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam);
// Once a frame and in waits.
void Process_Messages();
void On_Focus_Lost();
void On_Focus_Regained();
// The sound system's buffer-lost call-back, which its mixer thread may call.
void On_Sound_Lost();

// Closes the devices: sound, mouse, clock, the scratch palette.
void Game_Prog_End();

// The memory error handler: frees the reserve so that the box can be shown,
// then ends the program with 255. Never returns.
[[noreturn]] void Out_Of_Memory_Abort();
// Taken at start-up, so that the out-of-memory box has room.
void Reserve_Emergency_Memory();
