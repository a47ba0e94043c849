#include "code/shell/standins.h"

// A new campaign.
int Title_Menu(unsigned) { return 1; }
// The side stays GoodGuy.
void Pick_Side_Screen() {}
// No mission chosen.
bool Extra_Missions_Dialog() { return false; }
// Nothing read.
void Read_Game_Options(const char*) {}
// No serial link.
void Serial_Sign_Off() {}
int Link_Host_Dialog() { return 0; }
int Link_Join_Dialog() { return 0; }
// No chat program.
int Internet_Menu() { return 0; }
void Check_From_QChat(const char*) {}
void Start_Game_Timer() {}
int32_t InternetHost = 0;
void Send_Statistics_Packet() {}
LobbyLink ChatLink;
