/*
 * Brings up a two-player game over a modem or a cable and looks after the link until it closes.
 * Serial_Menu makes a new port object, opens it through Init_Null_Modem, then dials, answers or
 * runs Link_Test, and hands over to the host or join dialog. The way the link was made is kept in
 * SerialLinkKind, with the settings and number beside it, so that Reconnect_Serial_Link can later
 * repeat the right steps. The waits here poll SerialConnections and a cancel box in a loop, with
 * Serial_Wait_Tick as the pause between turns.
 */
#include "code/network/serialgame.h"

#include <cstring>
#include <random>

#include "code/interface/button.h"
#include "code/interface/gadget.h"
#include "code/interface/mouse.h"
#include "code/interface/printer.h"
#include "code/network/mpsettings.h"
#include "code/network/serialsettings.h"
#include "code/network/serialsetup.h"
#include "code/shell/picture.h"
#include "code/shell/theme.h"
#include "library/sound/sound.h"
#include "library/video/ddraw.h"
#include "library/video/drawbuff.h"
#include "library/video/mouse.h"
#include "library/video/palette.h"
#include "code/interface/msglist.h"
#include "code/network/event.h"
#include "code/network/packet.h"
#include "code/shell/globals.h"
#include "code/shell/pending.h"
#include "code/world/house.h"
#include "code/world/scenario.h"
#include "library/endian.h"
#include "library/keyboard.h"
#include "library/shell.h"
#include "platform/timer.h"

uint8_t SerialLinkKind = LINK_CABLE_HOST;
// Off while Modem_Connect has the modem to itself, and on again at each of its returns.
bool SerialServiceOn = true;
SerialSettings RedialSettings{};
// The call-wait prefix and number of the last dialled entry, kept because a redial uses it again.
// Anything past 47 characters is cut off.
char DialString[48] = {};
SerialSettings AnswerSettings{};

namespace {

constexpr KeyCode KEY_ESCAPE = 0x101B;
constexpr int TEXT_OK = 37;
constexpr int TEXT_CANCEL = 27;
constexpr int TEXT_LINK_TEST = 299;
constexpr int TEXT_RELINK = 300;
constexpr int TEXT_PLAYER_LEFT = 296;
constexpr int TEXT_PLAYER_GONE = 297;
constexpr int TEXT_NO_MODEM = 329;
constexpr int TEXT_NO_CARRIER = 330;
constexpr int TEXT_BUSY = 331;
constexpr int TEXT_MODEM_ERROR = 332;
constexpr int TEXT_SAME_ID = 333;
constexpr int TEXT_DIAL_CANCELLED = 597;
constexpr int TEXT_ANSWER_CANCELLED = 599;
constexpr int TEXT_LAST_PLAYER = 672;
constexpr int TEXT_NO_DIALTONE = 737;

const char* Text(int number)
{
    const char* text = Text_String(number);
    return text ? text : "";
}

// The tie byte of the cable test comes from a generator of its own, so it
// never draws on the game's and differs between machines; it stays above
// 3 so a late test packet is never taken for a role.
uint8_t Tie_Byte()
{
    static std::minstd_rand generator{std::random_device{}()};
    // The remainder runs from 0 to 251, so the result lies between 4 and 255 and still fits a
    // byte.
    return uint8_t(4 + generator() % 252);
}

// The box of a wait on the link: a text and a Cancel button over the title
// picture; Escape or the button cancels.
class LinkWaitBox {
public:
    explicit LinkWaitBox(int text)
    {
        std::snprintf(Wrapped, sizeof Wrapped, "%s", Text(text));
        int32_t widest = 0, tall = 0;
        Print_Text(nullptr, 0, 0, 0, 0, 0x4016);
        Wrap_Text(Wrapped, 400, &widest, &tall, int32_t(sizeof Wrapped));
        // The box grows with its text: a text 200 wide and 20 tall gives a box of 280 by 140 at
        // 180, 130, with the button at 270, 240. Texts narrower than 100 are treated as 100 wide.
        Width = (widest < 100 ? 100 : widest) + 80;
        Height = tall + 120;
        X = (640 - Width) / 2;
        Y = (400 - Height) / 2;
        Cancel = new TextButton(100, TEXT_CANCEL, 0x4016, X + (Width - 100) / 2, Y + Height - 30, 100, 18);
        Draw();
    }
    ~LinkWaitBox() { delete Cancel; }
    // The box owns its button, and a copy would delete it a second time.
    LinkWaitBox(const LinkWaitBox&) = delete;
    LinkWaitBox& operator=(const LinkWaitBox&) = delete;

    // Polled once per turn of a wait. It also repaints the box after the surfaces were restored,
    // so a loop that stops calling it loses both the button and the picture.
    bool Cancelled()
    {
        if (SurfaceList.Take_Restored()) Draw();
        const KeyCode key = Cancel->Input();
        return key == KEY_ESCAPE || key == KeyCode(100 | KN_BUTTON);
    }

private:
    void Draw()
    {
        Hide_Cursor();
        uint8_t palette[768];
        Load_PCX_To_Page("XTITLE.PCX", VisiblePageView, palette);
        Install_Palette(palette);
        Draw_Dialog_Background(X, Y, Width, Height);
        Print_Format("%s", X + 40, Y + 50, 3, 0, 0x4016, Wrapped);
        Cancel->Paint_Chain(true);
        Show_Cursor();
    }

    char Wrapped[512];
    int32_t X = 0, Y = 0, Width = 0, Height = 0;
    TextButton* Cancel = nullptr;
};

// Link_Test passes its clock and a random tie byte; Relink_Handshake passes stamp 0 and puts the
// player's id in the tie byte.
void Fill_D_Packet(uint8_t* packet, uint32_t stamp, uint8_t tie)
{
    std::memset(packet, 0, SETUP_PACKET_SIZE);
    packet[0] = 'd';
    Put_LE32(packet + SETUP_STAMP, stamp);
    packet[SETUP_TIE] = tie;
}

// The next packet of the link, serviced first; its length, 0 for none.
int32_t Next_Packet(uint8_t* buffer)
{
    SerialConnections.Service();
    int32_t length = 0;
    if (!SerialConnections.Direct_Receive(buffer, &length)) return 0;
    return length > 0 ? length : 0;
}

// The length is tested first, since the buffer may still hold an earlier packet when nothing
// arrived.
bool Is_D(const uint8_t* packet, int32_t length) { return length >= SETUP_PACKET_SIZE && packet[0] == 'd'; }

// Services the link for the ticks, packets left waiting.
void Service_For(int32_t ticks)
{
    const int32_t until = Comm_Ticks() + ticks;
    while (Comm_Ticks() < until) {
        SerialConnections.Service();
        Serial_Wait_Tick();
    }
}

void Wait_For(int32_t ticks)
{
    // Makes no Service call of its own, unlike Service_For; it is for pauses in which the modem or
    // the sound system needs time and no packets are expected.
    const int32_t until = Comm_Ticks() + ticks;
    while (Comm_Ticks() < until) Serial_Wait_Tick();
}

// Who hosts when both sent 'd': the earlier stamp joins, then the lower tie byte.
int Compare_D(const uint8_t* theirs, uint32_t stamp, uint8_t tie)
{
    // Both machines run this on each other's packet and must reach opposite answers: with stamps
    // 500 here and 520 there, this side joins, while the other sees 500 against its 520 and hosts.
    // Equal stamps and equal tie bytes leave no way to choose.
    const uint32_t their_stamp = Get_LE32(theirs + SETUP_STAMP);
    if (their_stamp > stamp) return LINK_TEST_JOIN;
    if (their_stamp == stamp) {
        if (theirs[SETUP_TIE] > tie) return LINK_TEST_JOIN;
        if (theirs[SETUP_TIE] == tie) return LINK_TEST_SAME;
    }
    return LINK_TEST_HOST;
}

int Modem_Result_Text(int result, bool dialling)
{
    switch (result) {
    case MODEM_NO_CARRIER: return TEXT_NO_CARRIER;
    case MODEM_BUSY: return TEXT_BUSY;
    case MODEM_ERROR: return TEXT_MODEM_ERROR;
    case MODEM_NO_DIALTONE: return TEXT_NO_DIALTONE;
    case MODEM_CANCELLED: return dialling ? TEXT_DIAL_CANCELLED : TEXT_ANSWER_CANCELLED;
    }
    // A result without a text of its own gives 0.
    return 0;
}

bool Carrier_Present() { return (SerialConnections.Line_Status() & 0x80) != 0; }

// Brings the modem link up by dialling or answering.
int Modem_Connect(SerialSettings& settings, bool reconnect, bool dialling)
{
    SerialServiceOn = false;
    if (Carrier_Present()) {
        // A reconnect with the carrier still up has nothing to dial and succeeds at once; for a
        // new call the old one is hung up first.
        if (reconnect) {
            SerialServiceOn = true;
            return 1;
        }
        SerialConnections.Drop_Call();
    }
    SerialConnections.Setup_Modem_Echo(Modem_Echo);
    bool ready = SerialConnections.Init_Modem(settings, 0) != 0;
    if (!ready && (settings.Baud == 14400 || settings.Baud == 28800)) {
        // Some modems answer only at the next standard rate up.
        Shutdown_Modem();
        // 14400 becomes 19200 and 28800 becomes 38400, and the port is closed and opened again at
        // that rate. The change is made in the caller's settings and stays there, which for a call
        // answered from the menu means SerialDefaults.
        settings.Baud = settings.Baud == 14400 ? 19200 : 38400;
        ready = Init_Null_Modem(settings) && SerialConnections.Init_Modem(settings, 0) != 0;
    }
    if (!ready) {
        Front_End_Box(TEXT_NO_MODEM, TEXT_OK, 0);
        SerialServiceOn = true;
        return 0;
    }
    // The sound system lets go of the machine while the modem talks.
    int theme = -1;
    const bool sound = Audio_Available != 0;
    if (sound) {
        // Read before the stop, so that the same song can be started again afterwards.
        theme = Music.Current;
        Music.Stop();
        Wait_For(60);
        Sound_End();
        Call_Back();
        Wait_For(60);
    }
    int result = MODEM_ERROR;
    if (dialling) {
        result = SerialConnections.Dial_Number(DialString, settings.DialMethod, reconnect);
        // Hangs up what the cancelled dialling may have left on the line.
        if (result == MODEM_CANCELLED) SerialConnections.Drop_Call();
        if (reconnect) MapScreen.Mark_Dirty(true);
    } else {
        result = SerialConnections.Answer_Call(reconnect);
    }
    if (result != MODEM_CONNECTED) Front_End_Box(Modem_Result_Text(result, dialling), TEXT_OK, 0);
    SerialConnections.Reset_Modem_Echo();
    // The song returns only if sound was on before, starts again now, and a theme was current; a
    // failed Sound_Init leaves the game silent but does not affect the connection's result.
    if (sound && Sound_Init(MainWindow, 16, 0, 22050) && theme >= 0) Music.Start_Song(theme);
    SerialServiceOn = true;
    return result == MODEM_CONNECTED ? 1 : 0;
}

}  // namespace

void Serial_Wait_Tick()
{
    Call_Back();
    platform::Clock_Idle();
}

const char* Call_Wait_String(const SerialSettings& settings)
{
    static const char* const Fixed[3] = {"*70,", "70#,", "1170,"};
    const int32_t index = settings.CallWaitStringIndex;
    // Indices 0 to 2 pick a fixed prefix and 3 the player's own; anything else means none. With
    // index 0 the number 555 is dialled as *70,555.
    if (index >= 0 && index < 3) return Fixed[index];
    return index == 3 ? settings.CallWaitString : "";
}

// Opens the port for modems as well as cables, despite its name: all three connecting choices of
// the menu go through it before anything else uses the link.
int Init_Null_Modem(const SerialSettings& settings)
{
    return SerialConnections.Init(settings.Port, settings.Irq, settings.ModemName, settings.Baud, 0, 8, 1,
                                  settings.HardwareFlowControl) != 0;
}

// Settles which end of a cable hosts, in three stages: listen for 80 ticks and join if the other
// end speaks first; send a 'd' and listen for another 80; then wait for that packet to leave the
// send queue. The box is polled throughout, and cancelling gives LINK_TEST_FAILED.
int Link_Test()
{
    LinkWaitBox box(TEXT_LINK_TEST);
    uint8_t packet[512];
    // A modem left on the line would echo everything back.
    if (SerialPort) {
        // ATH is the standard modem command to hang up; it gets 120 ticks to work before DTR is
        // dropped.
        SerialPort->Write("ATH\r", 4);
        Wait_For(120);
        SerialPort->Drive_DTR(0);
    }
    const int32_t listen_end = Comm_Ticks() + 80;
    while (Comm_Ticks() < listen_end) {
        if (box.Cancelled()) return LINK_TEST_FAILED;
        const int32_t length = Next_Packet(packet);
        if (Is_D(packet, length)) {
            // The link is serviced a little longer before leaving, because the sender is waiting
            // for its packet to be settled.
            Service_For(30);
            return LINK_TEST_JOIN;
        }
        Serial_Wait_Tick();
    }
    const uint32_t stamp = uint32_t(Comm_Ticks());
    const uint8_t tie = Tie_Byte();
    uint8_t mine[SETUP_PACKET_SIZE];
    Fill_D_Packet(mine, stamp, tie);
    SerialConnections.Direct_Send(mine, SETUP_PACKET_SIZE, 1);
    const int32_t second_end = Comm_Ticks() + 80;
    while (Comm_Ticks() < second_end) {
        if (box.Cancelled()) return LINK_TEST_FAILED;
        const int32_t length = Next_Packet(packet);
        if (Is_D(packet, length)) {
            Service_For(30);
            const int result = Compare_D(packet, stamp, tie);
            if (result != LINK_TEST_HOST) return result;
            // Winning the comparison is not enough to host yet: the last loop still has to see
            // this side's own packet go through.
            break;
        }
        Serial_Wait_Tick();
    }
    // A long limit, as the other player may not have reached this screen yet. Only a 'd' that
    // arrives starts it again.
    int32_t silence_end = Comm_Ticks() + 3600;
    for (;;) {
        if (box.Cancelled()) return LINK_TEST_FAILED;
        SerialConnections.Service();
        if (SerialConnections.Broadcast_Send_Count() == 0) {
            int32_t length = 0;
            // The own packet is through and nothing is waiting, so the other end heard it in its
            // listening stage and joins.
            if (!SerialConnections.Direct_Receive(packet, &length)) return LINK_TEST_HOST;
            if (!Is_D(packet, length)) return LINK_TEST_FAILED;
            const int result = Compare_D(packet, stamp, tie);
            if (result != LINK_TEST_HOST) return result;
            silence_end = Comm_Ticks() + 3600;
        }
        if (Comm_Ticks() >= silence_end) return LINK_TEST_FAILED;
        Serial_Wait_Tick();
    }
}

int Dial_Phone_Entry(SerialSettings& settings, bool reconnect)
{
    // Copied before connecting, because Modem_Connect may raise the rate in settings; the first
    // redial then starts from the original rate. On a redial settings is RedialSettings itself, so
    // the copy changes nothing and a raised rate stays.
    RedialSettings = settings;
    return Modem_Connect(settings, reconnect, true);
}

int Take_Incoming_Call(SerialSettings& settings, bool reconnect)
{
    AnswerSettings = settings;
    return Modem_Connect(settings, reconnect, false);
}

int Reconnect_Serial_Link(int old_result)
{
    switch (SerialLinkKind) {
    case LINK_CABLE_HOST:
    case LINK_CABLE_JOIN: return Relink_Handshake();
    // With the carrier still up only the handshake is needed. Otherwise the call is made again,
    // and its result is returned without a handshake.
    case LINK_MODEM_DIALLED: return Carrier_Present() ? Relink_Handshake() : Dial_Phone_Entry(RedialSettings, true);
    case LINK_MODEM_ANSWERED: return Carrier_Present() ? Relink_Handshake() : Take_Incoming_Call(AnswerSettings, true);
    }
    return old_result;
}

// Both ends send a 'd' every 30 ticks until one from the other arrives. It gives 1 for success and
// 0 for cancelling, 900 ticks of silence or an equal id.
int Relink_Handshake()
{
    LinkWaitBox box(TEXT_RELINK);
    uint8_t packet[512];
    uint8_t mine[SETUP_PACKET_SIZE];
    Fill_D_Packet(mine, 0, PlayerId);
    int32_t next_send = Comm_Ticks();
    int32_t silence_end = Comm_Ticks() + 900;
    for (;;) {
        if (box.Cancelled()) return 0;
        if (Comm_Ticks() >= next_send) {
            SerialConnections.Direct_Send(mine, SETUP_PACKET_SIZE, 0);
            next_send = Comm_Ticks() + 30;
        }
        const int32_t length = Next_Packet(packet);
        if (length > 0) {
            // Any packet, such as a leftover of the game, shows that the other end is alive and
            // renews the time limit; only a 'd' completes the handshake.
            silence_end = Comm_Ticks() + 900;
            if (Is_D(packet, length)) {
                if (packet[SETUP_TIE] == PlayerId) {
                    Front_End_Box(TEXT_SAME_ID, TEXT_OK, 0);
                    return 0;
                }
                // The other end cannot finish without a 'd' from here and may have missed the
                // earlier ones, so one more goes out and the link is serviced for 60 ticks before
                // this side stops listening.
                SerialConnections.Direct_Send(mine, SETUP_PACKET_SIZE, 1);
                Service_For(60);
                return 1;
            }
        }
        if (Comm_Ticks() >= silence_end) return 0;
        Serial_Wait_Tick();
    }
}

void Serial_Sign_Off()
{
    if (PlaybackGame) return;
    // Stamped as the lock step stamps its own: an all-zero record would name
    // frame 0, which a peer still playing has run (a "too late" stop), and
    // id 0, which may be another player or none.
    GameEvent exit = GameEvent::Plain(EVENT_EXIT);
    exit.Set_Frame(Packet_Frame(MaxAhead));
    exit.Set_Id(PlayerId);
    SerialConnections.Direct_Send(exit.Bytes, GameEvent::SIZE, 0);
    // Sent twice so that one lost packet does not hide the exit; the servicing after it gives both
    // time to leave before the port is closed.
    SerialConnections.Direct_Send(exit.Bytes, GameEvent::SIZE, 0);
    Service_For(30);
}

void Shutdown_Modem()
{
    // Hangs up only for a live modem game. Otherwise, as when Modem_Connect changes the rate from
    // the menu, the port is just closed.
    if (!PlaybackGame && GameType == GAME_MODEM) SerialConnections.Drop_Call();
    SerialConnections.Close();
}

// An id of -1 means the first player who is not the local one; other ids must match exactly, and
// an unknown one changes nothing. Reason 1 or 0 picks the message to show, -1 shuts the link down
// without one, and any other value only removes the player.
void Remove_Serial_Player(int id, int reason)
{
    if (MPlayerCount <= 1) return;
    const int count = MPlayerCount < MPLAYER_MAX ? MPlayerCount : MPLAYER_MAX;
    int index = -1;
    for (int i = 0; i < count && index < 0; ++i) {
        const bool opponent = id == -1 && PlayerIds[i] != PlayerId;
        if (opponent || (id >= 0 && PlayerIds[i] == uint8_t(id))) index = i;
    }
    if (index < 0) return;
    if (reason == 1 || reason == 0) {
        char line[160];
        Format_Names(line, sizeof line, Text(reason == 1 ? TEXT_PLAYER_LEFT : TEXT_PLAYER_GONE), MPlayerNames[index], "");
        OnScreenMessages.Post_Message_Line(line, SYSTEM_TEXT_COLOUR, House::MESSAGE_STYLE, 600, 0, 0);
        MapScreen.Mark_Dirty(true);
    } else if (reason == -1) {
        SerialConnections.Shutdown();
    }
    if (House* house = House::Find_By_Type(MPlayerHouses[index])) house->Flags &= ~House::IS_HUMAN;
    // Comes last because the name and house above are looked up by this index, which no longer
    // stands for the player once the slot is gone.
    Remove_Player_Slot(index, count);
    if (MPlayerCount == 1) {
        OnScreenMessages.Post_Message_Line(Text(TEXT_LAST_PLAYER), SYSTEM_TEXT_COLOUR, House::MESSAGE_STYLE, 600, 0, 0);
        MapScreen.Mark_Dirty(true);
    }
}

void Modem_Echo(char character)
{
    SerialManager& m = SerialConnections;
    if (!m.EchoBuffer || m.EchoSize <= 0) return;
    // Keeps room for the character and its terminator: with a size of 10, nine characters are
    // stored and later ones are dropped.
    if (m.EchoCount < 0 || m.EchoCount + 1 >= m.EchoSize) return;
    m.EchoBuffer[m.EchoCount++] = character;
    m.EchoBuffer[m.EchoCount] = '\0';
}

namespace {

constexpr int TEXT_BAD_SETTINGS = 699;
constexpr int TEXT_SAME_CHOICE = 612;

bool Settings_Valid()
{
    const SerialSettings& d = SerialDefaults;
    if (d.Port == 0 || d.Irq == -1 || d.Baud == -1) return false;
    // Verify_Port answers 0 for a usable port. The unset values are sorted out first, so it is
    // never asked about them.
    return SerialConnections.Verify_Port(d) == 0;
}

void Draw_Serial_Menu(TextButton* buttons)
{
    Hide_Cursor();
    uint8_t palette[768];
    Load_PCX_To_Page("XTITLE.PCX", VisiblePageView, palette);
    Install_Palette(palette);
    Draw_Dialog_Background(160, 42, 320, 188);
    Draw_Dialog_Title(303, 160, 42, 320);
    buttons->Paint_Chain(true);
    Show_Cursor();
}

// A new port object of the kind for the next attempt.
void New_Port(bool cable)
{
    // Closed before the object is deleted, so the link is not left working on a port that no
    // longer exists.
    SerialConnections.Close();
    delete SerialPort;
    SerialPort = cable ? new (std::nothrow) NullModemPort : new (std::nothrow) CommPort;
}

}  // namespace

// Runs until a game is started or the player cancels, and returns GAME_MODEM, GAME_NULL_MODEM or
// 0. A failed attempt comes back to the menu.
int Serial_Menu()
{
    Load_Multiplayer_Setup();
    PlayerId = 255;
    // Remembered between turns of the loop and checked again only when the settings dialog is
    // accepted.
    bool valid = Settings_Valid();
    TextButton* buttons[5] = {
        new TextButton(100, 304, 0x4016, 230, 78, 180, 18), new TextButton(101, 305, 0x4016, 230, 98, 180, 18),
        new TextButton(102, 306, 0x4016, 230, 118, 180, 18), new TextButton(103, 307, 0x4016, 230, 138, 180, 18),
        new TextButton(104, TEXT_CANCEL, 0x4016, 270, 163, 100, 18)};
    // Chained to the first button, so one Input or Paint_Chain call on it serves all five.
    for (int i = 1; i < 5; ++i) buttons[i]->Append_To(*buttons[0]);
    int highlight = 0;
    buttons[0]->Switch_On();
    bool redraw = true;
    int result = 0;
    bool done = false;
    while (!done) {
        if (SurfaceList.Take_Restored()) redraw = true;
        if (redraw) {
            redraw = false;
            Draw_Serial_Menu(buttons[0]);
        }
        Call_Back();
        KeyCode key = buttons[0]->Input();
        if (key == KN_UP || key == KN_DOWN) {
            buttons[highlight]->Switch_Off();
            // Adding 4 modulo 5 is a step back that wraps: from 0 it goes to 4, from 3 to 2.
            highlight = key == KN_UP ? (highlight + 4) % 5 : (highlight + 1) % 5;
            buttons[highlight]->Switch_On();
            continue;
        }
        // Return is turned into a press of the highlighted button, so a highlight of 2 acts as
        // button 102. This needs the ids to follow the order of the array.
        if (key == KN_RETURN) key = KeyCode((100 + highlight) | KN_BUTTON);
        if (key == KN_ESC) key = KeyCode(104 | KN_BUTTON);
        if (!(key & KN_BUTTON)) {
            platform::Clock_Idle();
            continue;
        }
        const int id = key & ~KN_BUTTON;
        // The three connecting choices need usable settings; the settings dialog and Cancel stay
        // open, or bad settings could never be corrected.
        if ((id == 100 || id == 101 || id == 102) && !valid) {
            Front_End_Box(TEXT_BAD_SETTINGS, TEXT_OK, 0);
            redraw = true;
            continue;
        }
        bool opened = false;
        bool started = false;
        switch (id) {
        case 100: {
            // Leaves only the switch: a closed phone book or an index outside it returns to the
            // menu with no port touched.
            if (!Phone_Book_Dialog() || PhoneIndex < 0 || PhoneIndex >= PhoneBook.Used_Count()) break;
            PhoneEntry* entry = PhoneBook[PhoneIndex];
            // An entry with port 0 has no settings of its own and takes the defaults. This is a
            // copy, so a rate raised while connecting does not reach the phone book.
            SerialSettings settings = entry->Settings.Port == 0 ? SerialDefaults : entry->Settings;
            New_Port(false);
            if (!Init_Null_Modem(settings)) {
                Front_End_Box(TEXT_BAD_SETTINGS, TEXT_OK, 0);
                break;
            }
            opened = true;
            // Has to be built before the call below, as Modem_Connect dials DialString and not the
            // entry.
            std::snprintf(DialString, sizeof DialString, "%s%s", Call_Wait_String(settings), entry->Number);
            if (Dial_Phone_Entry(settings, false)) {
                SerialLinkKind = LINK_MODEM_DIALLED;
                started = Link_Host_Dialog() != 0;
                if (started) result = GAME_MODEM;
            }
            break;
        }
        case 101:
            New_Port(false);
            if (!Init_Null_Modem(SerialDefaults)) {
                Front_End_Box(TEXT_BAD_SETTINGS, TEXT_OK, 0);
                break;
            }
            opened = true;
            if (Take_Incoming_Call(SerialDefaults, false)) {
                SerialLinkKind = LINK_MODEM_ANSWERED;
                // The answering side joins and the dialling side hosts, so a modem call needs no
                // test to share out the roles.
                started = Link_Join_Dialog() != 0;
                if (started) result = GAME_MODEM;
            }
            break;
        case 102: {
            New_Port(true);
            if (!Init_Null_Modem(SerialDefaults)) {
                Front_End_Box(TEXT_BAD_SETTINGS, TEXT_OK, 0);
                break;
            }
            opened = true;
            // Only equal stamps and tie bytes bring up a message here; a failed or cancelled test
            // goes quietly back to the menu.
            const int test = Link_Test();
            if (test == LINK_TEST_HOST) {
                SerialLinkKind = LINK_CABLE_HOST;
                started = Link_Host_Dialog() != 0;
            } else if (test == LINK_TEST_JOIN) {
                SerialLinkKind = LINK_CABLE_JOIN;
                started = Link_Join_Dialog() != 0;
            } else if (test == LINK_TEST_SAME) {
                Front_End_Box(TEXT_SAME_CHOICE, TEXT_OK, 0);
            }
            if (started) result = GAME_NULL_MODEM;
            break;
        }
        case 103:
            if (Serial_Settings_Dialog(SerialDefaults)) {
                Store_Multiplayer_Setup();
                valid = Settings_Valid();
            }
            break;
        case 104: done = true; break;
        }
        if (started) done = true;
        // A port that was opened but led to no game is released here, for each way an attempt can
        // fail after opening.
        if (opened && !started) SerialConnections.Port_Release_Hook(0);
        redraw = true;
    }
    for (TextButton* b : buttons) delete b;
    return result;
}
