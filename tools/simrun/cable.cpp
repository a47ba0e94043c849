/*
 * Turns a COM port name into an open link and an agreed game. Runner_Serial_Start opens the port,
 * settles who hosts, runs that side's set-up dialog and copies the result from the game's globals
 * into the runner's options. On the hosting side a shell call-back feeds key presses to the
 * dialog. Runner_Cable_Connect comes afterwards and relies on the SerialLinkKind set during the
 * start.
 */
#include "tools/simrun/cable.h"

#include <cstdio>

#include "code/network/mpsettings.h"
#include "code/network/serialgame.h"
#include "code/network/serialsetup.h"
#include "code/shell/globals.h"
#include "library/keyboard.h"
#include "library/shell.h"

namespace {

void (*Previous_Call_Back)() = nullptr;
int32_t NextPress = 0;

// The hosting player presses Enter every two seconds until the game starts.
void Pressing_Call_Back()
{
    // The call-back that was installed before still runs, so the shell loses nothing while this
    // one stands in its place.
    if (Previous_Call_Back) Previous_Call_Back();
    if (Comm_Ticks() >= NextPress) {
        // Counted from now and not from the last due time, so a long stall yields one press and
        // not a burst.
        NextPress = Comm_Ticks() + 120;
        Keyboard::Queue.Put(0x100D);
    }
}

}  // namespace

bool Runner_Cable_Start(const std::string& port, RunnerOptions& options, std::string& error)
{
    return Runner_Serial_Start(port, "", false, options, error);
}

bool Runner_Serial_Start(const std::string& port, const std::string& number, bool modem, RunnerOptions& options,
                         std::string& error)
{
    static const int32_t addresses[4] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
    // The length is checked first, so port[3] exists, and its range keeps the table index in 0 to
    // 3: "COM3" takes 0x3E8.
    if (port.size() != 4 || port.compare(0, 3, "COM") != 0 || port[3] < '1' || port[3] > '4') {
        error = "not a port: " + port;
        return false;
    }
    SerialDefaults = Default_Serial_Settings();
    SerialDefaults.Port = addresses[port[3] - '1'];
    SerialDefaults.Irq = 4;
    SerialDefaults.Baud = 19200;
    // The old port is freed before its pointer is replaced; deleting null does nothing.
    delete SerialPort;
    SerialPort = modem ? new CommPort : new NullModemPort;
    if (!Init_Null_Modem(SerialDefaults)) {
        error = "cannot open " + port;
        return false;
    }
    GameType = modem ? GAME_MODEM : GAME_NULL_MODEM;
    bool host = false;
    if (!modem) {
        const int test = Link_Test();
        if (test != LINK_TEST_HOST && test != LINK_TEST_JOIN) {
            error = "the cable test found no other side (" + std::to_string(test) + ")";
            return false;
        }
        host = test == LINK_TEST_HOST;
        SerialLinkKind = host ? LINK_CABLE_HOST : LINK_CABLE_JOIN;
    } else if (!number.empty()) {
        std::snprintf(DialString, sizeof DialString, "%s%s", Call_Wait_String(SerialDefaults), number.c_str());
        if (!Dial_Phone_Entry(SerialDefaults, false)) {
            error = "the call did not connect";
            return false;
        }
        // The side that dials hosts; the answering side leaves host false and joins.
        host = true;
        SerialLinkKind = LINK_MODEM_DIALLED;
    } else {
        if (!Take_Incoming_Call(SerialDefaults, false)) {
            error = "no call was answered";
            return false;
        }
        SerialLinkKind = LINK_MODEM_ANSWERED;
    }
    Scan_MPlayer_Scenarios();
    int started = 0;
    if (host) {
        ShellHooks hooks = Current_Shell_Hooks();
        // The old call-back and the first due time are both set before the hook goes in, as the
        // hook reads them.
        Previous_Call_Back = hooks.Call_Back;
        hooks.Call_Back = Pressing_Call_Back;
        NextPress = Comm_Ticks() + 120;
        Install_Shell_Hooks(hooks);
        started = Link_Host_Dialog();
        // Put back whatever the dialog returned, or the Enter presses would go on after it.
        hooks.Call_Back = Previous_Call_Back;
        Install_Shell_Hooks(hooks);
    } else {
        started = Link_Join_Dialog();
    }
    if (!started) {
        error = "the set-up dialog ended without a game";
        return false;
    }
    options.Seed = GameSeed;
    options.Network = GameType;
    options.Players = 2;
    options.Houses = 2;
    options.LocalPlayer = PlayerIds[0] == PlayerId ? 0 : 1;
    options.Bases = MPlayerBases;
    options.Units = MPlayerUnitCount;
    options.Credits = MPlayerCredits;
    options.Computers = MPlayerComputers;
    options.Special = SpecialFlags;
    options.MaxAhead = MaxAhead;
    return true;
}

void Runner_Cable_Connect()
{
    // Relies on the modem kinds being numbered from LINK_MODEM_DIALLED up and the cable kinds
    // below it.
    GameType = SerialLinkKind >= LINK_MODEM_DIALLED ? GAME_MODEM : GAME_NULL_MODEM;
    Runner_Use_Link(&SerialConnections);
}
