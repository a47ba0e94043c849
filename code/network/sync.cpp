/*
 * Keeps the machines of a multiplayer match in lock step. Process_Multiplayer_Events handles one
 * frame: it takes a checksum of the world, sends the local events, waits until the peers have
 * caught up, then executes the list of events. Frame 0 instead resets the shared LockStep record
 * and waits for a first answer from the peers. Wait_For_Frame does the waiting and may drop a peer
 * that is too slow, while Check_Frame_Info compares a peer's checksum with the stored history.
 * Events sent every 128 frames adjust the look-ahead to the measured latency.
 */
#include "code/network/sync.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "code/interface/mouse.h"
#include "code/network/chatlink.h"
#include "code/network/connmgr.h"
#include "code/network/netstart.h"
#include "code/network/packet.h"
#include "code/network/queue.h"
#include "code/network/record.h"
#include "code/shell/gameframe.h"
#include "code/network/serialgame.h"
#include "code/network/stats.h"
#include "code/shell/globals.h"
#include "code/shell/pending.h"
#include "code/world/building.h"
#include "code/world/house.h"
#include "code/world/infantry.h"
#include "code/world/scenario.h"
#include "code/world/unit.h"
#include "library/gamefile.h"
#include "library/keyboard.h"
#include "library/mono.h"
#include "library/random.h"
#include "library/shell.h"
#include "library/timer.h"
#include "library/video/ddraw.h"

ConnectionManager* GameConnections = nullptr;
uint32_t GameCRC = 0;
// Totals since the last PROCESS_TIME event; Send_Process_Time averages them and sets both back to
// 0.
int32_t ProcessTicks = 0;
int32_t ProcessFrames = 0;

namespace {

constexpr int TEXT_TIME_OUT = 333;
constexpr int TEXT_OUT_OF_SYNC = 334;
constexpr int TEXT_OTHER_SCENARIO = 683;
constexpr int TEXT_OVERFLOW = 687;
constexpr int TEXT_OK = 37;
constexpr int TEXT_GO_ON = 686;
constexpr int TEXT_STOP = 183;
constexpr uint16_t KEY_ESCAPE = 0x101B;
constexpr int SERIAL_PACKET_DATA = 195;

bool Serial_Game() { return GameType == 1 || GameType == 2; }
// Game type 4 gets six times the patience: the in-game time-out of 3000 ticks, 50 seconds, becomes
// 18000, five minutes.
int Wait_Factor() { return GameType == 4 ? 6 : 1; }

// The peers the bookkeeping can hold.
int Peers(ConnectionManager& manager)
{
    const int count = manager.Peer_Count();
    return count < 0 ? 0 : (count > MAX_PEERS ? MAX_PEERS : count);
}

int Slowest_Peer(ConnectionManager& manager)
{
    // The lowest index wins a tie. With no peers the result is still 0, so a caller must allow for
    // an index without a connection.
    int slowest = 0;
    for (int i = 1; i < Peers(manager); ++i) {
        if (LockStep.TheirFrame[i] < LockStep.TheirFrame[slowest]) slowest = i;
    }
    return slowest;
}

uint8_t Clamp_Ahead(int32_t value) { return uint8_t(value < 1 ? 1 : (value > 255 ? 255 : value)); }

void Set_Retry_Timing(ConnectionManager& manager)
{
    const uint32_t latency = manager.Latency();
    manager.Set_Retry_Timing(latency + 10, uint32_t(-1), int32_t(4 * latency + 15));
}

// The statistics go to the chat program once, when an Internet game loses a
// player (only a game of two counts a departure) or is stopped.
void Send_Statistics_Once(bool two_only, bool connection_lost)
{
    if (GameType != 4 || (two_only && MPlayerCount != 2) || StatisticsSent) return;
    // Completion reads this flag, so it has to be set before the packet is built; the report then
    // carries outcome 0.
    if (connection_lost) ConnectionLost = true;
    Stop_Game_Timer();
    Debug_Print("HXF95 - About to send statistics packet.\n");
    Send_Statistics_Packet();
    Debug_Print("HXF95 - Returned from sending stats packet.\n");
}


// The queue's debug display.
bool QueueDebug = false;
bool LabelsDrawn = false;
int32_t DebugCounts[20];

void Debug_Text(const char* text, int x, int y) { Debug_Screen_Text_At(text, x, y, 0); }

// A text file of the game directory, written whole; false when it cannot
// be created.
class TextFile {
public:
    explicit TextFile(const char* name) : File(name) { Open = File.Open(2) != 0; }
    ~TextFile()
    {
        if (Open) File.Close();
    }
    void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        if (!Open) return;
        char line[256];
        va_list args;
        va_start(args, format);
        const int length = std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        if (length > 0) File.Write(line, length < int(sizeof line) ? length : int(sizeof line) - 1);
    }
    bool Open;

private:
    GameFile File;
};

const char* const ColourNames[] = {"Yellow", "Red", "BlueGreen", "Orange", "Green", "Blue"};

}  // namespace

void Debug_Queue_Setup(ConnectionManager& manager)
{
    if (Frame == 0 && DebugDisplayOn) QueueDebug = true;
    if (!QueueDebug) return;
    DebugDisplayOn = 1;
    if (manager.Peer_Count() < 1 || LabelsDrawn) return;
    LabelsDrawn = true;
    // A label's position here is its screen row. Debug_Queue_Count and Debug_Queue_Values use the
    // same row numbers, 9 being Frame and 10 MPlayerMaxAhead, so inserting a label means changing
    // those calls too.
    static const char* const labels[] = {
        "Queue AI:",         "Build Packet Loop:", "Frame Sync:",       "Frame Sync Resend:", "Frame Sync Timeout:",
        "Frame Sync New Message:", "DoList Execution:", "DoList Cleaning:", "", "Frame:", "MPlayerMaxAhead:",
        "their_recv:",       "their_sent:",        "my_sent:",          "DesiredFrameRate:",
    };
    Debug_Screen_Clear();
    for (int row = 0; row < int(sizeof labels / sizeof labels[0]); ++row) {
        // Right-aligned to end just before column 35, where the values start: "Frame:" has six
        // characters and begins at 29.
        Debug_Text(labels[row], 35 - int(std::strlen(labels[row])), row);
    }
}

void Debug_Queue_Count(int row)
{
    if (row < 0 || row >= 20) return;
    ++DebugCounts[row];
    if (!DebugDisplayOn) return;
    char text[16];
    std::snprintf(text, sizeof text, "%d", int(DebugCounts[row]));
    Debug_Text(text, 35, row);
}

void Debug_Queue_Values(ConnectionManager& manager)
{
    if (!DebugDisplayOn) return;
    char text[16];
    std::snprintf(text, sizeof text, "%d", int(Frame));
    Debug_Text(text, 35, 9);
    std::snprintf(text, sizeof text, "%d", int(MaxAhead));
    Debug_Text(text, 35, 10);
    for (int i = 0; i < Peers(manager); ++i) {
        std::snprintf(text, sizeof text, "%4d", int(LockStep.TheirRecv[i]));
        Debug_Text(text, 35 + 5 * i, 11);
        std::snprintf(text, sizeof text, "%4d", int(LockStep.TheirSent[i]));
        Debug_Text(text, 35 + 5 * i, 12);
    }
    std::snprintf(text, sizeof text, "%4d", int(LockStep.MySent));
    Debug_Text(text, 35, 13);
    std::snprintf(text, sizeof text, "%2d", int(DesiredFrameRate));
    Debug_Text(text, 35, 14);
}

void Debug_Queue_Release()
{
    if (QueueDebug) DebugDisplayOn = 0;
}

// Infantry, units, buildings and one random draw make up the checksum, so a difference elsewhere
// shows only after it has reached one of these.
void Compute_Game_CRC()
{
    uint32_t crc = 0;
    for (int32_t i = 0; i < Infantry.Count(); ++i) {
        const InfantryObject* soldier = Infantry[i];
        Fold_CRC(crc, soldier->Coord + soldier->BodyFacing.Current);
    }
    for (int32_t i = 0; i < Units.Count(); ++i) {
        const Unit* unit = Units[i];
        Fold_CRC(crc, unit->Coord + unit->BodyFacing.Current + unit->TurretFacing.Current);
    }
    for (int32_t i = 0; i < Buildings.Count(); ++i) {
        const Building* building = Buildings[i];
        Fold_CRC(crc, building->Coord + building->BodyFacing.Current);
    }
    // The draw moves the generator on, so the machines must compute the checksum equally often or
    // their random numbers part.
    Fold_CRC(crc, uint32_t(Runtime_Random()));
    GameCRC = crc;
}

// True when this machine may run its frame: the events the peers say they sent have arrived, and
// Frame is less than MaxAhead beyond the slowest peer. With MaxAhead 9 and the slowest peer at
// 100, frame 108 may run and 109 must wait.
bool Peers_Ready(ConnectionManager& manager)
{
    if (MPlayerCount == 1) return true;
    int32_t lowest = Frame + 1000;
    for (int i = 0; i < Peers(manager); ++i) {
        if (LockStep.TheirFrame[i] < lowest) lowest = LockStep.TheirFrame[i];
        if (Count_After(LockStep.TheirSent[i], LockStep.TheirRecv[i])) return false;
    }
    return Frame < lowest + MaxAhead;
}

// Redraws when the seconds left change, when forced, or when surfaces were restored. The last
// value shown outlives a wait, so the caller forces the first drawing. Returns true for Escape;
// another key is taken and ignored.
bool Update_Wait_Dialog(CountdownTimer& timeout, int peers, bool in_game, bool force)
{
    static int shown = -1;
    const int seconds = timeout.Time_Left() / 60;
    if (SurfaceList.Take_Restored()) force = true;
    if (force || seconds != shown) {
        int slowest = 0;
        if (in_game) {
            for (int i = 1; i < peers && i < MAX_PEERS; ++i) {
                if (LockStep.TheirFrame[i] < LockStep.TheirFrame[slowest]) slowest = i;
            }
        }
        Wait_For_Players_Dialog(in_game, force, slowest, seconds);
    }
    shown = seconds;
    if (!Keyboard::Check_Unshifted()) return false;
    return Keyboard::Get() == KEY_ESCAPE;
}

// Closes the gap so that the indices keep matching the manager's peers once the connection is
// destroyed. The last entry gets the values of a peer not heard from yet.
void Remove_Peer_Entry(int index)
{
    if (index < 0 || index >= MAX_PEERS) return;
    for (int i = index; i + 1 < MAX_PEERS; ++i) {
        LockStep.TheirFrame[i] = LockStep.TheirFrame[i + 1];
        LockStep.TheirSent[i] = LockStep.TheirSent[i + 1];
        LockStep.TheirRecv[i] = LockStep.TheirRecv[i + 1];
    }
    LockStep.TheirFrame[MAX_PEERS - 1] = -1;
    LockStep.TheirSent[MAX_PEERS - 1] = LockStep.TheirRecv[MAX_PEERS - 1] = 0;
}

// Returns true when the wait may go on. A serial link depends on the reconnection; a network game
// drops its slowest peer, one for each time-out, so two silent peers cost two full waits.
bool Handle_Time_Out(ConnectionManager& manager)
{
    if (Serial_Game()) {
        if (manager.Peer_Count() < 1) return true;
        return Reconnect_Serial_Link(1) != 0;
    }
    if (GameType != 3 && GameType != 4) return true;
    const int slowest = Slowest_Peer(manager);
    const int32_t id = manager.Peer_Id(slowest);
    // Comes before the connection is destroyed, while MPlayerCount still includes the lost peer,
    // because the report is limited to matches of two.
    Send_Statistics_Once(true, true);
    if (id != -1) {
        Remove_Peer_Entry(slowest);
        Debug_Print("HXF95 = Destroying connection due to time out\n");
        Destroy_Connection(id, 1);
    }
    return true;
}

// Loops until the frame can go on: at startup that takes as many first answers as there are peers,
// later it takes Peers_Ready. Ordinary packets do not restart the timers, so silence and timeout
// measure the length of the whole wait, not the quiet since the last packet. On a time-out in the
// match the timers start over for the peers that remain.
int Wait_For_Frame(bool startup, ConnectionManager& manager, int32_t resend, int32_t silence, int32_t timeout,
                   uint8_t* buffer, int max_length)
{
    CountdownTimer resend_timer(0, resend, true);
    CountdownTimer silence_timer(0, silence, true);
    CountdownTimer timeout_timer(0, timeout, true);
    int answered = 0;
    bool dialog = false;
    for (;;) {
        Debug_Queue_Count(2);
        if (resend_timer.Time_Left() == 0) {
            resend_timer.Set(resend);
            Debug_Queue_Count(3);
            Send_Frame_Sync(manager, LockStep.MySent);
        }
        manager.Service();
        if (silence_timer.Time_Left() == 0 && !OptionsRequested) {
            if (Update_Wait_Dialog(timeout_timer, Peers(manager), !startup, !dialog)) return WAIT_ESCAPE;
            dialog = true;
        }
        if (timeout_timer.Time_Left() == 0) {
            if (startup) return WAIT_TIME_OUT;
            Debug_Queue_Count(4);
            if (!Handle_Time_Out(manager)) return WAIT_TIME_OUT;
            MapScreen.Mark_Dirty(true);
            MapScreen.Paint();
            resend_timer.Set(resend);
            silence_timer.Set(silence);
            timeout_timer.Set(timeout);
        }
        // At most five packets are taken in a pass, so a busy link cannot keep the loop from its
        // timers, the dialog and the ready test.
        for (int taken = 0; taken < 5; ++taken) {
            int32_t length = max_length;
            int32_t id = -1;
            if (!manager.Direct_Receive(buffer, &length, &id)) break;
            if (length < 0 || length > max_length) continue;
            Debug_Queue_Count(5);
            if (Serial_Game()) {
                const int code = Check_Serial_Packet(buffer, length, startup);
                if (code == SERIAL_IGNORE) {
                    manager.Service();
                    resend_timer.Set(resend);
                    silence_timer.Set(silence);
                    timeout_timer.Set(timeout);
                    continue;
                }
                if (code == SERIAL_PLAYER_LEFT) {
                    // At startup a player who left counts as having answered; otherwise the wait
                    // would run on to its time-out.
                    if (startup) ++answered;
                    break;
                }
                if (code == SERIAL_OWN_PACKET) return WAIT_TIME_OUT;
            }
            const int result = Receive_Frame_Packet(manager, buffer, id, length);
            if (result == RECEIVE_FIRST) ++answered;
            if (result == RECEIVE_OTHER_SCENARIO) return WAIT_OTHER_SCENARIO;
            if (result == RECEIVE_OVERFLOW) return WAIT_OVERFLOW;
            manager.Service();
        }
        Debug_Queue_Values(manager);
        if (startup ? answered >= manager.Peer_Count() : Peers_Ready(manager)) break;
        Call_Back();
        // With the dialog up, keys belong to Update_Wait_Dialog, so the game's own input is not
        // read.
        if (!startup && !OptionsRequested && !dialog) Frame_Input();
    }
    if (dialog) {
        MapScreen.Mark_Dirty(true);
        MapScreen.Paint();
    }
    return WAIT_OK;
}

// WAIT_ESCAPE has no text: the player chose to leave, so the game stops without a box.
void Wait_Failed(int result)
{
    int text = 0;
    if (result == WAIT_TIME_OUT) text = TEXT_TIME_OUT;
    if (result == WAIT_OTHER_SCENARIO) text = TEXT_OTHER_SCENARIO;
    if (result == WAIT_OVERFLOW) text = TEXT_OVERFLOW;
    if (text) Front_End_Box(text, TEXT_OK, 0);
    Stop_Game();
}

// The retry timing is set on each machine, but the first player alone proposes a look-ahead, and
// does so as an event so that one value reaches the others. A latency of 80 gives 10; one of 8
// gives 1, raised to 2, or to 5 on a serial link.
void Send_Response_Time(ConnectionManager& manager)
{
    if (LockStep.MySent <= 5) return;
    Set_Retry_Timing(manager);
    if (PlayerId != PlayerIds[0]) return;
    const int least = Serial_Game() ? 5 : 2;
    int32_t ahead = int32_t(manager.Latency() / 8);
    if (ahead < least) ahead = least;
    GameEvent event = GameEvent::Plain(EVENT_RESPONSE_TIME);
    event.Put8(12, Clamp_Ahead(ahead));
    OutList.Add(event);
}

// Derives the frame rate from the slowest machine and the look-ahead from the latency; a timing of
// -1, not yet reported, stops it. With 4 ticks a frame the rate is 60 / 4 = 15. A latency of 60
// then gives 60 * 15 / 120 = 7 frames, rounded up to 9 for a SendRate of 3, which is also the
// least allowed, 3 * 3.
void Send_Timing(ConnectionManager& manager)
{
    if (LockStep.MySent < 5) return;
    int32_t slowest = 0;
    for (int i = 0; i < MPlayerCount && i < MPLAYER_MAX; ++i) {
        if (PlayerTiming[i] == -1) return;
        if (PlayerTiming[i] > slowest) slowest = PlayerTiming[i];
    }
    DesiredFrameRate = slowest > 0 ? 60 / slowest : 60;
    const int32_t rate = SendRate > 0 ? SendRate : 1;
    int64_t ahead = int64_t(manager.Latency()) * DesiredFrameRate / 120;
    ahead = (ahead + rate - 1) / rate * rate;
    if (ahead < 3 * rate) ahead = 3 * rate;
    OutList.Add(GameEvent::With_Shorts(EVENT_TIMING, uint16_t(DesiredFrameRate),
                                       Clamp_Ahead(ahead > 255 ? 255 : int32_t(ahead))));
    Set_Retry_Timing(manager);
}

void Send_Process_Time(ConnectionManager& manager)
{
    Set_Retry_Timing(manager);
    // Average ticks a frame: 640 ticks over 128 frames give 5. With no frames counted the division
    // is skipped.
    const int32_t ticks = ProcessFrames > 0 ? ProcessTicks / ProcessFrames : 0;
    if (QueueDebug) {
        Debug_Screen_Cursor(0, 23);
        Debug_Screen_Printf("Processing Ticks:%03d Frames:%03d\n", int(ProcessTicks), int(ProcessFrames));
    }
    OutList.Add(GameEvent::With_Short(EVENT_PROCESS_TIME, uint16_t(ticks)));
    char line[64];
    std::snprintf(line, sizeof line, "HXF95 - Sending PROCESS_TIME packet of %04x ticks\n", unsigned(ticks & 0xFFFF));
    Debug_Print(line);
    ProcessTicks = ProcessFrames = 0;
}

// Lets traffic through on multiples of SendRate: with 3, frames 3, 6 and 9 pass. On the others the
// caller returns without waiting or executing events, so the link is serviced and the debug
// display released here.
bool Send_Gate(ConnectionManager& manager)
{
    if (SendRate <= 0 || Frame % SendRate == 0) return true;
    manager.Service();
    Debug_Queue_Release();
    return false;
}

void Write_CRC_Dump()
{
    Debug_Screen_Clear();
    Debug_Screen_Cursor(0, 0);
    char name[16];
    // The low five bits of the frame name the file: frame 100 writes CRC04.TXT, and a dump 32
    // frames later would use that name again.
    std::snprintf(name, sizeof name, "CRC%02d.TXT", int(Frame & 31));
    TextFile file(name);
    for (int i = 0; i < 32; ++i) file.Printf("CRC[%d]=%x\n", i, unsigned(LockStep.CRCHistory[i]));
    House* houses[MPLAYER_MAX] = {};
    for (int i = 0; i < MPLAYER_MAX; ++i) {
        houses[i] = House::Find_By_Type(HouseTypeId(HOUSE_MULTI1 + i));
        if (!houses[i]) continue;
        const unsigned colour = houses[i]->RemapColour;
        file.Printf("Multi%d: IsHuman:%d  Color:%s\n", i + 1, houses[i]->Is_Human() ? 1 : 0,
                    colour < 6 ? ColourNames[colour] : "");
    }
    for (int i = 0; i < MPLAYER_MAX; ++i) {
        if (!houses[i]) continue;
        file.Printf("-------------------- MULTI%d INFANTRY -------------------\n", i + 1);
        // These sums start from 0 for each house and help to compare two machines' screens; they
        // are not parts that add up to GameCRC.
        uint32_t crc = 0;
        for (int32_t n = 0; n < Infantry.Count(); ++n) {
            const InfantryObject* soldier = Infantry[n];
            if (soldier->House != houses[i]) continue;
            file.Printf("COORD:%x   Facing:%d   Mission:%d   Type:%d\n", unsigned(soldier->Coord),
                        int(soldier->BodyFacing.Current), int(soldier->Current_Mission()),
                        soldier->Class ? int(soldier->Class->TypeId) : -1);
            Fold_CRC(crc, soldier->Coord + soldier->BodyFacing.Current);
        }
        Debug_Screen_Printf("Multi%d Infantry:%d\n", i + 1, int(crc));
    }
    for (int i = 0; i < MPLAYER_MAX; ++i) {
        if (!houses[i]) continue;
        file.Printf("-------------------- MULTI%d UNITS -------------------\n", i + 1);
        uint32_t crc = 0;
        for (int32_t n = 0; n < Units.Count(); ++n) {
            const Unit* unit = Units[n];
            if (unit->House != houses[i]) continue;
            file.Printf("COORD:%x   Facing:%d   Facing2:%d   Mission:%d   Type:%d\n", unsigned(unit->Coord),
                        int(unit->BodyFacing.Current), int(unit->TurretFacing.Current), int(unit->Current_Mission()),
                        unit->Class ? int(unit->Class->TypeId) : -1);
            Fold_CRC(crc, unit->Coord + unit->BodyFacing.Current);
        }
        Debug_Screen_Printf("Multi%d Units:%d\n", i + 1, int(crc));
    }
    for (int i = 0; i < MPLAYER_MAX; ++i) {
        if (!houses[i]) continue;
        file.Printf("-------------------- MULTI%d BUILDINGS -------------------\n", i + 1);
        uint32_t crc = 0;
        for (int32_t n = 0; n < Buildings.Count(); ++n) {
            const Building* building = Buildings[n];
            if (building->House != houses[i]) continue;
            file.Printf("COORD:%x   Facing:%d   Mission:%d   Type:%d\n", unsigned(building->Coord),
                        int(building->BodyFacing.Current), int(building->Current_Mission()), building->Type_Id());
            Fold_CRC(crc, building->Coord + building->BodyFacing.Current);
        }
        Debug_Screen_Printf("Multi%d Buildings:%d\n", i + 1, int(crc));
    }
    // Both machines dump on the same frame, so the draw keeps them alike.
    const int value = Runtime_Random();
    Debug_Screen_Printf("Random Number:%d\n", value);
    file.Printf("\nRandom Number:%d\n", value);
    Debug_Screen_Printf("My Frame:%d\n", int(Frame));
    file.Printf("My Frame:%d\n", int(Frame));
}

void Write_Too_Late_Report(const GameEvent& event)
{
    TextFile file("toolate.txt");
    if (!file.Open) return;
    file.Printf("--------- Event data: -------------------\n");
    const int type = event.Type();
    if (type >= 0 && type < EVENT_TYPE_COUNT) {
        file.Printf("Type:       %s\n", EventNames[type]);
    } else {
        file.Printf("Type:       %d\n", type);
    }
    file.Printf("Frame:      %d\n", int(event.Frame()));
    file.Printf("ID:         %d\n", event.House_Index());
    file.Printf("MPlayerID:  %04x\n", unsigned(event.Id()));
    for (int i = 0; i < MPlayerCount && i < MPLAYER_MAX; ++i) {
        if (PlayerIds[i] == event.Id()) file.Printf("Player's Name: %.11s", MPlayerNames[i]);
    }
    file.Printf("----------- My data: ------------------\n");
    file.Printf("Frame:%d\n", int(Frame));
    file.Printf("MaxAhead:%d\n", int(MaxAhead));
}

// Compares a peer's checksum with the one stored here for the same frame. The event was built
// ahead frames before it is due: at frame 105 with ahead 9 that is frame 96, entry 96 & 31 = 0.
// Events for another frame, or with a look-ahead of 32 or more, pass unchecked, because the
// history holds 32 frames.
int Check_Frame_Info(const GameEvent& event, ConnectionManager* manager)
{
    const uint32_t now = uint32_t(Frame) & GameEvent::FRAME_MASK;
    uint32_t ahead = event.Get8(12);
    if (event.Frame() != now || ahead >= 32) return FRAMEINFO_OK;
    // Under protocol 2 the peer built the packet on a multiple of SendRate
    // and took its frame up to the next one: the look-ahead went up with it.
    if (CommProtocol == 2 && SendRate > 1) ahead = (ahead + uint32_t(SendRate) - 1) / uint32_t(SendRate) * uint32_t(SendRate);
    if (ahead >= 32) return FRAMEINFO_OK;
    if (event.Get32(6) == LockStep.CRCHistory[(now - ahead) & 31]) return FRAMEINFO_OK;
    Write_CRC_Dump();
    if (Front_End_Box(TEXT_OUT_OF_SYNC, TEXT_GO_ON, TEXT_STOP) == 1) return FRAMEINFO_STOP;
    if (Serial_Game()) {
        Remove_Serial_Player(event.Id(), -1);
        Shutdown_Modem();
        GameType = 0;
    } else if (manager) {
        // Drops the connections one after another, not just the sender's.
        Debug_Print("HXF95 = Destroying connections due to bad frame info packet\n");
        // A departure that takes no peer away must not hold the game here.
        for (int left = manager->Peer_Count(); left > 0 && manager->Peer_Count() > 0; --left) {
            Destroy_Connection(manager->Peer_Id(0), -1);
        }
    }
    MapScreen.Mark_Dirty(true);
    return FRAMEINFO_DROPPED;
}

void Remove_Exiting_Player(const GameEvent& event, ConnectionManager* manager)
{
    if (Serial_Game()) {
        Remove_Serial_Player(event.Id(), 0);
        return;
    }
    if (!manager) return;
    // Looked up while the connection still exists. A negative index means that the peer has
    // already gone and nothing is left to do.
    const int32_t index = manager->Peer_Index(event.Id());
    if (index < 0) return;
    Remove_Peer_Entry(index);
    Debug_Print("HXF95 = Destroying connection due to exit event\n");
    Destroy_Connection(event.Id(), 0);
}

void Process_Multiplayer_Events(ConnectionManager& manager)
{
    const bool serial = Serial_Game();
    const int max_length = serial ? SERIAL_PACKET_DATA : FRAME_PACKET_DATA;
    Debug_Queue_Setup(manager);
    Debug_Queue_Count(0);

    if (Frame == 0) {
        for (int i = 0; i < MAX_PEERS; ++i) {
            LockStep.TheirFrame[i] = -1;
            LockStep.TheirSent[i] = LockStep.TheirRecv[i] = 0;
        }
        for (int32_t& timing : PlayerTiming) timing = -1;
        LockStep.MySent = 0;
        for (uint32_t& crc : LockStep.CRCHistory) crc = 0;
        StatisticsSent = false;
        Send_Frame_Sync(manager, LockStep.MySent);
        const int result = Wait_For_Frame(true, manager, 120, 180 * Wait_Factor(), 3600, FramePacket, max_length);
        if (result != WAIT_OK) {
            Wait_Failed(result);
            return;
        }
        // The -1 marks have served their purpose; Peers_Ready now measures from frame 0.
        for (int32_t& frame : LockStep.TheirFrame) frame = 0;
        manager.Reset_Latency();
    } else if ((Frame & 127) == 0) {
        if (CommProtocol == 2) {
            // Under protocol 2 each player reports its own speed, but the first player alone sets
            // the common timing.
            Send_Process_Time(manager);
            if (PlayerId == PlayerIds[0]) Send_Timing(manager);
        } else {
            Send_Response_Time(manager);
        }
    }

    // Done before the gate, so that frames without traffic also get their history entry and the
    // random draw happens on them too.
    Compute_Game_CRC();
    LockStep.CRCHistory[Frame & 31] = GameCRC;
    if (CommProtocol == 2 && !Send_Gate(manager)) return;

    // MySent is the running count that peers hold against what they have received. It is cut to 16
    // bits, so it wraps past 65535.
    LockStep.MySent = uint16_t(LockStep.MySent + Send_Frame_Packets(manager, FramePacket, max_length, MaxAhead,
                                                                     LockStep.MySent));
    if (Frame == 0) {
        // Frame 0 sends its packets but neither waits again nor executes events; the handshake
        // above has already done the waiting.
        Debug_Queue_Release();
        return;
    }

    int32_t silence = int32_t(3 * manager.Latency());
    // At least three seconds, times the factor: a latency of 50 gives 150 ticks, which is raised
    // to 180.
    if (silence < 180 * Wait_Factor()) silence = 180 * Wait_Factor();
    const int result =
        Wait_For_Frame(false, manager, MaxAhead * 8, silence, 3000 * Wait_Factor(), FramePacket, max_length);
    if (result != WAIT_OK) {
        Wait_Failed(result);
        return;
    }
    // Recorded while the frame's events are still in the list, before they are executed and
    // cleaned out.
    if (RecordingActive) Write_Frame_Events();
    if (!Execute_DoList(&manager)) {
        Stop_Game();
        return;
    }
    Clean_DoList();
    Debug_Queue_Release();
}

void Send_Game_Statistics(bool two_only, bool connection_lost) { Send_Statistics_Once(two_only, connection_lost); }
