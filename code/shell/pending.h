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

class ViewPort;

// Sound effects and voice replies.
struct SoundSeam {
    // An effect heard from the coordinate (0: full volume).
    void (*Effect)(int sound, Coord at);
    // A voice reply at full volume; each variation cuts off its own last one.
    void (*Voice)(int sound, int variation);
};
extern SoundSeam SoundCalls;

inline void Sound_Effect(int sound, Coord at)
{
    if (SoundCalls.Effect) SoundCalls.Effect(sound, at);
}
inline void Voice_Reply(int sound, int variation)
{
    if (SoundCalls.Voice) SoundCalls.Voice(sound, variation);
}

// Speech lines for the player.
struct SpeechSeam {
    // A speech line; null: silence.
    void (*Say)(int speech);
    // Null: nothing is being said.
    bool (*Speech_Playing)();
};
extern SpeechSeam SpeechCalls;
inline void Say_Speech(int speech)
{
    if (SpeechCalls.Say) SpeechCalls.Say(speech);
}


// The music themes.
struct ThemeSeam {
    // The theme of a name; null: 255, none.
    uint8_t (*Theme_By_Name)(const char* name);
    void (*Request_Theme)(int theme);
};
extern ThemeSeam ThemeCalls;

// The game options; null answers are a newly made options object's.
struct OptionsSeam {
    // The settings put into effect at a mission's start.
    void (*Apply_Options)();
    // Selection and order acknowledgements; new options have them on.
    bool (*Voice_Responses)();
    // Whether losses are announced by side; a new options object has it on.
    bool (*Death_Announce)();
    // A delay scaled by the game speed; null: game speed 4's row.
    int32_t (*Scale_Delay_For_Speed)(int32_t delay);
    // The game speed, 0-7, as a peer's event sets it.
    void (*Set_Game_Speed)(int32_t speed);
};
extern OptionsSeam OptionsCalls;

inline bool Voice_Responses_On() { return !OptionsCalls.Voice_Responses || OptionsCalls.Voice_Responses(); }

// The numbered texts of the language file; null: an empty line.
struct TextSeam {
    const char* (*Text_String)(int number);
};
extern TextSeam TextCalls;

// The side panels: radar drawing, sidebar and production strips, power bar,
// tab bar.
struct PanelSeam {
    // The radar, while it shows the players' names.
    void (*Refresh_Player_Names)();
    void (*Redraw_Power_Bar)();
};
extern PanelSeam PanelCalls;

// The on-screen message list.
struct MessageListSeam {
    // Ends the player's message being typed.
    void (*Close_Input)();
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
    // The "SHADE" and "UNITS" tables, the shadow table and the translucency
    // tables of projectiles and of animations; null: drawn without.
    const uint8_t* Shade_Table;
    const uint8_t* Units_Table;
    const uint8_t* Shadow_Table;
    const uint8_t* Translucency;
    const uint8_t* Anim_Translucency[3];
    // The view port on a text window; null: the whole drawing page.
    bool (*Window_Port)(int window, ViewPort& port);
    // Draws the beam on the visible page; false when clipped out of view.
    bool (*Draw_Beam)(Coord from, Coord to);
    // The placement icon set: icon 0 a cell the pending placement may take, 2 one it may not.
    const void* Placement_Icons;
    // The white table of a flashing object; null: no flash.
    const uint8_t* Flash_Table;
};
extern DisplaySeam DisplayCalls;

// The shell's presentation: palette fades and flashes, screen shakes, the
// mouse, the keyboard, the manual waits, the program's exit.
struct ScreenSeam {
    void (*Fade_To_Game_Palette)(int ticks);
    void (*Show_Mouse)(bool shown);
    // The default mouse shape.
    void (*Reset_Mouse)();
    void (*Clear_Keyboard)();
    // The manual clock the 180-tick waits run on; null: they don't wait.
    void (*Wait_Tick)();
    void (*Exit_Program)(int code);
    // The nuclear flash: to white over the ticks, and back to the game
    // palette; never waits on the wall clock.
    void (*Flash_White)(int ticks);
    void (*Flash_Back)(int ticks);
    void (*Shake_Screen)(int count);
    // The 640-pixel modes; null: high resolution.
    bool (*Is_High_Resolution)();
};
extern ScreenSeam ScreenCalls;

// Network departures after a game over.
struct NetworkSeam {
    // Removes every peer from the network manager after a game over.
    void (*Drop_Peers)();
};
extern NetworkSeam NetworkCalls;

// The shell's game frame, which a dialog of a network game runs on each
// pass so that the lock-step game goes on beneath it. True while the game
// goes on; null: Call_Back, and the game goes on.
struct GameFrameSeam {
    bool (*Run_Game_Frame)();
};
extern GameFrameSeam GameFrameCalls;

// The front end the runner leaves out.
struct FrontEndSeam {
    // first_briefing: the first mission's briefing is being shown.
    void (*Show_Movie)(const char* name, int theme, bool first_briefing);
    // The numbered text with up to two numbered buttons (0 none); answers
    // the index of the button chosen. Null: 0.
    int (*Message_Box)(int text, int button1, int button2);
    // A text of its own, with a numbered caption; null: 0.
    int (*Text_Box)(const char* text, int caption, int button1, int button2);
    void (*Score_Screen)();
    void (*Network_Score_Screen)();
    void (*Campaign_End)(int house);
    // The campaign world map: may set ScenarioDirection and ScenarioVariant.
    void (*Choose_Next_Mission)();
};
extern FrontEndSeam FrontEnd;
inline int Front_End_Box(int text, int button1, int button2)
{
    return FrontEnd.Message_Box ? FrontEnd.Message_Box(text, button1, button2) : 0;
}
inline void Show_Front_End_Movie(const char* name, int theme, bool first_briefing = false)
{
    if (FrontEnd.Show_Movie) FrontEnd.Show_Movie(name, theme, first_briefing);
}

// The calls whose null answers are shared by many callers.
inline bool Options_Death_Announce() { return OptionsCalls.Death_Announce ? OptionsCalls.Death_Announce() : true; }
inline int32_t Options_Scale_Delay(int32_t delay)
{
    if (OptionsCalls.Scale_Delay_For_Speed) return OptionsCalls.Scale_Delay_For_Speed(delay);
    if (delay <= 4) return delay;
    return int32_t(uint32_t(delay) * 8u / 5u);
}
