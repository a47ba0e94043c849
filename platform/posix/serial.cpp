#include "platform/serial.h"

#include <asm/ioctls.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/config.h"
#include "platform/headless/headless_serial.h"

// The arbitrary-speed form of the terminal settings, as the kernel defines it.
struct termios2 {
    tcflag_t c_iflag;
    tcflag_t c_oflag;
    tcflag_t c_cflag;
    tcflag_t c_lflag;
    cc_t c_line;
    cc_t c_cc[19];
    speed_t c_ispeed;
    speed_t c_ospeed;
};

#ifndef BOTHER
// Tells the kernel to take the speed from the numeric c_ispeed and c_ospeed fields.
#define BOTHER 0010000
#endif

namespace platform {

namespace {

// Not a descriptor, so it has to be recognized before a handle reaches a system call.
constexpr SerialHandle HEADLESS_PORT = 0x7FFFFF00;

struct PortState {
    // Bytes accepted by Serial_Write that the device has not taken yet, oldest first.
    std::vector<uint8_t> Pending;
    bool Pty = false;
    // The kernel's error counters as last seen; Serial_Take_Errors reports what changed since.
    serial_icounter_struct Counts{};
};

std::mutex PortLock;
std::map<int, PortState> Ports;

// The caller holds PortLock for as long as it uses the pointer, since Serial_Close erases the
// entry.
PortState* State_Of(SerialHandle port)
{
    auto found = Ports.find(port);
    return found == Ports.end() ? nullptr : &found->second;
}

// Matches exact speeds only; 0 sends Serial_Configure down the arbitrary-speed path.
speed_t Standard_Speed(int32_t baud)
{
    static const struct {
        int32_t Baud;
        speed_t Code;
    } speeds[] = {{50, B50},       {75, B75},         {110, B110},       {134, B134},      {150, B150},
                  {200, B200},     {300, B300},       {600, B600},       {1200, B1200},    {1800, B1800},
                  {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},  {38400, B38400},
                  {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}};
    for (const auto& s : speeds) {
        if (s.Baud == baud) return s.Code;
    }
    return 0;
}

}  // namespace

// Takes COM1 to COM9 in either case. A configured device wins; otherwise COM1 to COM4 fall back to
// /dev/ttyS0 to /dev/ttyS3, and the rest answer empty.
std::string Serial_Device(const char* port_name)
{
    if (!port_name) return {};
    // The tests stop at the first mismatch, so a short name is not read past its terminator.
    if ((port_name[0] != 'C' && port_name[0] != 'c') || (port_name[1] != 'O' && port_name[1] != 'o') ||
        (port_name[2] != 'M' && port_name[2] != 'm') || port_name[3] < '1' || port_name[3] > '9' || port_name[4]) {
        return {};
    }
    const int n = port_name[3] - '1';
    const std::string& named = Get_Config().ComPorts[n];
    if (!named.empty()) return named;
    if (n < 4) return "/dev/ttyS" + std::to_string(n);
    return {};
}

SerialHandle Serial_Open(const char* port_name)
{
    const std::string device = Serial_Device(port_name);
    if (device.empty()) return NO_SERIAL;
    if (device == "headless") return headless_serial::Open() ? HEADLESS_PORT : NO_SERIAL;
    // O_NONBLOCK keeps the open from waiting for a carrier, and O_NOCTTY keeps the device from
    // becoming the controlling terminal.
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return NO_SERIAL;
    termios t;
    // tcgetattr rejects anything that is not a terminal; TIOCEXCL then makes further ordinary
    // opens of the device fail.
    if (::tcgetattr(fd, &t) != 0 || ::ioctl(fd, TIOCEXCL) != 0) {
        ::close(fd);
        return NO_SERIAL;
    }
    ::cfmakeraw(&t);
    // CLOCAL ignores the carrier line, so losing it does not hang up the port; CREAD turns the
    // receiver on.
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &t);
    ::tcflush(fd, TCIOFLUSH);
    // Starting from the counters at open keeps earlier errors from being reported to this user.
    PortState state;
    int lines = 0;
    state.Pty = ::ioctl(fd, TIOCMGET, &lines) != 0;
    ::ioctl(fd, TIOCGICOUNT, &state.Counts);
    std::lock_guard<std::mutex> guard(PortLock);
    Ports[fd] = state;
    return fd;
}

void Serial_Close(SerialHandle port)
{
    if (port == HEADLESS_PORT) {
        headless_serial::Close();
        return;
    }
    if (port < 0) return;
    {
        std::lock_guard<std::mutex> guard(PortLock);
        // Erased before the close: once closed, the number may be reused by another open, whose
        // new state would then be erased.
        Ports.erase(port);
    }
    ::close(port);
}

// Starts from the port's current settings, so the raw mode set at open is kept. The headless port
// only checks that the speed is positive.
bool Serial_Configure(SerialHandle port, const SerialSettings& settings)
{
    if (port == HEADLESS_PORT) return settings.Baud > 0;
    termios t;
    if (port < 0 || ::tcgetattr(port, &t) != 0) return false;
    static const tcflag_t sizes[4] = {CS5, CS6, CS7, CS8};
    if (settings.WordLength < 5 || settings.WordLength > 8 || settings.StopBits < 1 || settings.StopBits > 2 ||
        settings.Baud <= 0) {
        return false;
    }
    // The range check above keeps the index within 0 to 3: a word length of 7 picks sizes[2], CS7.
    t.c_cflag = (t.c_cflag & ~tcflag_t(CSIZE)) | sizes[settings.WordLength - 5];
    if (settings.Parity) {
        t.c_cflag |= PARENB;
        t.c_iflag |= INPCK;
    } else {
        t.c_cflag &= ~tcflag_t(PARENB);
        t.c_iflag &= ~tcflag_t(INPCK);
    }
    if (settings.StopBits == 2) {
        t.c_cflag |= CSTOPB;
    } else {
        t.c_cflag &= ~tcflag_t(CSTOPB);
    }
    if (settings.HardwareFlow) {
        t.c_cflag |= CRTSCTS;
    } else {
        t.c_cflag &= ~tcflag_t(CRTSCTS);
    }
    const speed_t code = Standard_Speed(settings.Baud);
    if (code != 0) {
        ::cfsetispeed(&t, code);
        ::cfsetospeed(&t, code);
        return ::tcsetattr(port, TCSANOW, &t) == 0;
    }
    // Speeds such as 14400 and 28800 have no code of their own.
    termios2 t2;
    if (::ioctl(port, TCGETS2, &t2) != 0) return false;
    t2.c_iflag = t.c_iflag;
    t2.c_oflag = t.c_oflag;
    // For 14400 the standard speed bits are cleared, BOTHER takes their place, and 14400 itself
    // goes into both speed fields.
    t2.c_cflag = (t.c_cflag & ~tcflag_t(CBAUD)) | BOTHER;
    t2.c_lflag = t.c_lflag;
    t2.c_ispeed = speed_t(settings.Baud);
    t2.c_ospeed = speed_t(settings.Baud);
    return ::ioctl(port, TCSETS2, &t2) == 0;
}

// Answers 0 when nothing has arrived and -1 on a failure, so callers must keep the two apart.
int32_t Serial_Read(SerialHandle port, void* buffer, int32_t size)
{
    if (port == HEADLESS_PORT) return headless_serial::Read(buffer, size);
    if (port < 0 || size <= 0 || !buffer) return port < 0 ? -1 : 0;
    for (;;) {
        const ssize_t got = ::read(port, buffer, size_t(size));
        if (got >= 0) return int32_t(got);
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        return -1;
    }
}

int32_t Serial_Input_Waiting(SerialHandle port)
{
    if (port == HEADLESS_PORT) return headless_serial::Waiting();
    int waiting = 0;
    if (port < 0 || ::ioctl(port, FIONREAD, &waiting) != 0) return 0;
    return waiting;
}

namespace {

// Writes what the device takes now; false on a failure.
bool Write_Some(SerialHandle port, std::vector<uint8_t>& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(port, bytes.data() + done, bytes.size() - done);
        if (put > 0) {
            done += size_t(put);
            continue;
        }
        if (put < 0 && errno == EINTR) continue;
        if (put < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            // After a hard failure the remaining bytes are dropped, so the port does not stay
            // pending forever.
            bytes.clear();
            return false;
        }
        // The device is full; what is left waits for the next call.
        break;
    }
    // If 64 of 100 bytes were taken, the other 36 move to the front and keep their order.
    bytes.erase(bytes.begin(), bytes.begin() + long(done));
    return true;
}

}  // namespace

bool Serial_Write(SerialHandle port, const void* data, int32_t length)
{
    if (port == HEADLESS_PORT) {
        if (length > 0 && data) headless_serial::Write(data, length);
        return true;
    }
    if (port < 0 || length < 0 || (length > 0 && !data)) return false;
    std::lock_guard<std::mutex> guard(PortLock);
    PortState* state = State_Of(port);
    if (!state) return false;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // Replaces anything still pending, so a caller that must lose no bytes first waits until
    // Serial_Write_Pending answers false. True means accepted, not fully sent.
    state->Pending.assign(p, p + length);
    return Write_Some(port, state->Pending);
}

// Also does the sending: each call offers the remaining bytes to the device again, so output
// advances only while it is called. A failed write answers false too, as its bytes are dropped.
bool Serial_Write_Pending(SerialHandle port)
{
    if (port == HEADLESS_PORT || port < 0) return false;
    std::lock_guard<std::mutex> guard(PortLock);
    PortState* state = State_Of(port);
    if (!state || state->Pending.empty()) return false;
    Write_Some(port, state->Pending);
    return !state->Pending.empty();
}

void Serial_Drop_Pending(SerialHandle port)
{
    std::lock_guard<std::mutex> guard(PortLock);
    if (PortState* state = State_Of(port)) state->Pending.clear();
}

// The counters are running totals, so a difference from the last look sets the flag, once, however
// many errors occurred. A device without counters answers 0.
uint32_t Serial_Take_Errors(SerialHandle port)
{
    if (port == HEADLESS_PORT || port < 0) return 0;
    serial_icounter_struct now{};
    if (::ioctl(port, TIOCGICOUNT, &now) != 0) return 0;
    std::lock_guard<std::mutex> guard(PortLock);
    PortState* state = State_Of(port);
    if (!state) return 0;
    uint32_t errors = 0;
    if (now.buf_overrun != state->Counts.buf_overrun) errors |= SERIAL_RX_OVERFLOW;
    if (now.overrun != state->Counts.overrun) errors |= SERIAL_OVERRUN;
    if (now.parity != state->Counts.parity) errors |= SERIAL_PARITY;
    if (now.frame != state->Counts.frame) errors |= SERIAL_FRAME;
    state->Counts = now;
    return errors;
}

uint32_t Serial_Modem_Status(SerialHandle port)
{
    if (port == HEADLESS_PORT) return headless_serial::Status();
    if (port < 0) return 0;
    int lines = 0;
    // A device without modem lines, such as a pseudo-terminal, is shown as ready and connected, so
    // code waiting for those signals can go on.
    if (::ioctl(port, TIOCMGET, &lines) != 0) return SERIAL_CTS | SERIAL_DSR | SERIAL_CARRIER;
    uint32_t status = 0;
    if (lines & TIOCM_CTS) status |= SERIAL_CTS;
    if (lines & TIOCM_DSR) status |= SERIAL_DSR;
    if (lines & TIOCM_RNG) status |= SERIAL_RING;
    if (lines & TIOCM_CAR) status |= SERIAL_CARRIER;
    return status;
}

bool Serial_Set_DTR(SerialHandle port, bool on)
{
    if (port == HEADLESS_PORT) {
        headless_serial::Set_DTR(on);
        return true;
    }
    const int line = TIOCM_DTR;
    // These requests set or clear only the named line and leave RTS as it is.
    return port >= 0 && ::ioctl(port, on ? TIOCMBIS : TIOCMBIC, &line) == 0;
}

// The handle is the controlling side; device receives the path for the other side to open. The
// caller closes the handle with Serial_Close.
SerialHandle Serial_Open_Pseudo_Terminal(std::string* device)
{
    const int fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return NO_SERIAL;
    char name[128];
    if (::grantpt(fd) != 0 || ::unlockpt(fd) != 0 || ::ptsname_r(fd, name, sizeof name) != 0) {
        ::close(fd);
        return NO_SERIAL;
    }
    // Raw from the start, so nothing written before the other side opens is echoed or changed.
    const int other = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // Failing to open the other side is tolerated; it only leaves the terminal's default settings
    // in place.
    if (other >= 0) {
        termios t;
        if (::tcgetattr(other, &t) == 0) {
            ::cfmakeraw(&t);
            ::tcsetattr(other, TCSANOW, &t);
        }
        ::close(other);
    }
    if (device) *device = name;
    std::lock_guard<std::mutex> guard(PortLock);
    PortState state;
    state.Pty = true;
    Ports[fd] = state;
    return fd;
}

bool Serial_Hardware_Flow(SerialHandle port)
{
    termios t;
    if (port < 0 || port == HEADLESS_PORT || ::tcgetattr(port, &t) != 0) return false;
    return (t.c_cflag & CRTSCTS) != 0;
}

// Read through termios2, which holds the speed as a plain number, so 14400 comes back as 14400.
// Failure and the headless port answer 0.
int32_t Serial_Speed(SerialHandle port)
{
    termios2 t2;
    if (port < 0 || port == HEADLESS_PORT || ::ioctl(port, TCGETS2, &t2) != 0) return 0;
    return int32_t(t2.c_ospeed);
}

}  // namespace platform
