// Operations of the serial games and the chat link that the network games
// call; their owners' bodies replace the ones in standin_netgames.cpp.
#pragma once

#include <cstdint>

// The serial game menu: 0 cancelled, or the serial game type chosen.
int Serial_Menu();
// Pokes a lobby packet to the chat program; 1 when it took it.
int Send_Lobby_Packet(const void* data, int32_t length, int type);
// Hands the screen back to the chat program, starting it when asked.
void Spawn_QChat(int start);
