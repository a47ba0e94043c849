/*
 * Sends the library's shell calls through one table of function pointers, Hooks. The table starts
 * out holding the defaults, Install_Shell_Hooks replaces it entry by entry, and the free functions
 * call straight through it without a null test.
 */
#include "library/shell.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

void Default_Prog_End() {}
void Default_Fatal_Error(const char* message) { std::fprintf(stderr, "%s\n", message); }
int Default_Switch_Data_Disc_Archives(int) { return 1; }
void Default_Call_Back() {}
void Default_Debug_Print(const char*) {}

ShellHooks Hooks = Default_Shell_Hooks();

}  // namespace

ShellHooks Default_Shell_Hooks()
{
    return ShellHooks{Default_Prog_End, Default_Fatal_Error, Default_Switch_Data_Disc_Archives, Default_Call_Back,
                      Default_Debug_Print};
}

void Install_Shell_Hooks(const ShellHooks& hooks)
{
    ShellHooks defaults = Default_Shell_Hooks();
    // A null entry puts the default back instead of keeping the hook installed before, so the
    // table holds no null pointer.
    Hooks.Prog_End = hooks.Prog_End ? hooks.Prog_End : defaults.Prog_End;
    Hooks.Fatal_Error = hooks.Fatal_Error ? hooks.Fatal_Error : defaults.Fatal_Error;
    Hooks.Switch_Data_Disc_Archives =
        hooks.Switch_Data_Disc_Archives ? hooks.Switch_Data_Disc_Archives : defaults.Switch_Data_Disc_Archives;
    Hooks.Call_Back = hooks.Call_Back ? hooks.Call_Back : defaults.Call_Back;
    Hooks.Debug_Print = hooks.Debug_Print ? hooks.Debug_Print : defaults.Debug_Print;
}

const ShellHooks& Current_Shell_Hooks() { return Hooks; }

void Prog_End() { Hooks.Prog_End(); }

void Fatal_Error(const char* format, ...)
{
    // The shell shuts down first, so the message's arguments must still be valid after its
    // Prog_End has run.
    Hooks.Prog_End();
    char message[1024] = {};
    if (format) {
        va_list args;
        va_start(args, format);
        // Text beyond 1023 characters is cut off.
        std::vsnprintf(message, sizeof(message), format, args);
        va_end(args);
    }
    Hooks.Fatal_Error(message);
    std::exit(255);
}

int Switch_Data_Disc_Archives(int disc) { return Hooks.Switch_Data_Disc_Archives(disc); }
void Call_Back() { Hooks.Call_Back(); }
void Debug_Print(const char* text) { Hooks.Debug_Print(text ? text : ""); }
