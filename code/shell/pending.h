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

class IpxAddress;

using KeyCode = uint16_t;

// The numbered texts of the language file; null: an empty line.
struct TextSeam {
    const char* (*Text_String)(int number);
};
extern TextSeam TextCalls;

// The connections of a network or modem game and the sending of chat; null:
// no connection, nothing sent.
struct ChatSeam {
    int (*Connection_Count)();
    const char* (*Connection_Name)(int index);
    const IpxAddress* (*Connection_Address)(int index);
    // Compute_Name_CRC of GameName.
    uint32_t (*Game_Name_CRC)();
    // The last message sent, which the taunts repeat.
    void (*Keep_Last_Message)(const char* text);
    // One piece with acknowledgement: over the serial link (a 75-byte set-up
    // packet), over the network to one address (a 46-byte join packet).
    void (*Serial_Send)(const uint8_t* packet, int length);
    void (*Network_Send)(const uint8_t* packet, int length, const IpxAddress& to);
    void (*Network_Service)();
};
extern ChatSeam ChatCalls;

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

// The chat program's link; null: no start-game packet ever waits.
struct ChatLinkSeam {
    // The waiting start-game packet, taken; null when none waits.
    const void* (*Take_Packet)();
};
extern ChatLinkSeam ChatLinkCalls;

// The front end the runner leaves out.
struct FrontEndSeam {
    // clear_afterwards: the screen is left black when the movie ends.
    void (*Show_Movie)(const char* name, int theme, bool clear_afterwards);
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

