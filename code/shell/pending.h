// The front end that the runner leaves out (movies, score and campaign
// screens, boxes that wait for the player): the game's start-up fills this
// table, the runner never does, and each null answer is right for a run
// without a screen (nothing shown, nothing chosen).
#pragma once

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


