/*
 * Lets programs of one user send each other requests over Unix sequenced-packet sockets in a
 * directory private to that user. A program may listen on a service socket, for connects and
 * pokes, and on a window socket, for show commands, and may connect to the sockets of others.
 * Incoming requests are handled in Pump_Dde_Events, which calls the registered callbacks and
 * answers each with one byte. Outgoing ones block in Wait_Answer, which runs the same pump, so two
 * programs asking each other do not stall. Everything shares one State without a lock, so the
 * calls belong on one thread.
 */
#include "platform/dde.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace platform {

namespace {

// One message of the wire between our programs: a kind byte, then its body.
enum : uint8_t {
    MSG_CONNECT = 'C',  // topic NUL, service NUL
    MSG_POKE = 'P',     // format (4 bytes, little-endian), item NUL, data
    MSG_WINDOW = 'W',   // show command (4 bytes, little-endian)
    MSG_ACK = 'A',
    MSG_NACK = 'N',
};
constexpr int32_t NAME_MAX_LENGTH = 31;
// Beside the data there is room for 2 * 32 + 8 = 72 bytes. A poke needs 1 + 4 + 32 = 37 of them
// for its kind, format and item, a connect 1 + 32 + 32 = 65 for its kind and two names.
constexpr size_t MESSAGE_MAX = size_t(DDE_MAX_POKE) + 2 * (NAME_MAX_LENGTH + 1) + 8;

// A connection that another program opened to one of our listeners. Fd becomes -1 when it is
// closed, and the entry then stays in the list until the outermost pump sweeps it.
struct Peer {
    int Fd = -1;
    bool Window = false;  // came in on the window's socket
    // Set once the callback has accepted the connect; pokes before that are refused.
    bool Connected = false;
    // Set while a message of this peer is being handled. A nested pump passes over the peer
    // meanwhile, so its messages are handled one after the other.
    bool Busy = false;
    std::string Topic;
    std::string Service;
};

struct State {
    std::string Directory;
    bool DirectoryTried = false;
    int ServiceFd = -1;
    std::string ServicePath;
    std::string ServiceName;
    DdeCallback Callback = nullptr;
    int WindowFd = -1;
    std::string WindowPath;
    WindowRequestHandler WindowHandler = nullptr;
    // Held by pointer, so that the Peer a handler is working on stays where it is when a nested
    // pump accepts more and the vector grows.
    std::vector<std::unique_ptr<Peer>> Peers;
    // A closed slot is kept for Dde_Connect to use again; erasing it would shift the ids after it.
    std::vector<int> Conversations;  // index: id; -1 closed
    int PumpDepth = 0;
    // Held by pointer, so that a deeper pump adding its buffer does not move the one an outer pump
    // still refers to.
    std::vector<std::unique_ptr<std::vector<uint8_t>>> Buffers;
};

// Never destroyed: globals that end later may still disconnect.
State& The_State()
{
    static State* state = new State;
    return *state;
}

// Accepts 1 to 31 characters. Neither a slash nor a dot is among them, so a service name put into
// a path cannot lead out of the message directory.
bool Valid_Name(const char* name)
{
    if (!name || !*name) return false;
    int32_t length = 0;
    for (const char* p = name; *p; ++p, ++length) {
        const char c = *p;
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == '-' || c == ' ';
        if (!plain || length >= NAME_MAX_LENGTH) return false;
    }
    return true;
}

// Service names compare without regard to case, so the file holds them upper-case.
std::string Service_File(const char* name)
{
    // "My game" becomes "svc.MY_GAME".
    std::string file = "svc.";
    for (const char* p = name; *p; ++p) file += (*p >= 'a' && *p <= 'z') ? char(*p - 32) : (*p == ' ' ? '_' : *p);
    return file;
}

bool Same_Name(const std::string& a, const char* b)
{
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto up = [](char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; };
        if (up(a[i]) != up(b[i])) return false;
    }
    return true;
}

bool Make_Address(const std::string& path, sockaddr_un* address)
{
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    // One byte must be left for the closing NUL, which the memset above has already put there.
    if (path.size() >= sizeof address->sun_path) return false;
    std::memcpy(address->sun_path, path.data(), path.size());
    return true;
}

int Open_Socket()
{
    // Sequenced packets keep message borders, so one recv takes one message and no length has to
    // be sent. Close-on-exec keeps the socket out of programs begun by Start_Process, and
    // non-blocking mode lets the pump read until nothing is left.
    return socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
}

int Connect_Path(const std::string& path)
{
    sockaddr_un address;
    if (!Make_Address(path, &address)) return -1;
    const int fd = Open_Socket();
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A listener at the path; -1 with errno when it cannot be had. A socket
// nobody listens on any more is taken over; a live one is left alone.
int Listen_Path(const std::string& path, bool* taken)
{
    *taken = false;
    sockaddr_un address;
    if (!Make_Address(path, &address)) return -1;
    // Two tries at most: when the first meets a left-over socket file, the file is removed and the
    // second binds in its place.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = Open_Socket();
        if (fd < 0) return -1;
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            if (listen(fd, 16) == 0) return fd;
            close(fd);
            return -1;
        }
        close(fd);
        if (errno != EADDRINUSE) return -1;
        // A socket file stays on disk after its program ends, and bind refuses it just like one in
        // use. A connect that succeeds shows that somebody still listens there.
        const int probe = Connect_Path(path);
        if (probe >= 0) {
            close(probe);
            *taken = true;
            return -1;
        }
        unlink(path.c_str());
    }
    return -1;
}

// False when there was nothing to take down.
bool Close_Listener(int& fd, const std::string& path)
{
    if (fd < 0) return false;
    close(fd);
    // The caller's own descriptor becomes -1, so a second call returns false and cannot unlink a
    // file that another program has bound at the path since.
    fd = -1;
    unlink(path.c_str());
    return true;
}

// One message of its parts, whole or not at all: a full socket is waited on
// for up to a second.
bool Send_Message(int fd, iovec* parts, size_t count)
{
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = count;
    ssize_t total = 0;
    for (size_t i = 0; i < count; ++i) total += ssize_t(parts[i].iov_len);
    for (;;) {
        // Without MSG_NOSIGNAL, writing to a peer that has gone would raise SIGPIPE, which ends
        // the program by default; with it the send just fails.
        const ssize_t sent = sendmsg(fd, &message, MSG_NOSIGNAL);
        if (sent == total) return true;
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            if (poll(&p, 1, 1000) <= 0) return false;
            continue;
        }
        return false;
    }
}

bool Send_All(int fd, const std::vector<uint8_t>& message)
{
    // An iovec has no const form; sendmsg only reads through the pointer.
    iovec part{const_cast<uint8_t*>(message.data()), message.size()};
    return Send_Message(fd, &part, 1);
}

void Send_Byte(int fd, uint8_t byte) { Send_All(fd, std::vector<uint8_t>(1, byte)); }

void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    // The low byte goes first: 0x01020304 is sent as 04 03 02 01.
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

// The text at offset up to its NUL inside the message; false when it runs out.
bool Take_Text(const uint8_t* data, size_t length, size_t& offset, std::string& text)
{
    // The search ends at the message's length, so a text without a NUL is refused instead of being
    // read past the end.
    const void* end = offset < length ? std::memchr(data + offset, 0, length - offset) : nullptr;
    if (!end) return false;
    const size_t stop = size_t(static_cast<const uint8_t*>(end) - data);
    text.assign(reinterpret_cast<const char*>(data + offset), stop - offset);
    // Leaves the offset on the next field. With 'C', "ab", NUL, the text starts at 1, its NUL is
    // at 3 and the next text starts at 4.
    offset = stop + 1;
    return true;
}

// Answers each message that is not empty with one byte, MSG_ACK or MSG_NACK. What a peer may ask
// depends on the listener it came through: window commands on the window's socket, connects and
// pokes on the service's. The callback's verdict becomes the answer, and without a callback the
// answer is no. The request given to the callback points into the pump's buffer and local strings,
// so its pointers are good only until the callback returns.
void Handle_Message(State& s, Peer& peer, const uint8_t* data, size_t length)
{
    if (length < 1) return;
    size_t offset = 1;
    if (peer.Window) {
        if (data[0] != MSG_WINDOW || length != 5) return Send_Byte(peer.Fd, MSG_NACK);
        // The top byte is made unsigned before the shift, since a value of 128 or more shifted by
        // 24 would not fit an int. The bytes 05 00 00 00 give 5.
        const int32_t command = int32_t(data[1] | data[2] << 8 | data[3] << 16 | uint32_t(data[4]) << 24);
        if (s.WindowHandler) s.WindowHandler(command);
        return Send_Byte(peer.Fd, MSG_ACK);
    }
    if (data[0] == MSG_CONNECT) {
        std::string topic, service;
        // The topic comes before the service, as Send_Connect writes them. A second connect on the
        // same socket is refused and leaves the first names in place.
        bool ok = !peer.Connected && Take_Text(data, length, offset, topic) && Take_Text(data, length, offset, service);
        if (ok && s.Callback) {
            DdeRequest request{DDE_CONNECT, service.c_str(), topic.c_str(), "", 0, nullptr, 0};
            ok = s.Callback(request);
        } else {
            ok = false;
        }
        if (ok) {
            // Kept only after the callback has agreed; later pokes and the disconnect notice are
            // reported under these names.
            peer.Connected = true;
            peer.Topic = topic;
            peer.Service = service;
        }
        return Send_Byte(peer.Fd, ok ? MSG_ACK : MSG_NACK);
    }
    if (data[0] == MSG_POKE) {
        std::string item;
        // Five bytes are the kind and the format, which must be there before the format is read.
        bool ok = peer.Connected && length >= 5;
        uint32_t format = 0;
        if (ok) {
            format = uint32_t(data[1] | data[2] << 8 | data[3] << 16 | uint32_t(data[4]) << 24);
            offset = 5;
            ok = Take_Text(data, length, offset, item);
        }
        if (ok && s.Callback) {
            // The data is whatever follows the item's NUL. In a message of 18 bytes with the item
            // "ab" it starts at 1 + 4 + 3 = 8 and is 10 bytes long.
            DdeRequest request{DDE_POKE, peer.Service.c_str(), peer.Topic.c_str(), item.c_str(), format,
                               data + offset, int32_t(length - offset)};
            ok = s.Callback(request);
        } else {
            ok = false;
        }
        // The callback may have unregistered the service and so closed this peer. Fd is then -1
        // and the send fails without effect.
        return Send_Byte(peer.Fd, ok ? MSG_ACK : MSG_NACK);
    }
    Send_Byte(peer.Fd, MSG_NACK);
}

void Accept_All(State& s, int listener, bool window)
{
    if (listener < 0) return;
    for (;;) {
        // Accepted sockets do not take over the listener's flags on Linux, so both are asked for
        // again. The loop ends with the first failure, which is the usual sign that nobody else is
        // waiting.
        const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) return;
        auto peer = std::make_unique<Peer>();
        peer->Fd = fd;
        peer->Window = window;
        s.Peers.push_back(std::move(peer));
    }
}

// Waits for the answer byte of a request, serving our own side meanwhile:
// the pump runs when something of ours is ready, and every 5 ms at least.
bool Wait_Answer(int fd, uint32_t timeout_ms)
{
    // A steady clock, so that setting the system's time neither shortens nor stretches the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    std::vector<pollfd> fds;
    for (;;) {
        State& s = The_State();
        // Built anew on each round, because the pump may have accepted or closed sockets. Entry 0
        // is the awaited socket, the rest are ours.
        fds.assign(1, pollfd{fd, POLLIN, 0});
        if (s.ServiceFd >= 0) fds.push_back(pollfd{s.ServiceFd, POLLIN, 0});
        if (s.WindowFd >= 0) fds.push_back(pollfd{s.WindowFd, POLLIN, 0});
        // Busy peers are left out: the pump would not read them, so a waiting message of theirs
        // would end every poll at once and keep the loop spinning.
        for (auto& peer : s.Peers)
            if (peer->Fd >= 0 && !peer->Busy) fds.push_back(pollfd{peer->Fd, POLLIN, 0});
        const int ready = poll(fds.data(), fds.size(), 5);
        if (ready < 0 && errno != EINTR) return false;
        if (ready > 0 && fds[0].revents) {
            // The answer is looked at before the pump runs, so one that is already here is not
            // delayed by callbacks.
            uint8_t answer = 0;
            const ssize_t got = recv(fd, &answer, 1, MSG_DONTWAIT);
            if (got == 1) return answer == MSG_ACK;
            // A closed connection or a real error can bring no answer any more; the other errors
            // only mean another round.
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return false;
        }
        bool ours = ready == 0;
        for (size_t i = 1; i < fds.size() && !ours; ++i) ours = fds[i].revents != 0;
        if (ours) Pump_Dde_Events();
        // Tested at the end of a round, so even a timeout of 0 gets one look. Time spent in
        // callbacks counts.
        if (std::chrono::steady_clock::now() >= deadline) return false;
    }
}

int Conversation_Fd(DdeConversation conversation)
{
    State& s = The_State();
    // Ids never handed out and closed ones both answer -1, so callers have one test to make.
    if (conversation < 0 || size_t(conversation) >= s.Conversations.size()) return -1;
    return s.Conversations[size_t(conversation)];
}

std::string Window_Prefix() { return "win."; }

}  // namespace

// Chooses the directory once and remembers the outcome, failure included: after a failed check,
// later calls answer null until Reset_Dde_State. An explicit setting in the environment goes
// before TMPDIR, and that before /tmp. The user id in the default name keeps the users of one
// machine apart. The pointer belongs to State and is good until the reset.
const char* Dde_Directory()
{
    State& s = The_State();
    if (s.DirectoryTried) return s.Directory.empty() ? nullptr : s.Directory.c_str();
    s.DirectoryTried = true;
    std::string dir;
    if (const char* given = std::getenv("KORVANE_DDE_DIR"); given && *given) {
        dir = given;
    } else {
        const char* tmp = std::getenv("TMPDIR");
        dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/korvane-dde-" + std::to_string(getuid());
    }
    // The result is not needed: the directory usually exists already, and the check below decides
    // either way.
    mkdir(dir.c_str(), 0700);
    // lstat looks at a link itself, so a symbolic link in the directory's place is refused. The
    // mask 077 covers every right of group and others: mode 0700 passes, 0750 does not.
    struct stat info;
    // Others must not be able to pose as a service of ours.
    if (lstat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() ||
        (info.st_mode & 077) != 0) {
        std::fprintf(stderr, "korvane: the message directory %s is not private\n", dir.c_str());
        return nullptr;
    }
    s.Directory = dir;
    return s.Directory.c_str();
}

// A program has at most one service, so a second registration fails until the first is taken down.
// State is filled in only once the listener exists. DDE_TAKEN means that another program answered
// at the path.
DdeRegisterResult Dde_Register_Service(const char* name, DdeCallback callback)
{
    State& s = The_State();
    const char* dir = Dde_Directory();
    if (!dir || !Valid_Name(name) || s.ServiceFd >= 0) return DDE_REGISTER_FAILED;
    bool taken = false;
    const std::string path = std::string(dir) + "/" + Service_File(name);
    const int fd = Listen_Path(path, &taken);
    if (fd < 0) return taken ? DDE_TAKEN : DDE_REGISTER_FAILED;
    s.ServiceFd = fd;
    s.ServicePath = path;
    s.ServiceName = name;
    s.Callback = callback;
    return DDE_REGISTERED;
}

void Dde_Unregister_Service()
{
    State& s = The_State();
    if (!Close_Listener(s.ServiceFd, s.ServicePath)) return;
    s.ServiceName.clear();
    s.Callback = nullptr;
    // The callback is gone by now, so these peers close without a DDE_DISCONNECT. They are marked
    // and not erased, because this may be called from a callback while the pump is walking the
    // list.
    for (auto& peer : s.Peers) {
        if (!peer->Window && peer->Fd >= 0) {
            close(peer->Fd);
            peer->Fd = -1;
        }
    }
}

namespace {

// The socket of a new conversation with the service, its connect message
// sent; -1 when nobody serves the name or it is our own.
int Send_Connect(const char* service, const char* topic)
{
    State& s = The_State();
    const char* dir = Dde_Directory();
    // The topic is checked for length only, as it never becomes part of a path.
    if (!dir || !Valid_Name(service) || !topic || std::strlen(topic) > size_t(NAME_MAX_LENGTH)) return -1;
    if (s.ServiceFd >= 0 && Same_Name(s.ServiceName, service)) return -1;
    const int fd = Connect_Path(std::string(dir) + "/" + Service_File(service));
    if (fd < 0) return -1;
    std::vector<uint8_t> message(1, MSG_CONNECT);
    // The + 1 takes the NUL along, by which the receiver finds the end of the text.
    message.insert(message.end(), topic, topic + std::strlen(topic) + 1);
    message.insert(message.end(), service, service + std::strlen(service) + 1);
    if (!Send_All(fd, message)) {
        close(fd);
        return -1;
    }
    return fd;
}

// Keeps a poke within MESSAGE_MAX, beyond which the receiver would refuse it. Null data is allowed
// with a length of 0.
bool Poke_Checked(const char* item, const void* data, int32_t length)
{
    return item && std::strlen(item) <= size_t(NAME_MAX_LENGTH) && length >= 0 && length <= DDE_MAX_POKE &&
           (length == 0 || data);
}

// The head and the data go out as one message, the data never copied.
bool Send_Poke(int fd, const char* item, uint32_t format, const void* data, int32_t length)
{
    std::vector<uint8_t> head(1, MSG_POKE);
    Put32(head, format);
    head.insert(head.end(), item, item + std::strlen(item) + 1);
    iovec parts[2] = {{head.data(), head.size()}, {const_cast<void*>(data), size_t(length)}};
    return Send_Message(fd, parts, length > 0 ? 2 : 1);
}

}  // namespace

DdeConversation Dde_Connect(const char* service, const char* topic, uint32_t timeout_ms)
{
    State& s = The_State();
    const int fd = Send_Connect(service, topic);
    if (fd < 0) return NO_CONVERSATION;
    if (!Wait_Answer(fd, timeout_ms)) {
        close(fd);
        return NO_CONVERSATION;
    }
    // Searched after the wait, since callbacks run during it may have connected or disconnected
    // too. With 0, 1 and 2 handed out and 1 closed, the next id is 1, so an id must not be used
    // after its disconnect.
    for (size_t i = 0; i < s.Conversations.size(); ++i) {
        if (s.Conversations[i] < 0) {
            s.Conversations[i] = fd;
            return DdeConversation(i);
        }
    }
    s.Conversations.push_back(fd);
    return DdeConversation(s.Conversations.size() - 1);
}

// False stands alike for a closed id, arguments out of range, a failed send, a refusal and a
// timeout. The conversation stays open in each case.
bool Dde_Poke(DdeConversation conversation, const char* item, uint32_t format, const void* data, int32_t length,
              uint32_t timeout_ms)
{
    const int fd = Conversation_Fd(conversation);
    if (fd < 0 || !Poke_Checked(item, data, length)) return false;
    return Send_Poke(fd, item, format, data, length) && Wait_Answer(fd, timeout_ms);
}

// Sends the connect and the poke back to back, so the server can take both in one pump, then reads
// the two answers in order. No yes to the connect in time gives DDE_NOT_CONNECTED. Once connected,
// a poke that was not sent, was refused or went unanswered gives DDE_POKE_REFUSED. The socket is
// closed at the end, so no conversation id is used up.
DdePokeResult Dde_Connect_Poke(const char* service, const char* topic, const char* item, uint32_t format,
                               const void* data, int32_t length, uint32_t connect_timeout_ms, uint32_t poke_timeout_ms)
{
    const int fd = Send_Connect(service, topic);
    if (fd < 0) return DDE_NOT_CONNECTED;
    // The server answers the connect first; a poke behind a refused one is
    // refused unseen.
    const bool sent = Poke_Checked(item, data, length) && Send_Poke(fd, item, format, data, length);
    DdePokeResult result = DDE_NOT_CONNECTED;
    if (Wait_Answer(fd, connect_timeout_ms)) {
        result = sent && Wait_Answer(fd, poke_timeout_ms) ? DDE_POKE_DONE : DDE_POKE_REFUSED;
    }
    close(fd);
    return result;
}

void Dde_Disconnect(DdeConversation conversation)
{
    const int fd = Conversation_Fd(conversation);
    if (fd < 0) return;
    // No message says goodbye: the other side's pump reads the end of the connection and reports
    // DDE_DISCONNECT.
    close(fd);
    The_State().Conversations[size_t(conversation)] = -1;
}

// Accepts the waiting connections, then reads each peer until nothing is left. Runs nested when a
// callback waits for an answer of its own.
void Pump_Dde_Events()
{
    State& s = The_State();
    Accept_All(s, s.ServiceFd, false);
    Accept_All(s, s.WindowFd, true);
    ++s.PumpDepth;
    // One buffer per nesting level, kept: the pump runs on every message pass.
    if (s.Buffers.size() < size_t(s.PumpDepth)) s.Buffers.push_back(std::make_unique<std::vector<uint8_t>>(MESSAGE_MAX + 1));
    std::vector<uint8_t>& buffer = *s.Buffers[size_t(s.PumpDepth - 1)];
    // A callback may poke and so pump again: peers are kept by index and
    // only swept at the outermost level.
    for (size_t i = 0; i < s.Peers.size(); ++i) {
        Peer* peer = s.Peers[i].get();
        if (peer->Busy || peer->Fd < 0) continue;
        for (;;) {
            const ssize_t got = recv(peer->Fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                // Noted before the flags are cleared: only a peer whose connect was accepted is
                // reported as gone.
                const bool told = peer->Connected && !peer->Window;
                close(peer->Fd);
                peer->Fd = -1;
                peer->Connected = false;
                if (told && s.Callback) {
                    DdeRequest request{DDE_DISCONNECT, peer->Service.c_str(), peer->Topic.c_str(), "", 0, nullptr, 0};
                    s.Callback(request);
                }
                break;
            }
            // The buffer is one byte larger than the limit, so a message that is too long shows up
            // as MESSAGE_MAX + 1 and is not mistaken for a full one.
            if (size_t(got) > MESSAGE_MAX) {
                Send_Byte(peer->Fd, MSG_NACK);
                continue;
            }
            peer->Busy = true;
            Handle_Message(s, *peer, buffer.data(), size_t(got));
            peer = s.Peers[i].get();
            peer->Busy = false;
            // The callback may have closed this very peer by unregistering the service.
            if (peer->Fd < 0) break;
        }
    }
    // An outer pump still walks the list by index, so closed peers are dropped only when the last
    // level ends.
    if (--s.PumpDepth == 0) {
        std::vector<std::unique_ptr<Peer>> kept;
        for (auto& peer : s.Peers)
            if (peer->Fd >= 0) kept.push_back(std::move(peer));
        s.Peers = std::move(kept);
    }
}

// Sleeps until a socket of ours has something or the time is up, and handles nothing itself; the
// work is left to Pump_Dde_Events.
void Wait_Dde_Events(int32_t milliseconds)
{
    State& s = The_State();
    std::vector<pollfd> fds;
    if (s.ServiceFd >= 0) fds.push_back(pollfd{s.ServiceFd, POLLIN, 0});
    if (s.WindowFd >= 0) fds.push_back(pollfd{s.WindowFd, POLLIN, 0});
    for (auto& peer : s.Peers)
        if (peer->Fd >= 0 && !peer->Busy) fds.push_back(pollfd{peer->Fd, POLLIN, 0});
    if (fds.empty()) {
        // A negative time would make this poll, which has no sockets, sleep without end.
        if (milliseconds > 0) poll(nullptr, 0, milliseconds);
        return;
    }
    poll(fds.data(), fds.size(), milliseconds);
}

// Makes a socket named after the process id and beside it a text file with the class name and
// title, one per line, which is why neither may contain a line break. Process 1234 gets "win.1234"
// and "win.1234.txt", and 1234 is the id other programs use. An earlier registration is taken down
// first and does not come back if the new one fails.
bool Register_Top_Window(const char* class_name, const char* title, WindowRequestHandler handler)
{
    State& s = The_State();
    const char* dir = Dde_Directory();
    if (!dir || !class_name || !title || std::strchr(class_name, '\n') || std::strchr(title, '\n')) return false;
    Unregister_Top_Window();
    const std::string base = std::string(dir) + "/" + Window_Prefix() + std::to_string(getpid());
    bool taken = false;
    const int fd = Listen_Path(base, &taken);
    if (fd < 0) return false;
    const std::string info = base + ".txt";
    // Written under another name and then renamed, so a search finds either no file or a whole
    // one. Find_Top_Window passes over names ending in ".new".
    const std::string temporary = info + ".new";
    FILE* file = std::fopen(temporary.c_str(), "w");
    if (!file) {
        close(fd);
        unlink(base.c_str());
        return false;
    }
    std::fprintf(file, "%s\n%s\n", class_name, title);
    std::fclose(file);
    std::rename(temporary.c_str(), info.c_str());
    s.WindowFd = fd;
    s.WindowPath = base;
    s.WindowHandler = handler;
    return true;
}

void Unregister_Top_Window()
{
    State& s = The_State();
    if (!Close_Listener(s.WindowFd, s.WindowPath)) return;
    unlink((s.WindowPath + ".txt").c_str());
    s.WindowHandler = nullptr;
}

namespace {

std::string Window_Path(ForeignWindow window)
{
    const char* dir = Dde_Directory();
    if (!dir || window <= 0) return std::string();
    return std::string(dir) + "/" + Window_Prefix() + std::to_string(window);
}

// Sends one command and waits up to two seconds for the handler's program to answer. An id that is
// this program's own, or that nobody listens on, gives false.
bool Window_Request(ForeignWindow window, int32_t command)
{
    const std::string path = Window_Path(window);
    if (path.empty() || path == The_State().WindowPath) return false;
    const int fd = Connect_Path(path);
    if (fd < 0) return false;
    std::vector<uint8_t> message(1, MSG_WINDOW);
    Put32(message, uint32_t(command));
    const bool ok = Send_All(fd, message) && Wait_Answer(fd, 2000);
    close(fd);
    return ok;
}

}  // namespace

bool Is_Top_Window(ForeignWindow window)
{
    const std::string path = Window_Path(window);
    if (path.empty()) return false;
    // Connecting is the whole test; the other side sees a peer that comes and goes without a
    // message.
    const int fd = Connect_Path(path);
    if (fd < 0) return false;
    close(fd);
    return true;
}

ForeignWindow Find_Top_Window(const char* class_name, const char* title)
{
    const char* dir = Dde_Directory();
    if (!dir || !class_name || !title) return 0;
    DIR* folder = opendir(dir);
    if (!folder) return 0;
    // The lowest id wins, so every look sees the same window.
    ForeignWindow found = 0;
    const std::string prefix = Window_Prefix();
    while (dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        // The shortest name that passes is the prefix, one digit and ".txt": "win.7.txt" has 4 + 5
        // characters.
        if (name.compare(0, prefix.size(), prefix) != 0 || name.size() < prefix.size() + 5 ||
            name.compare(name.size() - 4, 4, ".txt") != 0)
            continue;
        const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - 4);
        // Nine digits stay below 1,000,000,000 and so fit 32 bits.
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
        const ForeignWindow id = ForeignWindow(std::atol(digits.c_str()));
        FILE* file = std::fopen((std::string(dir) + "/" + name).c_str(), "r");
        if (!file) continue;
        char lines[2][256] = {{0}, {0}};
        bool read = std::fgets(lines[0], sizeof lines[0], file) && std::fgets(lines[1], sizeof lines[1], file);
        std::fclose(file);
        if (!read) continue;
        for (auto& line : lines) line[std::strcspn(line, "\n")] = 0;
        if (std::strcmp(lines[0], class_name) != 0 || std::strcmp(lines[1], title) != 0) continue;
        // A text file can outlive its program, so the socket is tried as well. That comes last,
        // after ids above the best so far have been dropped without a connection.
        if (id <= 0 || (found && id > found) || !Is_Top_Window(id)) continue;
        found = id;
    }
    closedir(folder);
    return found;
}

bool Raise_Top_Window(ForeignWindow window) { return Window_Request(window, 0); }

bool Show_Top_Window(ForeignWindow window, int32_t show_command) { return Window_Request(window, show_command); }

// True means that the program was started, not that it did its work. The path is used as given,
// without a search through PATH, and is the only argument.
bool Start_Process(const char* path, const char* directory)
{
    if (!path || !*path) return false;
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return false;
    // The folder changes in the new process alone; ours stays where it is.
    if (directory && *directory && posix_spawn_file_actions_addchdir_np(&actions, directory) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return false;
    }
    char* argv[] = {const_cast<char*>(path), nullptr};
    pid_t pid = 0;
    const int result = posix_spawn(&pid, path, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    return result == 0;
}

// Brings the state back to the start, so that the directory is chosen afresh at next use. Not for
// use inside a callback, because the running pump still refers to a Peer that is freed here.
void Reset_Dde_State()
{
    State& s = The_State();
    Dde_Unregister_Service();
    Unregister_Top_Window();
    for (auto& peer : s.Peers)
        if (peer->Fd >= 0) close(peer->Fd);
    s.Peers.clear();
    for (int& fd : s.Conversations)
        if (fd >= 0) close(fd);
    s.Conversations.clear();
    s.DirectoryTried = false;
    s.Directory.clear();
}

}  // namespace platform
