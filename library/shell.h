// Services of the program shell that the library calls upward. The library
// never links the game: the shell installs its own routines at start-up and
// until then the defaults do the neutral thing.
#pragma once

#include <cstdint>

struct ShellHooks {
    void (*Prog_End)();
    void (*Fatal_Error)(const char* message);  // prints the message; exit 255 follows
    int (*Switch_Data_Disc_Archives)(int disc);
    void (*Call_Back)();
    void (*Debug_Print)(const char* text);
};

// The defaults: nothing to shut down, print and exit 255, every disc is
// available, no idle work, no debug print.
ShellHooks Default_Shell_Hooks();
void Install_Shell_Hooks(const ShellHooks& hooks);
const ShellHooks& Current_Shell_Hooks();

void Prog_End();
[[noreturn]] void Fatal_Error(const char* format, ...) __attribute__((format(printf, 1, 2)));
int Switch_Data_Disc_Archives(int disc);
void Call_Back();
void Debug_Print(const char* text);
