// TcpIpLink: the Internet game's link, UDP datagrams between two machines
// through one socket on the game port. While it is connected the IPX and
// null-modem connections send and receive through it.
#pragma once

#include <cstdint>

#include "platform/net.h"
#include "platform/window.h"

enum : uint32_t {
    LINK_MESSAGE_FIRST = platform::WM_USER + 101,
    LINK_MESSAGE_LOOKUP = platform::WM_USER + 103,  // the host-name look-up answered
    LINK_MESSAGE_SOCKET = platform::WM_USER + 105,  // the socket's events
    LINK_MESSAGE_LAST = platform::WM_USER + 105,
};

enum : int32_t {
    LINK_RING_ENTRIES = 16,
    LINK_DATAGRAM_SIZE = 1024,
    LINK_ADDRESS_TEXT = 40,
};

// The port both sides use; the chat program's spawn text may change it.
extern uint16_t InternetGamePort;

class TcpIpLink {
public:
    TcpIpLink();
    ~TcpIpLink();
    TcpIpLink(const TcpIpLink&) = delete;
    TcpIpLink& operator=(const TcpIpLink&) = delete;

    int Init();
    void Set_Server_Address(const char* text);
    void Start_Client();
    void Start_Server();
    int32_t Read(void* buffer, int32_t length);
    void Write(const void* data, int32_t length);
    intptr_t Handle_Window_Message(platform::WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam);
    void Close();

    struct Entry {
        uint8_t Data[LINK_DATAGRAM_SIZE];
        int32_t Length;
        uint8_t Flags;  // bit 0: in use
    };

    int32_t Started;
    platform::NetSocket Socket;
    int32_t Lookup;  // 0 when none is outstanding
    uint8_t Staging[LINK_DATAGRAM_SIZE];
    int32_t Connected;
    uint32_t ServerAddress;  // host order
    char ServerText[LINK_ADDRESS_TEXT];
    uint32_t PeerAddress;  // host order
    int32_t ReceiveBufferSize;
    int32_t SendBufferSize;
    Entry ReceiveRing[LINK_RING_ENTRIES];
    Entry SendRing[LINK_RING_ENTRIES];
    int32_t SendWrite;
    int32_t SendRead;
    int32_t ReceiveWrite;
    int32_t ReceiveRead;

private:
    void Empty_Rings();
    void Receive_One();
    void Flush_Send_Ring();
};

extern TcpIpLink InternetLink;

// Runs without the game's shell (the runner, tests) have no window procedure
// to pass the link its messages: this makes the headless main window with
// one that does only that, unless a main window exists.
bool Install_Link_Window();
intptr_t Link_Window_Procedure(platform::WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam);
