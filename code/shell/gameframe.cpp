/*
 * Runs the game one frame at a time. Run_Game_Frame starts the frame's clock, takes input, moves
 * the world, carries out the events and then acts on a won, lost or restarted scenario.
 * Wait_For_Next_Frame fills the time left with more input, painting and palette animation, while
 * the world stands still. Game_Call_Back keeps music, speech and the network going, and passes
 * lobby packets that arrive during a game to their handlers.
 */
#include "code/shell/gameframe.h"

#include <cstring>

#include "code/interface/mouse.h"
#include "code/interface/msglist.h"
#include "code/network/ipxaddr.h"
#include "code/network/ipxmgr.h"
#include "code/network/queue.h"
#include "code/network/record.h"
#include "code/network/serialmgr.h"
#include "code/network/netstart.h"
#include "code/network/sync.h"
#include "code/interface/printer.h"
#include "code/shell/cmdline.h"
#include "code/shell/effects.h"
#include "code/shell/globals.h"
#include "code/shell/keys.h"
#include "code/shell/options.h"
#include "code/shell/pending.h"
#include "code/network/chatlink.h"
#include "code/network/internet.h"
#include "code/network/lanjoin.h"
#include "code/network/lobby.h"
#include "code/network/mpmenu.h"
#include "code/network/mpsettings.h"
#include "code/network/serialgame.h"
#include "code/network/serialsetup.h"
#include "code/network/spawn.h"
#include "code/network/stats.h"
#include "code/interface/specialoptions.h"
#include "code/shell/expansion.h"
#include "code/shell/loadsave.h"
#include "code/shell/mainwindow.h"
#include "code/shell/pickside.h"
#include "code/shell/startup.h"
#include "code/shell/titlemenu.h"
#include "code/shell/theme.h"
#include "code/world/house.h"
#include "code/world/housetype.h"
#include "code/world/layer.h"
#include "code/world/logic.h"
#include "code/world/scenario.h"
#include "library/globals.h"
#include "library/random.h"
#include "library/shell.h"
#include "library/sound/sound.h"
#include "library/video/ddraw.h"
#include "library/video/drawbuff.h"
#include "library/video/mouse.h"
#include "library/video/palette.h"
#include "library/video/shapecache.h"
#include "platform/timer.h"

// Counts down to the end of the frame, while FrameWorkTimer counts up the time the frame's work
// takes.
CountdownTimer FrameTimer;
TickTimer FrameWorkTimer;
bool PulseRising = true;

namespace {

constexpr int TEXT_MESSAGE_FROM = 337;
constexpr uint16_t MESSAGE_STYLE = 0x4046;

// A pending request holds the input until it is served between frames.
bool Input_Allowed() { return !PlaybackGame && PendingRequest == 0 && GameInFocus; }

void Remove_Cursor()
{
    // Takes the cursor out of the hidden page, so that it is not left in the picture when the map
    // is painted or another screen takes over.
    if (Mouse) Mouse->Remove_Cursor(HiddenPageView, 0);
}

// A chat line's format must take the name and the text and nothing else.
bool Two_Names_Only(const char* format)
{
    // Walks the format in pairs: after a percent sign the next character is judged and skipped, so
    // "%%s" is a plain percent and an s. "%s: %s" passes, while "%d", "%5s" or a percent at the
    // very end fails.
    int names = 0;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') continue;
        if (p[1] == 's') {
            ++names;
        } else if (p[1] != '%') {
            return false;
        }
        ++p;
    }
    return names == 2;
}

void Show_Lobby_Message(const uint8_t* packet)
{
    // Built byte by byte, lowest first, so neither alignment nor the machine's byte order matters.
    const uint32_t game = uint32_t(packet[42]) | uint32_t(packet[43]) << 8 | uint32_t(packet[44]) << 16 |
                          uint32_t(packet[45]) << 24;
    const uint32_t ours = Compute_Name_CRC(GameName);
    // The packet carries the CRC of its game's name; other games' messages are shown only with
    // OutsideMessages set.
    if (!OutsideMessages && game != ours) return;
    char name[12] = {};
    char text[24] = {};
    // The copies are one byte short of their zeroed buffers, so the strings end even when the
    // packet's fields are full: 11 bytes for the name, 23 for the text.
    std::memcpy(name, packet + 1, sizeof name - 1);
    std::memcpy(text, packet + 13, sizeof text - 1);
    const char* format = Text_String(TEXT_MESSAGE_FROM);
    if (!Two_Names_Only(format)) format = "%s: %s";
    char line[160];
    Format_Names(line, sizeof line, format, name, text);
    // The colour is the upper half of the byte, so it lies between 0 and 15.
    const int colour = packet[41] >> 4;
    const int part = packet[37] | packet[38] << 8;
    const int checksum = packet[39] | packet[40] << 8;
    OnScreenMessages.Post_Message_Line(line, Player_Text_Colour(colour), MESSAGE_STYLE,
                                       600, checksum, part);
    MapScreen.Mark_Dirty(false);
    if (text[0]) Keep_Last_Message(text);
}

void Sign_Off(const uint8_t* packet, const IpxAddress& sender)
{
    char name[12] = {};
    std::memcpy(name, packet + 1, sizeof name - 1);
    // Dropping a connection renumbers the rest: the ids are taken first.
    int32_t ids[IPX_MAX_PEERS];
    int count = 0;
    for (int32_t i = 0; i < IpxConnections.Peer_Count() && count < IPX_MAX_PEERS; ++i) {
        const int32_t id = IpxConnections.Peer_Id(i);
        const char* peer = IpxConnections.Peer_Name(id);
        const IpxAddress* address = IpxConnections.Peer_Address(id);
        // Name and address must both match, so a player who merely shares the sender's name stays
        // connected.
        if (peer && address && std::strcmp(peer, name) == 0 && *address == sender) ids[count++] = id;
    }
    for (int i = 0; i < count; ++i) {
        Destroy_Connection(ids[i], 0);
    }
}

}  // namespace

void Game_Logic_Frame()
{
    MapScreen.Layers[LAYER_GROUND].Resort();
    Logic.Frame_Update();
}

void Game_Countdown_Frame()
{
    if (EndCheckDelay > 0) --EndCheckDelay;
}

void Game_Frame_Counted() { ++Frame; }

int32_t Frame_Ticks()
{
    // A peer's rate of 0 or less would divide by nothing: the game speed stands in.
    if (GameType != 0 && CommProtocol == 2 && DesiredFrameRate > 0) return 60 / DesiredFrameRate;
    return Options.GameSpeed;
}

void Frame_Input()
{
    Remove_Cursor();
    KeyCode key = 0;
    int x = 0;
    int y = 0;
    // The map sees the input first; a key of 0 afterwards means there is nothing for the game
    // keys.
    MapScreen.Input(key, x, y);
    if (key) Process_Game_Key(key);
    MapScreen.Paint();
}

bool Run_Game_Frame()
{
    if (Cursor_State() != 0) Show_Cursor();
    Process_Messages();
    Grow_Big_Shape_Buffer();
    FrameWorkTimer.Set(0);
    if (Audio_Available && Music.Current < 0) Music.Request_Song(THEME_QUEUE_PICK);
    // Set before the work starts, so the work counts towards the frame and the wait at the end
    // covers just the remainder.
    FrameTimer.Set(Frame_Ticks());
    if (Input_Allowed()) Frame_Input();
    if (PlaybackGame) Step_Recording();
    Game_Logic_Frame();
    if (OnScreenMessages.Manage()) {
        HiddenPage.Clear(0);
        MapScreen.Mark_Dirty(true);
    }
    // Taken before Process_Events, so the average of ProcessTicks over ProcessFrames leaves out
    // the events and the waiting.
    ProcessTicks += FrameWorkTimer.Time();
    ++ProcessFrames;
    Process_Events();
    // Grows by 4 a frame at any game speed, so it measures frames played and not real time.
    ScoreRecord.MissionTime += 4;
    Call_Back();
    Game_Countdown_Frame();
    // A flag a handler raises is seen by the tests after it.
    if (PlayerWins) {
        Send_Game_Statistics(false, false);
        Remove_Cursor();
        // The flags are cleared before the handler runs, so a flag the handler raises survives. If
        // a win and a loss are raised together, the win is handled and the loss is dropped.
        PlayerWins = PlayerLoses = PlayerRestarts = false;
        MapScreen.Tip_Text(0, 0, 0, 0, false, 0);
        Handle_Scenario_Won();
    }
    if (PlayerLoses) {
        Send_Game_Statistics(false, false);
        Remove_Cursor();
        PlayerWins = PlayerLoses = PlayerRestarts = false;
        MapScreen.Tip_Text(0, 0, 0, 0, false, 0);
        Handle_Scenario_Lost();
    }
    if (PlayerRestarts) {
        Remove_Cursor();
        PlayerWins = PlayerLoses = PlayerRestarts = false;
        MapScreen.Tip_Text(0, 0, 0, 0, false, 0);
        Restart_Scenario();
    }
    Game_Frame_Counted();
    if (GameType != 0 && MPlayerComputers && Random_In_Range(0, 10000) == 1) Taunt_Message();
    Wait_For_Next_Frame();
    // True tells the caller that the game is over.
    return GameActive == 0;
}

void Wait_For_Next_Frame()
{
    // Without a timer system the clock stands still and no frame would end.
    while (ActiveTimerSystem && FrameTimer.Time_Left() > 0) {
        // The map can scroll and the cursor move many times within one frame, because input and
        // painting are repeated here without any game logic.
        Animate_Palette();
        Call_Back();
        if (Input_Allowed()) Frame_Input();
        platform::Clock_Idle();
    }
    // Done once more after the loop, so a frame that has used up all its time still gets its
    // animation and its call back.
    Animate_Palette();
    Call_Back();
}

bool Animate_Palette()
{
    // The two effects run on their own timers, so either may change the palette without the other.
    static CountdownTimer pulse(0, 7, true);
    static CountdownTimer rotate(0, 15, true);
    bool changed = false;
    if (pulse.Time_Left() == 0) {
        pulse.Set(7);
        uint8_t* rgb = GamePalette + 255 * 3;
        if (PulseRising) {
            // Colour 255 climbs in steps of 5 from 16 to 61; the next step gives 66, which is cut
            // to 63, the top of a 6-bit colour. On the way down it reaches 18, and the next step,
            // 13, is raised to 16.
            for (int i = 0; i < 3; ++i) rgb[i] = uint8_t(rgb[i] + 5);
            if (rgb[2] >= 64) {
                rgb[0] = rgb[1] = rgb[2] = 63;
                PulseRising = false;
            }
        } else {
            for (int i = 0; i < 3; ++i) rgb[i] = uint8_t(rgb[i] >= 5 ? rgb[i] - 5 : 0);
            if (rgb[2] < 16) {
                rgb[0] = rgb[1] = rgb[2] = 16;
                PulseRising = true;
            }
        }
        changed = true;
    }
    if (rotate.Time_Left() == 0) {
        rotate.Set(15);
        uint8_t last[3];
        std::memcpy(last, GamePalette + 38 * 3, 3);
        // Colours 32 to 38 turn as a ring: six move up one place and the last returns to the
        // front. The ranges overlap, so this has to be memmove, and the last colour is saved
        // first.
        std::memmove(GamePalette + 33 * 3, GamePalette + 32 * 3, 6 * 3);
        std::memcpy(GamePalette + 32 * 3, last, 3);
        changed = true;
    }
    if (!changed) return false;
    // Reached only after a change, so an unchanged palette costs no wait for the retrace.
    Await_Retrace();
    Install_Palette(GamePalette);
    return true;
}

void Handle_Lobby_Packet(const uint8_t* packet, int32_t length, const IpxAddress& sender)
{
    // Every field below lies inside the whole packet.
    if (length < JOIN_PACKET_SIZE) return;
    // The first byte is the command. Whatever is neither a sign-off nor a message goes to the join
    // query code, in a JoinPacket of its own.
    switch (packet[0]) {
    case NET_SIGN_OFF: Sign_Off(packet, sender); break;
    case NET_MESSAGE: Show_Lobby_Message(packet); break;
    default: {
        JoinPacket query;
        std::memcpy(query.Bytes, packet, JOIN_PACKET_SIZE);
        Answer_Join_Queries(query, sender);
        break;
    }
    }
}

void Game_Call_Back()
{
    if (Audio_Available) {
        Music.Update();
        Process_Speech();
    }
    if (GameType == 3 || GameType == 4) {
        IpxConnections.Service();
        int32_t length = 0;
        IpxAddress sender;
        uint16_t product = 0;
        // While a set-up dialog has the lobby open, its packets are the dialog's.
        // The global channel's packets never exceed its largest; the buffer must hold that.
        if (!LobbyOpen && IpxConnections.GlobalLargest <= int32_t(sizeof LobbyPacket.Bytes) &&
            IpxConnections.Broadcast_Receive(LobbyPacket.Bytes, &length, &sender, &product) &&
            product == LOBBY_PRODUCT_ID) {
            // One packet at most is handled per call. A packet of another product has already been
            // taken off the channel by the test above and is dropped.
            Handle_Lobby_Packet(LobbyPacket.Bytes, length, sender);
        }
    }
    // Type 1 is served only once connected, type 2 in any state.
    if (GameType == 2 || (GameType == 1 && SerialConnections.Connected)) SerialConnections.Service();
}
