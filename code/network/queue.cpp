/*
 * Queues the local player's commands and runs them once their frame comes. The Post functions add
 * to OutList, and Process_Events passes the events on to DoList, either directly in a
 * single-player game or through Process_Multiplayer_Events. The execute functions run the entries
 * of DoList that are due and mark them, and Clean_DoList then drops finished ones from the head.
 * Init_Queue must run before a game, since it empties both queues and sets the frame counter and
 * protocol.
 */
#include "code/network/queue.h"

#include "code/network/record.h"
#include "code/network/sync.h"

#include "code/shell/globals.h"
#include "code/shell/pending.h"
#include "code/world/coord.h"
#include "code/world/house.h"
#include "code/world/scenario.h"
#include "library/mono.h"
#include "library/shell.h"

uint8_t FramePacket[FRAME_PACKET_SIZE];
LockStepState LockStep;
// Called after an event has run and been marked executed; null means nobody listens.
void (*Event_Executed_Hook)(const GameEvent& event) = nullptr;

namespace {

constexpr int TEXT_TOO_LATE = 335;
constexpr int TEXT_OK = 37;
constexpr int ANIM_MOVE_MARKER = 71;

}  // namespace

template <int N>
bool EventQueue<N>::Add(const GameEvent& event)
{
    if (Count >= N) {
        Debug_Screen_Printf("Queue Add failed Count %d size %d tail %d head %d \n", int(Count), N, int(Tail),
                            int(Head));
        return false;
    }
    List[Tail] = event;
    // Wraps by masking, which works only when N is a power of two: for N = 8, index 7 is followed
    // by 0.
    Tail = (Tail + 1) & (N - 1);
    ++Count;
    return true;
}

template <int N>
bool EventQueue<N>::Next()
{
    if (Count <= 0) return false;
    Head = (Head + 1) & (N - 1);
    --Count;
    return true;
}

// The member bodies are in this file, so these two lines provide the code for the sizes used
// elsewhere.
template class EventQueue<OUTLIST_SIZE>;
template class EventQueue<DOLIST_SIZE>;

// Like the other Post functions, answers false when OutList is full, and the command is then lost
// unless the caller tries again.
bool Post_Mission_Event(Target object, int mission, Target target, Target destination)
{
    return OutList.Add(GameEvent::Mega_Mission(object, int8_t(mission), target, destination));
}

bool Post_Options_Request() { return OutList.Add(GameEvent::Plain(EVENT_OPTIONS)); }

bool Post_Exit_Event() { return OutList.Add(GameEvent::Plain(EVENT_EXIT)); }

bool Post_Move_Marker(CellIndex cell)
{
    // Without a player house the marker's owner is -1.
    const int owner = PlayerHouse ? int(PlayerHouse->Class->House) : -1;
    return OutList.Add(GameEvent::Animation(ANIM_MOVE_MARKER, int8_t(owner), Cell_Coord(cell)));
}

bool Post_Primary_Event(Target building) { return OutList.Add(GameEvent::With_Short(EVENT_PRIMARY, building)); }

void Init_Queue()
{
    OutList.Clear();
    DoList.Clear();
    Frame = 0;
    CommProtocol = 0;
    SendRate = 3;
    DesiredFrameRate = 30;
    Timing = TimingWindow();
    // Comes after the defaults because it replaces two of them.
    if (GameType == 4) {
        CommProtocol = 2;
        SendRate = 5;
    }
}

void Process_Events()
{
    // Playback takes the place of the whole step, so nothing is moved from OutList here.
    if (PlaybackGame) {
        Playback_Step();
        return;
    }
    if (GameType > 4) return;
    if (GameType != 0) {
        if (GameConnections) Process_Multiplayer_Events(*GameConnections);
        return;
    }
    while (OutList.Count > 0) {
        GameEvent event = OutList.First();
        event.Set_Executed(false);
        DoList.Add(event);
        OutList.Next();
    }
    // Runs while this frame's events are still unexecuted in DoList, before Clean_DoList can
    // discard them.
    if (RecordingActive) Write_Frame_Events();
    Execute_DoList_Single();
    Clean_DoList();
}

// Runs overdue events too, unlike Execute_DoList, since there is no other machine to fall out of
// step with.
void Execute_DoList_Single()
{
    const uint32_t now = uint32_t(Frame) & GameEvent::FRAME_MASK;
    for (int i = 0; i < DoList.Count; ++i) {
        GameEvent& event = DoList.At(i);
        if (event.Frame() > now || event.Executed()) continue;
        event.Execute();
        event.Set_Executed(true);
        if (Event_Executed_Hook) Event_Executed_Hook(event);
    }
}

// Goes through the players in MPlayerHouses order and runs each one's events in turn, so the
// result doesn't depend on whose packets arrived first. That order must be the same on all
// machines.
bool Execute_DoList(ConnectionManager* manager)
{
    const uint32_t now = uint32_t(Frame) & GameEvent::FRAME_MASK;
    if (CommProtocol == 2 && Timing.Open) {
        for (int i = 0; i < DoList.Count; ++i) {
            GameEvent& event = DoList.At(i);
            // Moves events strictly inside the window to its end: with Start 100 and End 110,
            // frame 105 becomes 110 while 100 and 110 stay. Frame information keeps its own frame.
            if (event.Type() != EVENT_FRAMEINFO && event.Frame() > Timing.Start && event.Frame() < Timing.End) {
                event.Set_Frame(Timing.End);
            }
        }
    }
    const int local = Local_House_Index();
    for (int player = 0; player < MPlayerCount && player < MPLAYER_MAX; ++player) {
        House* house = House::Find_By_Type(MPlayerHouses[player]);
        if (!house || !house->Is_Human()) continue;
        const uint8_t id = Player_Id_Of(player);
        for (int i = 0; i < DoList.Count; ++i) {
            GameEvent& event = DoList.At(i);
            if (event.Id() != id || event.Frame() > now || event.Executed()) continue;
            // A command from a past frame can't be run now without this machine differing from the
            // others, so the game step fails.
            if (event.Frame() < now && event.Type() != EVENT_FRAMEINFO) {
                Write_Too_Late_Report(event);
                Front_End_Box(TEXT_TOO_LATE, TEXT_OK, 0);
                return false;
            }
            if (event.Type() == EVENT_OPTIONS || event.Type() == EVENT_EXIT) {
                if (event.Type() == EVENT_EXIT) {
                    Debug_Print("HXF95 -  Received EXIT packet\n");
                    house->StatsFlags |= 2;
                    Send_Game_Statistics(true, false);
                }
                if (event.House_Index() == local) {
                    event.Execute();
                } else if (event.Type() == EVENT_EXIT) {
                    // Another player's options request opens nothing here;
                    // their EXIT takes them out of the game.
                    Remove_Exiting_Player(event, manager);
                }
            } else if (event.Type() == EVENT_FRAMEINFO) {
                const int check = Check_Frame_Info(event, manager);
                if (check == FRAMEINFO_STOP) return false;
                if (check == FRAMEINFO_DROPPED) {
                    // The early return skips the marking at the foot of the loop, so it is done
                    // here; the hook isn't called.
                    event.Set_Executed(true);
                    return true;
                }
            } else {
                event.Execute();
            }
            event.Set_Executed(true);
            if (Event_Executed_Hook) Event_Executed_Hook(event);
        }
    }
    return true;
}

void Clean_DoList()
{
    const uint32_t now = uint32_t(Frame) & GameEvent::FRAME_MASK;
    while (DoList.Count > 0) {
        const GameEvent& head = DoList.First();
        // Stops at the first event still to run, even if executed ones lie behind it. At frame 100
        // an unexecuted event for 99 is dropped, one for 100 or 103 stays.
        if (!head.Executed() && head.Frame() >= now) break;
        DoList.Next();
    }
}

void Stop_Game()
{
    Debug_Print("HXF95 - In Stop_Game.\n");
    // Cleared first, so GameActive already reads 0 when the statistics are sent.
    GameActive = 0;
    Debug_Queue_Release();
    Send_Game_Statistics(false, true);
}
