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

// The connections of a network or modem game and the sending of chat; null:
// no connection, nothing sent.
struct ChatSeam {
    int (*Connection_Count)();
    const char* (*Connection_Name)(int index);
    const IpxAddress* (*Connection_Address)(int index);
    // One piece with acknowledgement: over the serial link (a 75-byte set-up
    // packet), over the network to one address (a 46-byte join packet).
    void (*Serial_Send)(const uint8_t* packet, int length);
    void (*Network_Send)(const uint8_t* packet, int length, const IpxAddress& to);
    void (*Network_Service)();
};
extern ChatSeam ChatCalls;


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
    // To the game palette over the ticks, serving Call_Back.
    void (*Fade_To_Game_Palette)(int ticks);
    // One tick of the clock the end-of-mission pauses run on; null: they
    // don't wait.
    void (*Wait_Tick)();
    // The program ends with the code.
    void (*Exit_Program)(int code);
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


// The serial link's upkeep while a score screen waits for a key: the
// periodic set-up packet and the servicing of a modem game; null: no modem
// game, nothing to do.
struct SerialUpkeepSeam {
    void (*Score_Wait_Pass)();
};
extern SerialUpkeepSeam SerialUpkeep;
