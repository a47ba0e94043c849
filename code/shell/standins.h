// What the main loop calls of the screens and links being built beside it,
// under their own names, with the answers of a game without them: the
// title menu starts a campaign, every other screen or link holds nothing.
#pragma once

#include <cstdint>

class IpxAddress;

// The program shell's start-up and message pump.
bool Start_Up_Game();
void Process_Messages();

// The title menu, side selection and expansion missions.
int Title_Menu(unsigned timeout);
void Pick_Side_Screen();
bool Extra_Missions_Dialog();

// The load and save dialog; mode 1 loads.
class LoadSaveDialog {
public:
    explicit LoadSaveDialog(int mode) : Mode(uint8_t(mode)) {}
    int Process();
    uint8_t Mode;
};

// The in-game dialogs (GameOptions::Process is declared with the options).
void Special_Options_Dialog();

// The network games: menus, the lobby, the start and the end.
bool Resign_Dialog();
int Choose_Multiplayer_Game();
int Init_Network();
int Remote_Connect();
int Server_Remote_Connect();
int Client_Remote_Connect();
void Shutdown_Network();
void Free_MPlayer_Lists();
void Load_Multiplayer_Setup();
void Read_Game_Options(const char* file);
int Answer_Join_Queries(const uint8_t* packet, const IpxAddress& sender);
void Taunt_Message();

// Serial and modem games, the chat program and its statistics.
void Serial_Sign_Off();
int Link_Host_Dialog();
int Link_Join_Dialog();
int Serial_Menu();
int Internet_Menu();
void Check_From_QChat(const char* file);
void Spawn_QChat(int start);
void Start_Game_Timer();
// This side hosts the Internet game the spawn text set up.
extern int32_t InternetHost;
void Send_Statistics_Packet();

// The chat program's lobby link; Take_Packet: the start-game packet, null
// when none waits.
class LobbyLink {
public:
    void Enable_Receive() {}
    void Disable_Receive() {}
    const void* Take_Packet() { return nullptr; }
    void Free_Packet() {}
};
extern LobbyLink ChatLink;
