// What the world reaches of the modules that have not landed yet: one table
// per module to come, each member null until that module's start-up fills it,
// and each null answer right for a run without the module (silence, nothing
// drawn, nothing posted). The module that lands replaces its table with
// direct calls and deletes it. The front end that the runner leaves out
// (movies, score and campaign screens, boxes that wait for the player) is the
// one table that lasts: the game's start-up fills it, the runner never does.
#pragma once

#include <cstdint>

#include "library/types.h"

// Sound effects and voice replies.
struct SoundSeam {
};
extern SoundSeam SoundCalls;

// Speech lines for the player.
struct SpeechSeam {
    // A speech line; null: silence.
    void (*Say)(int speech);
};
extern SpeechSeam SpeechCalls;

// The music themes.
struct ThemeSeam {
};
extern ThemeSeam ThemeCalls;

// The game options; null answers are a newly made options object's.
struct OptionsSeam {
    // Whether losses are announced by side; a new options object has it on.
    bool (*Death_Announce)();
    // A delay scaled by the game speed; null: game speed 4's row.
    int32_t (*Scale_Delay_For_Speed)(int32_t delay);
};
extern OptionsSeam OptionsCalls;

// The numbered texts of the language file; null: an empty line.
struct TextSeam {
    const char* (*Text_String)(int number);
};
extern TextSeam TextCalls;

// The side panels: radar drawing, sidebar and production strips, power bar,
// tab bar.
struct PanelSeam {
    void (*Redraw_Power_Bar)();
    void (*Recompute_Sidebar)();
    // A production entry of a kind and type id joins its strip.
    void (*Sidebar_Add)(ClassKind kind, int type);
    // The shared repair icon drawn over a building being repaired.
    const void* Repair_Icon;
};
extern PanelSeam PanelCalls;

// The on-screen message list.
struct MessageListSeam {
    // Posts a line of the list, shown for the given frames.
    void (*Add_Message)(const char* text, int colour, int style, int frames);
    // The messages over the map, drawn by the screen's paint.
    int (*Num_Messages)();
    void (*Set_Width)(int pixels);
    void (*Draw)();
};
extern MessageListSeam MessageCalls;

// The tactical display's drawing tables, ports and redraws.
struct DisplaySeam {
    // Draws the beam on the visible page; false when clipped out of view.
    bool (*Draw_Beam)(Coord from, Coord to);
    // The placement icon set: icon 0 a cell the pending placement may take, 2 one it may not.
    const void* Placement_Icons;
    // The white table of a flashing object; null: no flash.
    const uint8_t* Flash_Table;
};
extern DisplaySeam DisplayCalls;

// The outgoing event list; null: the event is dropped, as a full list drops it.
struct EventSeam {
    // The PRIMARY event for a building.
    bool (*Post_Primary)(Target building);
};
extern EventSeam EventCalls;

// The shell's presentation: palette fades and flashes, screen shakes, the
// mouse, the keyboard, the manual waits, the program's exit.
struct ScreenSeam {
    void (*Shake_Screen)(int amount);
};
extern ScreenSeam ScreenCalls;

// Network departures after a game over.
struct NetworkSeam {
    // Removes every peer from the network manager after a game over.
    void (*Drop_Peers)();
};
extern NetworkSeam NetworkCalls;

// The front end the runner leaves out.
struct FrontEndSeam {
};
extern FrontEndSeam FrontEnd;

// The calls whose null answers are shared by many callers.
inline bool Options_Death_Announce() { return OptionsCalls.Death_Announce ? OptionsCalls.Death_Announce() : true; }
inline int32_t Options_Scale_Delay(int32_t delay)
{
    if (OptionsCalls.Scale_Delay_For_Speed) return OptionsCalls.Scale_Delay_For_Speed(delay);
    if (delay <= 4) return delay;
    return int32_t(uint32_t(delay) * 8u / 5u);
}
inline void Post_Primary_Event(Target building)
{
    if (EventCalls.Post_Primary) EventCalls.Post_Primary(building);
}
