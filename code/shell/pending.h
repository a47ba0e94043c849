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
};
extern SpeechSeam SpeechCalls;

// The music themes.
struct ThemeSeam {
};
extern ThemeSeam ThemeCalls;

// The game options; null answers are a newly made options object's.
struct OptionsSeam {
};
extern OptionsSeam OptionsCalls;

// The numbered texts of the language file; null: an empty line.
struct TextSeam {
    const char* (*Text)(int number);
};
extern TextSeam TextCalls;

// The side panels: radar drawing, sidebar and production strips, power bar,
// tab bar.
struct PanelSeam {
};
extern PanelSeam PanelCalls;

// The on-screen message list.
struct MessageListSeam {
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
};
extern ScreenSeam ScreenCalls;

// Network departures after a game over.
struct NetworkSeam {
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
};
extern FrontEndSeam FrontEnd;
