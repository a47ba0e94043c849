// The way into a two-player game over a serial cable or a modem: opening the
// link, deciding over a bare cable who hosts, dialling and answering,
// re-establishing a link that broke, the sign-off, the hang-up, and taking
// out a player who left.
#pragma once

#include <cstdint>

#include "code/network/serialmgr.h"

enum : uint8_t {
    GAME_NONE = 0,
    GAME_MODEM = 1,
    GAME_NULL_MODEM = 2,
};

// The set-up packets travel as 75-byte records.
enum : int32_t {
    SETUP_PACKET_SIZE = 75,
    SETUP_STAMP = 30,  // a 32-bit stamp of the 'd' packet
    SETUP_TIE = 74,    // its tie byte
};

// What kind of link carries the game: 0 cable and host, 1 cable and join,
// 2 modem and dialled (hosts), 3 modem and answered (joins).
enum : uint8_t {
    LINK_CABLE_HOST = 0,
    LINK_CABLE_JOIN = 1,
    LINK_MODEM_DIALLED = 2,
    LINK_MODEM_ANSWERED = 3,
};
extern uint8_t SerialLinkKind;
// While clear, Call_Back leaves the serial link alone: the modem code talks
// to the port itself.
extern bool SerialServiceOn;
// The entry last dialled and the settings last answered with.
extern SerialSettings RedialSettings;
extern char DialString[48];
extern SerialSettings AnswerSettings;

// The serial game menu: 0 cancelled, GAME_MODEM or GAME_NULL_MODEM.
int Serial_Menu();
int Init_Null_Modem(const SerialSettings& settings);
enum : int {
    LINK_TEST_FAILED = 0,
    LINK_TEST_HOST = 1,
    LINK_TEST_JOIN = 2,
    LINK_TEST_SAME = 3,
};
int Link_Test();
int Dial_Phone_Entry(SerialSettings& settings, bool reconnect);
int Take_Incoming_Call(SerialSettings& settings, bool reconnect);
int Reconnect_Serial_Link(int old_result);
int Relink_Handshake();
void Serial_Sign_Off();
void Shutdown_Modem();
// id -1 stands for the opponent.
void Remove_Serial_Player(int id, int reason);
void Modem_Echo(char character);

// The call-waiting text of the settings: one of three, or their own.
const char* Call_Wait_String(const SerialSettings& settings);

// The wait the link test and the re-link run on; the manual clock moves
// forward meanwhile.
void Serial_Wait_Tick();
