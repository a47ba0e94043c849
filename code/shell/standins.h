// What the main loop calls of the screens and links being built beside it,
// under their own names, with the answers of a game without them: the
// title menu starts a campaign, every other screen or link holds nothing.
#pragma once

#include <cstdint>

#include "code/interface/specialoptions.h"
#include "code/network/internet.h"
#include "code/network/lanjoin.h"
#include "code/network/lobby.h"
#include "code/network/mpmenu.h"
#include "code/network/mpsettings.h"
#include "code/network/standin_netgames.h"
#include "code/shell/loadsave.h"
#include "code/shell/mainwindow.h"
#include "code/shell/startup.h"

// The title menu, side selection and expansion missions.
int Title_Menu(unsigned timeout);
void Pick_Side_Screen();
bool Extra_Missions_Dialog();

// Serial and modem games, the chat program and its statistics.
void Read_Game_Options(const char* file);
void Serial_Sign_Off();
int Link_Host_Dialog();
int Link_Join_Dialog();
int Internet_Menu();
void Check_From_QChat(const char* file);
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
