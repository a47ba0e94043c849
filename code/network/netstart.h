// The steps the network set-up dialogs share (signing off, chat, sending
// the game options, starting on either side, the player table every machine
// orders alike, the connections' timing on the way out), a player's leaving
// a running network game, and the box the lock step shows while it waits
// for silent players.
#pragma once

#include <cstdint>

class ListBox;

// A player of a running game leaves: reason 1 timed out, 0 left, other
// values silently. The house is taken over by the computer.
void Destroy_Connection(int32_t id, int reason);
void Wait_For_Players_Dialog(bool named, bool full, int index, int seconds);
// Every peer of the network manager goes, after a game over.
void Remove_All_Peers();

// "Sign Off" of PlayerName with acknowledgement to every player of
// LobbyPlayers from index first on (each send serviced), and the broadcasts;
// players_first orders the two as the join dialogs do.
void Sign_Off(int32_t first, bool players_first);
// The text in parts of up to 23 characters, broken at the last blank among
// the part's last ten, to every player of LobbyPlayers from first on;
// echoed on the message list for echo_ticks when they are above 0.
void Send_Chat_Message(const char* text, const char* sender, int32_t first, int32_t echo_ticks);
// The game options to every player of LobbyPlayers.
void Send_Game_Options(bool internet);
// The host's start: "GO!" to every player, then the player table.
void Host_Start(bool internet);
// The joining side's start after "GO!"; false when the host's scenario is
// not listed here (the player has been told and has signed off).
bool Join_Start(bool internet, ListBox* players);
// The player ids sorted ascending, the first of equal ids first, with
// their names; a private connection to each other player.
void Build_Player_Table(bool hosting);
// The game's connections take their timing from the latency measured in
// the lobby.
void Set_Game_Timing();
// The multiplayer id of the local player.
uint8_t Local_Player_Id();
