// What the world reaches of the modules that have not landed yet: one table
// per module to come, each member null until that module's start-up fills it,
// and each null answer right for a run without the module (silence, nothing
// drawn, nothing posted). The module that lands replaces its table with
// direct calls and deletes it. The front end that the runner leaves out
// (movies, score and campaign screens, boxes that wait for the player) is the
// one table that lasts: the game's start-up fills it, the runner never does.
#pragma once

#include <cstdint>

// Sound effects and voice replies.
struct SoundSeam {
};
extern SoundSeam SoundCalls;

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
};
extern OptionsSeam OptionsCalls;

// The numbered texts of the language file; null: an empty line.
struct TextSeam {
};
extern TextSeam TextCalls;

// The side panels: radar drawing, sidebar and production strips, power bar,
// tab bar.
struct PanelSeam {
};
extern PanelSeam PanelCalls;

// The on-screen message list.
struct MessageListSeam {
    // Ends the player's message being typed.
    void (*Close_Input)();
};
extern MessageListSeam MessageCalls;

// The tactical display's drawing tables, ports and redraws.
struct DisplaySeam {
};
extern DisplaySeam DisplayCalls;

// The outgoing event list; null: the event is dropped, as a full list drops it.
struct EventSeam {
};
extern EventSeam EventCalls;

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
};
extern ScreenSeam ScreenCalls;

// Network departures after a game over.
struct NetworkSeam {
};
extern NetworkSeam NetworkCalls;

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
