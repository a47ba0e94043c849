#include "platform/net.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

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

}  // namespace

NetSocket Udp_Open(const NetAddress& bind_to)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return NO_SOCKET;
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
    if (socket >= 0) ::close(socket);
}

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
    if (socket < 0 || length < 0 || (length > 0 && !data)) return NET_FAILED;
    const sockaddr_in in = To_Sockaddr(to);
    for (;;) {
        const ssize_t sent = ::sendto(socket, data, size_t(length), MSG_NOSIGNAL,
                                      reinterpret_cast<const sockaddr*>(&in), sizeof in);
        if (sent >= 0) return int32_t(sent);
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS) return NET_WOULD_BLOCK;
        return NET_FAILED;
    }
}

int32_t Udp_Receive_From(NetSocket socket, void* buffer, int32_t size, NetAddress* from)
{
    if (socket < 0 || size < 0 || (size > 0 && !buffer)) return NET_FAILED;
    for (;;) {
        sockaddr_in in;
        socklen_t in_size = sizeof in;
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
        for (int32_t k = 0; k < count; ++k) seen = seen || out[k] == address;
        if (!seen) out[count++] = address;
    }
    ::freeifaddrs(list);
    return count;
}

}  // namespace platform
