/*
 * Carries the game's datagrams between two machines over one UDP socket, with a ring of 16 slots
 * for each direction. Write fills a send slot and then sends the main window a writable event,
 * which comes back through Handle_Window_Message and empties the ring. Arriving datagrams take the
 * same message path into the receive ring, where Read collects them one at a time. Init must come
 * before Start_Client or Start_Server, because Close does nothing unless Started is set.
 */
#include "code/network/tcpip.h"

#include <cstring>

#include "library/keyboard.h"
#include "platform/config.h"

// Serves as both the local port and the destination port. A change reaches outgoing datagrams at
// the next flush, but the bound socket only at the next Start_Client.
uint16_t InternetGamePort = 1234;

TcpIpLink InternetLink;

namespace {

// Only our own packets may move the peer: a stray datagram from anywhere
// else would otherwise carry the game's traffic off with it.
bool Ours(const uint8_t* data, int32_t length)
{
    if (length < 2) return false;
    // The magic is little-endian: leading bytes 0x34, 0x12 give 0x1234.
    const uint16_t magic = uint16_t(data[0] | data[1] << 8);
    return magic == 0x1234 || magic == 0xAA01;
}

uint32_t Bind_Address()
{
    uint32_t address = 0;
    const std::string& text = platform::Get_Config().InetBind;
    // Text that does not parse counts as no setting, and the reset discards whatever the parser
    // may have stored.
    if (!text.empty() && !platform::Parse_IPv4(text.c_str(), &address)) address = 0;
    return address;
}

}  // namespace

TcpIpLink::TcpIpLink()
    : Started(0),
      Socket(platform::NO_SOCKET),
      Lookup(0),
      Staging(),
      Connected(0),
      ServerAddress(0),
      ServerText(),
      PeerAddress(0),
      ReceiveBufferSize(4096),
      SendBufferSize(4096),
      ReceiveRing(),
      SendRing(),
      SendWrite(0),
      SendRead(0),
      ReceiveWrite(0),
      ReceiveRead(0)
{
    std::strcpy(ServerText, "127.0.0.1");
}

TcpIpLink::~TcpIpLink()
{
    Close();
}

int TcpIpLink::Init()
{
    // A repeated call must stop here, or the next line would forget an open socket without closing
    // it.
    if (Started) return 1;
    Socket = platform::NO_SOCKET;
    Started = 1;
    return 1;
}

void TcpIpLink::Set_Server_Address(const char* text)
{
    if (!text) text = "";
    std::strncpy(ServerText, text, sizeof ServerText - 1);
    // strncpy adds no terminator when the text fills the space, so a long name is cut to 39
    // characters here.
    ServerText[sizeof ServerText - 1] = '\0';
}

void TcpIpLink::Empty_Rings()
{
    SendWrite = SendRead = ReceiveWrite = ReceiveRead = 0;
    for (int i = 0; i < LINK_RING_ENTRIES; ++i) {
        SendRing[i].Flags = 0;
        SendRing[i].Length = 0;
        ReceiveRing[i].Flags = 0;
        ReceiveRing[i].Length = 0;
    }
}

// Restarts the link from nothing. A dotted address connects at once, while a host name leaves
// Connected at 0 until the look-up message arrives. Connected therefore means that the peer's
// address is known, not that the peer has answered.
void TcpIpLink::Start_Client()
{
    Empty_Rings();
    Connected = 0;
    // A socket left from an earlier start would keep the game port taken.
    if (Socket != platform::NO_SOCKET) {
        platform::Udp_Close(Socket);
        Socket = platform::NO_SOCKET;
    }
    if (Lookup) {
        platform::Cancel_Lookup(Lookup);
        Lookup = 0;
    }
    platform::NetAddress bind;
    bind.Address = Bind_Address();
    bind.Port = InternetGamePort;
    Socket = platform::Udp_Open(bind);
    if (Socket == platform::NO_SOCKET) return;
    // Reading is driven by these events alone, so a socket that cannot deliver them is closed
    // again.
    if (!platform::Udp_Select_Events(Socket, platform::Main_Window_Handle(), LINK_MESSAGE_SOCKET)) {
        platform::Udp_Close(Socket);
        Socket = platform::NO_SOCKET;
        return;
    }
    uint32_t address = 0;
    if (platform::Parse_IPv4(ServerText, &address)) {
        ServerAddress = address;
        PeerAddress = address;
        Connected = 1;
        return;
    }
    Lookup = platform::Resolve_Host_Async(ServerText, platform::Main_Window_Handle(), LINK_MESSAGE_LOOKUP);
}

void TcpIpLink::Start_Server()
{
    Start_Client();
    Empty_Rings();
}

void TcpIpLink::Receive_One()
{
    platform::NetAddress from;
    const int32_t got = platform::Udp_Receive_From(Socket, Staging, int32_t(sizeof Staging), &from);
    if (got == platform::NET_FAILED) {
        platform::Udp_Take_Error(Socket);
        return;
    }
    if (got == platform::NET_WOULD_BLOCK) return;
    const int32_t length = got > LINK_DATAGRAM_SIZE ? LINK_DATAGRAM_SIZE : got;
    if (!Ours(Staging, length)) return;
    // The peer follows the latest accepted datagram, even one dropped below for want of a slot.
    // Only the address is taken; replies still go to InternetGamePort.
    PeerAddress = from.Address;
    Entry& entry = ReceiveRing[ReceiveWrite];
    // A used slot at the write position means all 16 are waiting: the new datagram is dropped and
    // the older ones keep their order.
    if (entry.Flags & 1) return;
    std::memcpy(entry.Data, Staging, size_t(length));
    entry.Length = length;
    entry.Flags = 1;
    ReceiveWrite = (ReceiveWrite + 1) % LINK_RING_ENTRIES;
}

void TcpIpLink::Flush_Send_Ring()
{
    if (Socket == platform::NO_SOCKET) return;
    platform::NetAddress to;
    to.Address = PeerAddress;
    to.Port = InternetGamePort;
    while (SendRing[SendRead].Flags & 1) {
        Entry& entry = SendRing[SendRead];
        const int32_t sent = platform::Udp_Send_To(Socket, to, entry.Data, entry.Length);
        // The slot stays in use and SendRead stays put, so the next writable event resumes with
        // this same datagram.
        if (sent == platform::NET_WOULD_BLOCK) return;
        if (sent < 0) {
            platform::Udp_Take_Error(Socket);
            return;
        }
        entry.Flags = 0;
        SendRead = (SendRead + 1) % LINK_RING_ENTRIES;
    }
}

intptr_t TcpIpLink::Handle_Window_Message(platform::WindowHandle, uint32_t message, uintptr_t wparam, intptr_t lparam)
{
    if (message == LINK_MESSAGE_LOOKUP) {
        // Only the outstanding look-up may set the addresses; a late answer to a cancelled one
        // carries another number.
        if (Lookup == 0 || int32_t(wparam) != Lookup) return 0;
        Lookup = 0;
        uint32_t address = 0;
        if ((uint32_t(lparam) >> 16) == 0 && platform::Take_Resolved_Address(int32_t(wparam), &address)) {
            ServerAddress = address;
            PeerAddress = address;
            Connected = 1;
        }
        return 0;
    }
    if (message != LINK_MESSAGE_SOCKET || Socket == platform::NO_SOCKET) return 0;
    // The high half of lparam holds the error and the low half the event.
    if ((uint32_t(lparam) >> 16) != 0) {
        platform::Udp_Take_Error(Socket);
        return 0;
    }
    const int32_t event = int32_t(lparam & 0xFFFF);
    if (event == platform::NET_FD_READ) Receive_One();
    if (event == platform::NET_FD_WRITE) Flush_Send_Ring();
    return 0;
}

// Takes one datagram per call. If the buffer is shorter than the datagram the rest is lost, since
// the slot is freed either way. Ours admits nothing under two bytes, so 0 for a positive length
// means the ring was empty.
int32_t TcpIpLink::Read(void* buffer, int32_t length)
{
    Keyboard::Check();
    Entry& entry = ReceiveRing[ReceiveRead];
    if (!(entry.Flags & 1)) return 0;
    int32_t count = entry.Length < length ? entry.Length : length;
    if (count < 0) count = 0;
    if (count > 0 && buffer) std::memcpy(buffer, entry.Data, size_t(count));
    entry.Flags = 0;
    ReceiveRead = (ReceiveRead + 1) % LINK_RING_ENTRIES;
    return count;
}

void TcpIpLink::Write(const void* data, int32_t length)
{
    Entry& entry = SendRing[SendWrite];
    if (!(entry.Flags & 1) && data && length >= 0) {
        const int32_t count = length > LINK_DATAGRAM_SIZE ? LINK_DATAGRAM_SIZE : length;
        std::memcpy(entry.Data, data, size_t(count));
        entry.Length = count;
        entry.Flags = 1;
        SendWrite = (SendWrite + 1) % LINK_RING_ENTRIES;
    }
    // Sent even when nothing was queued, which gives datagrams held back by an earlier full socket
    // another chance.
    platform::Send_Message(platform::Main_Window_Handle(), LINK_MESSAGE_SOCKET, 0, platform::NET_FD_WRITE);
    Keyboard::Check();
}

void TcpIpLink::Close()
{
    if (!Started) return;
    if (Lookup) {
        platform::Cancel_Lookup(Lookup);
        Lookup = 0;
    }
    if (Socket != platform::NO_SOCKET) {
        platform::Udp_Close(Socket);
        Socket = platform::NO_SOCKET;
    }
    Started = 0;
    Connected = 0;
}

intptr_t Link_Window_Procedure(platform::WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam)
{
    if (message >= LINK_MESSAGE_FIRST && message <= LINK_MESSAGE_LAST) {
        return InternetLink.Handle_Window_Message(window, message, wparam, lparam);
    }
    return platform::Default_Window_Procedure(window, message, wparam, lparam);
}

bool Install_Link_Window()
{
    if (platform::Main_Window_Handle()) return true;
    return platform::Create_Main_Window("korvane", 640, 400, Link_Window_Procedure) != nullptr;
}
