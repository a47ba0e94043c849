// Lock-step packets: the frame-synchronisation packet and the frame
// packets that carry the local player's events to every peer, in the
// whole-record form (protocol 0) or the packed form (1, 2), and turning a
// peer's packet back into DoList events. Also the filter for the serial
// set-up packets that can still arrive during a game.
#pragma once

#include <cstdint>

#include "code/network/event.h"

class ConnectionManager;

// The frame events sent now execute on: MaxAhead frames on, under protocol
// 2 taken up to the next multiple of SendRate.
uint32_t Packet_Frame(int32_t max_ahead);

void Send_Frame_Sync(ConnectionManager& manager, uint16_t my_sent);
// The number of events sent.
int Send_Frame_Packets(ConnectionManager& manager, uint8_t* buffer, int max_length, int32_t max_ahead,
                       uint16_t my_sent);
// The header, then at most max_events events taken from OutList into
// DoList and the packet; taken says how many. 0 for an unknown protocol.
int Build_Frame_Packet(uint8_t* buffer, int max_length, int32_t max_ahead, uint16_t my_sent, int max_events,
                       int& taken);
// Events added to DoList, the header included; -1 when DoList was full.
int Read_Frame_Packet(const uint8_t* packet, int length);

enum : int {
    RECEIVE_OK = 0,
    RECEIVE_FIRST = 1,
    RECEIVE_OTHER_SCENARIO = 2,
    RECEIVE_OVERFLOW = 3,
};
int Receive_Frame_Packet(ConnectionManager& manager, const uint8_t* packet, int id, int length);

enum : int {
    SERIAL_LOCK_STEP = 0,
    SERIAL_IGNORE = 4,
    SERIAL_PLAYER_LEFT = 5,
    SERIAL_OWN_PACKET = 6,
};
int Check_Serial_Packet(const uint8_t* packet, int length, bool startup);

