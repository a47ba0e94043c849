// The event queue: the rings the local player's commands wait in to leave
// (OutList) and every player's events wait in for their frame (DoList), the
// posting of commands, and the frame's execution and cleaning of DoList.
#pragma once

#include <cstdint>

#include "code/network/event.h"

class ConnectionManager;

template <int N>
class EventQueue {
public:
    static_assert((N & (N - 1)) == 0, "the ring wraps by masking");
    static constexpr int SIZE = N;

    // False, with the overflow text on the debug screen, when full: the
    // event is lost.
    bool Add(const GameEvent& event);
    // Drops the oldest event; false when empty.
    bool Next();
    GameEvent& First() { return List[Head]; }
    // The event i places behind the oldest.
    GameEvent& At(int i) { return List[(Head + i) & (N - 1)]; }
    void Clear()
    {
        Count = Head = Tail = 0;
    }

    int32_t Count = 0;
    int32_t Head = 0;
    int32_t Tail = 0;
    GameEvent List[N];
};

constexpr int OUTLIST_SIZE = 64;
constexpr int DOLIST_SIZE = 512;
extern EventQueue<OUTLIST_SIZE> OutList;
extern EventQueue<DOLIST_SIZE> DoList;

// The packet buffer of network games' frame packets.
constexpr int FRAME_PACKET_SIZE = 832;
constexpr int FRAME_PACKET_DATA = 533;
extern uint8_t FramePacket[FRAME_PACKET_SIZE];

// Each adds its event to OutList; false when it was full.
bool Post_Mission_Event(Target object, int mission, Target target, Target destination);
bool Post_Options_Request();
bool Post_Exit_Event();
// The move marker, shown for the player's own house only.
bool Post_Move_Marker(CellIndex cell);
bool Post_Primary_Event(Target building);

// Event counts travel as 16 bits: a count is ahead of another when it is
// less than half the range past it.
inline bool Count_After(uint16_t count, uint16_t than) { return int16_t(uint16_t(count - than)) > 0; }

// The per-peer bookkeeping, by the peer's index in the manager.
constexpr int MAX_PEERS = 5;
struct LockStepState {
    int32_t TheirFrame[MAX_PEERS];
    uint16_t TheirSent[MAX_PEERS];
    uint16_t TheirRecv[MAX_PEERS];
    uint16_t MySent;
    // The game-state CRC by frame & 31.
    uint32_t CRCHistory[32];
};
extern LockStepState LockStep;

// The game start's queue state: empty rings, frame 0, protocol 0, the
// default rates, a closed timing window.
void Init_Queue();

// Once a game frame after the logic pass: the playback step while a
// recording plays, the single-player step, or a multiplayer game's lock
// step over GameConnections (nothing without a manager).
void Process_Events();

// Executes the due events. The multiplayer form runs players in id order
// and fails (false) on a too-late event; manager may be null.
void Execute_DoList_Single();
bool Execute_DoList(ConnectionManager* manager);
// Told of every event as it is marked executed; null: nobody listens.
extern void (*Event_Executed_Hook)(const GameEvent& event);

// Drops the executed and past events from DoList's head.
void Clean_DoList();

// Ends the running game after a fatal synchronisation or connection error.
void Stop_Game();
