/*
 * Carries packets between two runners on one machine over a Unix stream socket. A stream keeps no
 * packet borders, so Direct_Send puts a four-byte length before each packet and Direct_Receive
 * cuts packets back out of Input, which Fill appends to. A failed send, the end of the stream or
 * an oversized length closes the link, and sends and receives then return 0 until Open succeeds
 * again.
 */
#include "tools/simrun/pairlink.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int32_t LARGEST_PACKET = 4096;

bool Address(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // The path must be shorter than the field, so that a zero from the memset still ends it.
    if (path.empty() || path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    return true;
}

bool Write_All(int socket, const uint8_t* data, size_t length)
{
    while (length > 0) {
        // MSG_NOSIGNAL makes a vanished peer an error here instead of a signal that ends the
        // process. A send may take only part, hence the loop.
        const ssize_t put = send(socket, data, length, MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        data += put;
        length -= size_t(put);
    }
    return true;
}

}  // namespace

PairLink::~PairLink() { Close(); }

void PairLink::Close()
{
    if (Socket >= 0) close(Socket);
    Socket = -1;
    // Bytes left from one connection must not be read as the start of a packet on the next.
    Input.clear();
}

bool PairLink::Open(const std::string& path, bool host, int32_t peer_id, std::string& error)
{
    Close();
    PeerId = peer_id;
    sockaddr_un address;
    if (!Address(path, address)) {
        error = "the pair's socket path is empty or too long";
        return false;
    }
    if (host) {
        // A socket file left by an earlier run would make bind fail.
        unlink(path.c_str());
        const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
        if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(listener, 1) != 0) {
            error = "cannot listen at " + path + ": " + std::strerror(errno);
            if (listener >= 0) close(listener);
            return false;
        }
        pollfd wait{listener, POLLIN, 0};
        if (poll(&wait, 1, 60000) == 1) Socket = accept(listener, nullptr, nullptr);
        close(listener);
        unlink(path.c_str());
        if (Socket < 0) error = "no runner joined at " + path;
        return Socket >= 0;
    }
    // About ten seconds of tries, 10 ms apart, so the joining side may start first.
    for (int tries = 0; tries < 1000 && Socket < 0; ++tries) {
        const int joiner = socket(AF_UNIX, SOCK_STREAM, 0);
        if (joiner < 0) break;
        if (connect(joiner, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            Socket = joiner;
            break;
        }
        close(joiner);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (Socket < 0) error = "no runner hosts at " + path;
    return Socket >= 0;
}

bool PairLink::Fill(int wait_ms)
{
    if (Socket < 0) return false;
    pollfd wait{Socket, POLLIN, 0};
    // Silence is not a lost link: true only means that the socket is still open.
    if (poll(&wait, 1, wait_ms) <= 0) return true;
    uint8_t chunk[4096];
    const ssize_t got = recv(Socket, chunk, sizeof chunk, MSG_DONTWAIT);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return true;
    if (got <= 0) {
        Close();
        return false;
    }
    Input.insert(Input.end(), chunk, chunk + got);
    return true;
}

int PairLink::Service()
{
    if (Socket < 0) return 0;
    while (Fill(0) && Socket >= 0) {
        pollfd wait{Socket, POLLIN, 0};
        if (poll(&wait, 1, 0) <= 0) break;
    }
    return Socket >= 0 ? 1 : 0;
}

int PairLink::Direct_Send(const void* data, int32_t length, int, int32_t id)
{
    if (Socket < 0 || length < 0 || length > LARGEST_PACKET || (id != -1 && id != PeerId)) return 0;
    // Lowest byte first: a length of 300 goes out as 44, 1, 0, 0.
    uint8_t header[4] = {uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16), uint8_t(length >> 24)};
    if (!Write_All(Socket, header, 4) || !Write_All(Socket, static_cast<const uint8_t*>(data), size_t(length))) {
        // Part of a packet may have gone out, and the peer could no longer find the next header.
        Close();
        return 0;
    }
    return 1;
}

int PairLink::Direct_Receive(void* buffer, int32_t* length, int32_t* id)
{
    for (int pass = 0; pass < 2; ++pass) {
        if (Input.size() >= 4) {
            const uint32_t size = uint32_t(Input[0]) | uint32_t(Input[1]) << 8 | uint32_t(Input[2]) << 16 |
                                  uint32_t(Input[3]) << 24;
            if (size > uint32_t(LARGEST_PACKET)) {
                // With a bad length the next header cannot be found, so the link is given up.
                Close();
                return 0;
            }
            if (Input.size() >= 4 + size_t(size)) {
                const int32_t room = *length;
                const int32_t taken = int32_t(size) < room ? int32_t(size) : room;
                std::memcpy(buffer, Input.data() + 4, size_t(taken));
                // The whole packet goes even when the buffer took less: 100 bytes into room for 60
                // hand over 60 and erase 104.
                Input.erase(Input.begin(), Input.begin() + 4 + size);
                *length = taken;
                *id = PeerId;
                return 1;
            }
        }
        // Nothing whole yet: a moment's wait keeps the runner's waits from
        // spinning.
        if (pass == 0 && !Fill(1)) return 0;
    }
    return 0;
}
