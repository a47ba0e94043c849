// The small pieces of the multiplayer front end: the menu that picks a
// serial or a network game, the resign question, and the computer players'
// taunts with the last chat message they repeat.
#pragma once

#include <cstdint>

#include "library/keyboard.h"

class TextButton;

enum : int { GAME_TYPE_IPX = 3 };

// The game type chosen: the serial menu's, 3 for a network game, 0 cancelled.
int Choose_Multiplayer_Game();
// 1 when the player confirms resigning.
int Resign_Dialog();
void Taunt_Message();
// Shuffles the words of a chat text in place, its closing marks kept; never
// draws from the generators the machines share.
void Shuffle_Words(char* text);
void Seed_Shuffle_Random(uint32_t seed);

// The last chat message the player sent, which the taunts repeat.
enum : int32_t { LAST_MESSAGE_SIZE = 128 };
extern char LastChatMessage[LAST_MESSAGE_SIZE];
void Keep_Last_Message(const char* text);

// XTITLE.PCX on the hidden page and the screen, its palette installed.
void Show_Title_Picture();

// One pass of the multiplayer menu: -1 while it goes on, else the result.
class MultiplayerMenu {
public:
    void Start();
    int Pass();
    void Finish();
    void Draw();

    TextButton* Buttons[3] = {};
    int Count = 0;
    int Highlight = 0;
};

// One pass of the resign question: -1 while it goes on.
class ResignBox {
public:
    void Start();
    int Pass();
    void Finish();
    void Draw();

    TextButton* Yes = nullptr;
    TextButton* No = nullptr;
};
