// The Internet game's set-up: the chat program has settled the match, so
// the hosting and the joining machine only show a waiting box while they
// find each other over the TCP/IP link, and start on their own.
#pragma once

#include <cstdint>

#include "code/network/lobby.h"

class ColorList;
class ListBox;
class TextButton;

// 1 when the game starts, 0 when not.
int Server_Remote_Connect();
// 1 unless the joining dialog was cancelled or failed.
int Client_Remote_Connect();
// 1 started, 0 cancelled.
int Internet_Host_Dialog();
// 0 started, -1 cancelled or failed.
int Internet_Join_Dialog();
// Returns when the game's window has the input focus.
void Await_Focus();

enum : uint32_t { HOST_JOIN_TICKS = 180, INTERNET_SETTLE_TICKS = 120 };

// The waiting box with text 730 (or the text given) and its cancel button.
void Draw_Waiting_Box(int text);

class InternetHostDialog : public LobbyHost {
public:
    InternetHostDialog() : LobbyHost(3) {}
    ~InternetHostDialog();
    void Start();
    bool Pass();
    int Finish();

    bool CountdownStarted = false;
    uint32_t CountdownStart = 0;
    bool Running = true;
    bool Starting = false;
    TextButton* CancelButton = nullptr;
    ColorList* Players = nullptr;
};

class InternetJoinDialog {
public:
    ~InternetJoinDialog();
    void Start();
    bool Pass();
    int Finish();
    void Cancel();

    int8_t JoinState = 0;
    int32_t Joined = -1;
    int Level = 4;
    int Text = 730;
    bool Running = true;
    int Result = -1;  // until the dialog ends otherwise
    TextButton* CancelButton = nullptr;
    ListBox* Games = nullptr;
    ColorList* Players = nullptr;
};
