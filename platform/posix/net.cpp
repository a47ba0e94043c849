/*
 * Opens and uses IPv4 UDP sockets, resolves host names, and turns socket readiness into posted
 * window messages. Udp_Select_Events ties a socket to a window and message; Pump_Socket_Events
 * polls those sockets and posts what became ready, while sends and receives set the flags that
 * decide what the next pump may post. That table is shared under Select_Lock. A name lookup runs
 * on its own thread, posts its id when finished, and leaves its answer under LookupLock for
 * Take_Resolved_Address. Addresses and ports are in host byte order everywhere but inside
 * sockaddr_in.
 */
#include "platform/net.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

namespace {

sockaddr_in To_Sockaddr(const NetAddress& address)
{
    sockaddr_in in;
    std::memset(&in, 0, sizeof in);
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = htonl(address.Address);
    in.sin_port = htons(address.Port);
    return in;
}

NetAddress From_Sockaddr(const sockaddr_in& in)
{
    NetAddress address;
    address.Address = ntohl(in.sin_addr.s_addr);
    address.Port = ntohs(in.sin_port);
    return address;
}

// The event state of one selected socket. Entries are found by descriptor number, so an entry must
// not outlive its socket.
struct Selected {
    NetSocket Socket = NO_SOCKET;
    WindowHandle Window = nullptr;
    uint32_t Message = 0;
    // Set when a read message is posted and cleared by the next receive call, so waiting datagrams
    // do not flood the window with messages.
    bool ReadPosted = false;
    // Set when a send was turned away. Only then does the pump ask for POLLOUT, and it clears the
    // flag as it posts the write message.
    bool WriteBlocked = false;
    // While set, sends answer NET_WOULD_BLOCK without reaching the kernel, and the pump posts no
    // write message.
    bool Held = false;
};

// Never destroyed: a socket held by another global may close after this
// file's statics would be gone.
std::mutex& Select_Lock()
{
    static std::mutex* lock = new std::mutex;
    return *lock;
}
std::vector<Selected>& Selected_Sockets()
{
    static std::vector<Selected>* sockets = new std::vector<Selected>;
    return *sockets;
}

// The caller holds Select_Lock and keeps it while using the pointer: adding or erasing an entry
// can move the others.
Selected* Find_Selected(NetSocket socket)
{
    for (Selected& s : Selected_Sockets()) {
        if (s.Socket == socket) return &s;
    }
    return nullptr;
}

// Shared by the map and the worker thread, so erasing the map entry leaves the worker with a live
// object to write to.
struct Lookup {
    // Atomic because the worker reads it without holding LookupLock.
    std::atomic<bool> Cancelled{false};
    bool Done = false;
    bool Found = false;
    uint32_t Address = 0;
};

std::mutex LookupLock;
std::map<int32_t, std::shared_ptr<Lookup>> Lookups;
// Ids start at 1, since 0 is how Resolve_Host_Async reports that no lookup began.
int32_t NextLookup = 1;

}  // namespace

NetSocket Udp_Open(const NetAddress& bind_to)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return NO_SOCKET;
    // Without this option the kernel refuses sends to a broadcast address.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    const sockaddr_in in = To_Sockaddr(bind_to);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&in), sizeof in) != 0) {
        ::close(fd);
        return NO_SOCKET;
    }
    return fd;
}

void Udp_Close(NetSocket socket)
{
    if (socket < 0) return;
    // Deselect before closing: the kernel may give the same number to the next socket, which would
    // then inherit this window and these flags.
    Udp_Select_Events(socket, nullptr, 0);
    ::close(socket);
}

// Asks the kernel, so a socket bound to port 0 answers with the port it was actually given. A null
// out only tests the socket.
bool Udp_Local_Address(NetSocket socket, NetAddress* out)
{
    sockaddr_in in;
    socklen_t size = sizeof in;
    if (socket < 0 || ::getsockname(socket, reinterpret_cast<sockaddr*>(&in), &size) != 0) return false;
    if (out) *out = From_Sockaddr(in);
    return true;
}

int32_t Udp_Send_To(NetSocket socket, const NetAddress& to, const void* data, int32_t length)
{
    // Null data is accepted with length 0, because an empty datagram is valid in UDP.
    if (socket < 0 || length < 0 || (length > 0 && !data)) return NET_FAILED;
    const sockaddr_in in = To_Sockaddr(to);
    {
        std::lock_guard<std::mutex> guard(Select_Lock());
        Selected* selected = Find_Selected(socket);
        if (selected && selected->Held) {
            // Remembering the refused send lets the first pump after the hold ends post a write
            // message.
            selected->WriteBlocked = true;
            return NET_WOULD_BLOCK;
        }
    }
    for (;;) {
        const ssize_t sent = ::sendto(socket, data, size_t(length), MSG_NOSIGNAL,
                                      reinterpret_cast<const sockaddr*>(&in), sizeof in);
        if (sent >= 0) return int32_t(sent);
        if (errno == EINTR) continue;
        // ENOBUFS means a full queue, so it is treated as a wait for room and not as a failure.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS) {
            std::lock_guard<std::mutex> guard(Select_Lock());
            if (Selected* selected = Find_Selected(socket)) selected->WriteBlocked = true;
            return NET_WOULD_BLOCK;
        }
        return NET_FAILED;
    }
}

int32_t Udp_Receive_From(NetSocket socket, void* buffer, int32_t size, NetAddress* from)
{
    if (socket < 0 || size < 0 || (size > 0 && !buffer)) return NET_FAILED;
    {
        // Read: the next datagram may post its FD_READ.
        std::lock_guard<std::mutex> guard(Select_Lock());
        if (Selected* selected = Find_Selected(socket)) selected->ReadPosted = false;
    }
    for (;;) {
        sockaddr_in in;
        socklen_t in_size = sizeof in;
        // MSG_TRUNC makes the kernel answer the datagram's full length even when the buffer is
        // smaller: 600 bytes read into 512 answer 600, with 512 stored. A result above size
        // therefore means the tail is lost.
        const ssize_t got = ::recvfrom(socket, buffer, size_t(size), MSG_TRUNC,
                                       reinterpret_cast<sockaddr*>(&in), &in_size);
        if (got >= 0) {
            if (from) *from = From_Sockaddr(in);
            return got > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(got);
        }
        if (errno == EINTR) continue;
        // A refused earlier send reports here on Linux; it says nothing about this receive.
        if (errno == ECONNREFUSED) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return NET_WOULD_BLOCK;
        return NET_FAILED;
    }
}

bool Parse_IPv4(const char* text, uint32_t* address)
{
    if (!text) return false;
    uint32_t value = 0;
    const char* p = text;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (*p != '.') return false;
            ++p;
        }
        if (*p < '0' || *p > '9') return false;
        uint32_t octet = 0;
        int digits = 0;
        while (*p >= '0' && *p <= '9') {
            octet = octet * 10 + uint32_t(*p++ - '0');
            // Checked at each digit, so octet cannot overflow: "256" fails on its value, "0001" on
            // its fourth digit. Leading zeros stay decimal, so "010" is 10.
            if (++digits > 3 || octet > 255) return false;
        }
        value = value << 8 | octet;
    }
    if (*p != '\0') return false;
    if (address) *address = value;
    return true;
}

int32_t Interface_Broadcast_Addresses(uint32_t* out, int32_t max)
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return 0;
    int32_t count = 0;
    for (ifaddrs* i = list; i && count < max; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        if (!(i->ifa_flags & IFF_BROADCAST) || !(i->ifa_flags & IFF_UP) || !i->ifa_broadaddr) continue;
        const uint32_t address = ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_broadaddr)->sin_addr.s_addr);
        bool seen = false;
        // Two interfaces on one network share a broadcast address, which is listed once.
        for (int32_t k = 0; k < count; ++k) seen = seen || out[k] == address;
        if (!seen) out[count++] = address;
    }
    ::freeifaddrs(list);
    return count;
}

bool Udp_Select_Events(NetSocket socket, WindowHandle window, uint32_t message)
{
    if (socket < 0) return false;
    std::lock_guard<std::mutex> guard(Select_Lock());
    Selected* selected = Find_Selected(socket);
    if (message == 0) {
        // The pointer's distance from the start of the vector is its index, which erase needs as
        // an iterator.
        if (selected) Selected_Sockets().erase(Selected_Sockets().begin() + (selected - Selected_Sockets().data()));
        return true;
    }
    if (!selected) {
        Selected_Sockets().push_back(Selected{});
        selected = &Selected_Sockets().back();
        selected->Socket = socket;
    }
    // Selecting again changes only the window and message; a pending read, a blocked write or a
    // hold carries over.
    selected->Window = window;
    selected->Message = message;
    return true;
}

// Works in two steps: events are gathered under Select_Lock, then posted with the lock released.
// The zero poll timeout means it does not wait for traffic.
void Pump_Socket_Events()
{
    struct Post {
        NetSocket Socket;
        WindowHandle Window;
        uint32_t Message;
        intptr_t LParam;
    };
    std::vector<Post> posts;
    {
        std::lock_guard<std::mutex> guard(Select_Lock());
        if (Selected_Sockets().empty()) return;
        // polled[i] belongs to entry i of the table. The lock stays held across poll so that the
        // two cannot drift apart.
        std::vector<pollfd> polled(Selected_Sockets().size());
        for (size_t i = 0; i < Selected_Sockets().size(); ++i) {
            const Selected& s = Selected_Sockets()[i];
            polled[i].fd = s.Socket;
            // A UDP socket is writable nearly all the time, so POLLOUT is requested only after a
            // refused send.
            polled[i].events = short(POLLIN | (s.WriteBlocked && !s.Held ? POLLOUT : 0));
            polled[i].revents = 0;
        }
        if (::poll(polled.data(), nfds_t(polled.size()), 0) <= 0) return;
        for (size_t i = 0; i < Selected_Sockets().size(); ++i) {
            Selected& s = Selected_Sockets()[i];
            const short got = polled[i].revents;
            // poll reports POLLERR without being asked. Reading SO_ERROR also clears the error, so
            // it is reported once.
            if (got & POLLERR) {
                int error = 0;
                socklen_t size = sizeof error;
                ::getsockopt(s.Socket, SOL_SOCKET, SO_ERROR, &error, &size);
                // The event sits in the low 16 bits and the error above it: error 111 gives
                // 0x6F0000 | NET_FD_READ.
                if (error != 0) posts.push_back({s.Socket, s.Window, s.Message, intptr_t(NET_FD_READ | (error & 0xFFFF) << 16)});
            }
            if ((got & POLLIN) && !s.ReadPosted) {
                s.ReadPosted = true;
                posts.push_back({s.Socket, s.Window, s.Message, NET_FD_READ});
            }
            if ((got & POLLOUT) && s.WriteBlocked) {
                s.WriteBlocked = false;
                posts.push_back({s.Socket, s.Window, s.Message, NET_FD_WRITE});
            }
        }
    }
    for (const Post& post : posts) {
        if (Post_Message(post.Window, post.Message, 0, post.LParam)) continue;
        // Not delivered (no window yet): the event is posted again later.
        std::lock_guard<std::mutex> guard(Select_Lock());
        // Searched again because the socket may have been closed while the lock was free.
        Selected* selected = Find_Selected(post.Socket);
        if (!selected) continue;
        if ((post.LParam & 0xFFFF) == NET_FD_READ) selected->ReadPosted = false;
        if ((post.LParam & 0xFFFF) == NET_FD_WRITE) selected->WriteBlocked = true;
    }
}

// Reading SO_ERROR resets it, so a second call answers 0 unless a new error came in between.
int32_t Udp_Take_Error(NetSocket socket)
{
    if (socket < 0) return 0;
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return 0;
    return error;
}

// Affects only a socket that is currently selected; deselecting it also drops the hold.
void Udp_Hold_Sends(NetSocket socket, bool hold)
{
    std::lock_guard<std::mutex> guard(Select_Lock());
    if (Selected* selected = Find_Selected(socket)) selected->Held = hold;
}

// getaddrinfo can block for long, so it runs on a detached thread. The message carries the id,
// with 0 for success or 0x10000 for failure as its last argument.
int32_t Resolve_Host_Async(const char* name, WindowHandle window, uint32_t message)
{
    if (!name) return 0;
    auto lookup = std::make_shared<Lookup>();
    int32_t id;
    {
        std::lock_guard<std::mutex> guard(LookupLock);
        id = NextLookup++;
        if (NextLookup <= 0) NextLookup = 1;
        // Entered before the thread starts, so the id is known by the time its message arrives.
        Lookups[id] = lookup;
    }
    // The thread needs its own copy, as the caller's text may be gone before it runs.
    std::string text = name;
    std::thread([lookup, text, id, window, message] {
        addrinfo hints;
        std::memset(&hints, 0, sizeof hints);
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_DGRAM;
        addrinfo* found = nullptr;
        const int error = ::getaddrinfo(text.c_str(), nullptr, &hints, &found);
        {
            std::lock_guard<std::mutex> guard(LookupLock);
            if (error == 0 && found && found->ai_addr) {
                lookup->Found = true;
                lookup->Address = ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
            }
            // Set on failure too, so that Take_Resolved_Address can remove the entry. It precedes
            // the message, so a receiver can collect the result at once.
            lookup->Done = true;
        }
        if (found) ::freeaddrinfo(found);
        if (!lookup->Cancelled) Post_Message(window, message, uintptr_t(id), lookup->Found ? 0 : intptr_t(1) << 16);
    }).detach();
    return id;
}

// Asking too early answers false and keeps the entry. Once the lookup is done the entry is
// removed, found or not, so an address can be taken only once.
bool Take_Resolved_Address(int32_t lookup, uint32_t* address)
{
    std::lock_guard<std::mutex> guard(LookupLock);
    auto found = Lookups.find(lookup);
    if (found == Lookups.end()) return false;
    const bool ok = found->second->Done && found->second->Found;
    if (ok && address) *address = found->second->Address;
    if (found->second->Done) Lookups.erase(found);
    return ok;
}

void Cancel_Lookup(int32_t lookup)
{
    std::lock_guard<std::mutex> guard(LookupLock);
    auto found = Lookups.find(lookup);
    if (found == Lookups.end()) return;
    // The resolver call itself runs on; the flag only keeps the worker from posting afterwards.
    found->second->Cancelled = true;
    Lookups.erase(found);
}

}  // namespace platform
