#include "code/network/standin_netgames.h"

// Stand-in: no serial menu yet, as if cancelled.
int Serial_Menu() { return 0; }
// Stand-in: no chat program to poke.
int Send_Lobby_Packet(const void*, int32_t, int) { return 0; }
// Stand-in: no chat program to hand back to.
void Spawn_QChat(int) {}
