#include "code/shell/standins.h"

#include "code/shell/options.h"
#include "code/shell/startup.h"
#include "platform/window.h"

// Start-up as the runner's plus the shell's slots.
bool Start_Up_Game()
{
    Start_Up_World();
    Start_Up_Shell();
    return true;
}
// Dispatches what waits, as the window procedure's pump does.
void Process_Messages()
{
    platform::WindowMessage message;
    while (platform::Peek_Message(&message, true)) {
        platform::Translate_Message(message);
        platform::Dispatch_Message(message);
    }
}
// A new campaign.
int Title_Menu(unsigned) { return 1; }
// The side stays GoodGuy.
void Pick_Side_Screen() {}
// No mission chosen.
bool Extra_Missions_Dialog() { return false; }
// Nothing loaded or saved.
int LoadSaveDialog::Process() { return 0; }
// The menu changes nothing.
void GameOptions::Process() {}
// Nothing changed.
void Special_Options_Dialog() {}
// Not confirmed.
bool Resign_Dialog() { return false; }
// No game chosen.
int Choose_Multiplayer_Game() { return 0; }
// No network.
int Init_Network() { return 0; }
// No connection.
int Remote_Connect() { return 0; }
int Server_Remote_Connect() { return 0; }
int Client_Remote_Connect() { return 0; }
// Nothing to release.
void Shutdown_Network() {}
void Free_MPlayer_Lists() {}
// Nothing read.
void Load_Multiplayer_Setup() {}
void Read_Game_Options(const char*) {}
// No query taken.
int Answer_Join_Queries(const uint8_t*, const IpxAddress&) { return 0; }
// No taunt.
void Taunt_Message() {}
// No serial link.
void Serial_Sign_Off() {}
int Link_Host_Dialog() { return 0; }
int Link_Join_Dialog() { return 0; }
int Serial_Menu() { return 0; }
// No chat program.
int Internet_Menu() { return 0; }
void Check_From_QChat(const char*) {}
void Spawn_QChat(int) {}
void Start_Game_Timer() {}
int32_t InternetHost = 0;
void Send_Statistics_Packet() {}
LobbyLink ChatLink;
