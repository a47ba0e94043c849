// The lock step's synchronisation and pacing: the multiplayer frame of
// Process_Events, the waits for the peers with their dialog and time-outs,
// the periodic events that tune MaxAhead and the frame rate, the game-state
// CRC with its history, the frame-information check and the files written
// when the machines fall out of step.
#pragma once

#include <cstdint>

#include "code/network/event.h"

class ConnectionManager;
class CountdownTimer;

// The manager of the running multiplayer game; null without one.
extern ConnectionManager* GameConnections;

// The multiplayer step of Process_Events: frame 0's start-up wait, the
// periodic events, the CRC, sending, the wait for the peers, recording and
// execution.
void Process_Multiplayer_Events(ConnectionManager& manager);

enum : int {
    WAIT_OK = 0,
    WAIT_OTHER_SCENARIO = 2,
    WAIT_OVERFLOW = 3,
    WAIT_TIME_OUT = 7,
    WAIT_ESCAPE = 8,
};
int Wait_For_Frame(bool startup, ConnectionManager& manager, int32_t resend, int32_t silence, int32_t timeout,
                   uint8_t* buffer, int max_length);
// True when the current frame may execute.
bool Peers_Ready(ConnectionManager& manager);
// True when the player pressed Escape.
bool Update_Wait_Dialog(CountdownTimer& timeout, int peers, bool in_game, bool force);
// False when the game cannot go on.
bool Handle_Time_Out(ConnectionManager& manager);
// The message of a failed wait, then Stop_Game.
void Wait_Failed(int result);

void Send_Response_Time(ConnectionManager& manager);
void Send_Timing(ConnectionManager& manager);
void Send_Process_Time(ConnectionManager& manager);
// True on frames that exchange packets under protocol 2.
bool Send_Gate(ConnectionManager& manager);

// The game-state CRC of this frame; draws the run-time generator, so it
// runs on every machine alike or on none.
extern uint32_t GameCRC;
void Compute_Game_CRC();

// The frame-information check of a FRAMEINFO event due now.
enum : int {
    FRAMEINFO_OK,
    FRAMEINFO_STOP,       // the game ends
    FRAMEINFO_DROPPED,    // the peers were dropped: this frame's execution ends
};
int Check_Frame_Info(const GameEvent& event, ConnectionManager* manager);
// Another player's EXIT: that player leaves.
void Remove_Exiting_Player(const GameEvent& event, ConnectionManager* manager);
// Forgets the peer at index: the later entries move down.
void Remove_Peer_Entry(int index);

// The statistics packet of an Internet game, once a game; two_only: only
// in a game of two players; connection_lost: the link broke.
void Send_Game_Statistics(bool two_only, bool connection_lost);

void Write_CRC_Dump();
void Write_Too_Late_Report(const GameEvent& event);

// What the game frame counts for PROCESS_TIME: the ticks spent and frames
// run since the last one.
extern int32_t ProcessTicks;
extern int32_t ProcessFrames;

// The debug screen's queue display.
void Debug_Queue_Setup(ConnectionManager& manager);
void Debug_Queue_Count(int row);
void Debug_Queue_Values(ConnectionManager& manager);
void Debug_Queue_Release();

