/*
 * Plays a serial port in memory. Bytes fed by a test wait in Input until the port's user reads
 * them; bytes the user writes are kept in Written and also gathered into lines for a responder,
 * which may feed an answer for the next Read. All calls share one device and one lock.
 */
#include <cstring>
#include <mutex>
#include <string>

#include "platform/headless/headless_serial.h"
#include "platform/serial.h"

namespace platform {

namespace {

struct Device {
    bool Opened = false;
    std::string Input;
    std::string Written;
    std::string Line;
    std::function<void(const std::string&)> Responder;
    uint32_t Status = SERIAL_CTS | SERIAL_DSR;
    bool Dtr = true;
};

std::recursive_mutex DeviceLock;  // a responder feeds from inside a write

Device& The_Device()
{
    static Device device;
    return device;
}

}  // namespace

namespace headless_serial {

// Admits one opener at a time. Unread input and a half-written line are dropped, but Written, the
// responder and the status stay, so a test can set them up before the port is opened.
bool Open()
{
    std::lock_guard<std::recursive_mutex> guard(DeviceLock);
    Device& d = The_Device();
    if (d.Opened) return false;
    d.Opened = true;
    d.Input.clear();
    d.Line.clear();
    d.Dtr = true;
    return true;
}

void Close()
{
    std::lock_guard<std::recursive_mutex> guard(DeviceLock);
    The_Device().Opened = false;
}

// Hands over what is there, up to size, and never waits; 0 means nothing was ready.
int32_t Read(void* buffer, int32_t size)
{
    std::lock_guard<std::recursive_mutex> guard(DeviceLock);
    Device& d = The_Device();
    const int32_t count = int32_t(d.Input.size()) < size ? int32_t(d.Input.size()) : size;
    if (count <= 0) return 0;
    std::memcpy(buffer, d.Input.data(), size_t(count));
    d.Input.erase(0, size_t(count));
    return count;
}

int32_t Waiting()
{
    std::lock_guard<std::recursive_mutex> guard(DeviceLock);
    return int32_t(The_Device().Input.size());
}

void Write(const void* data, int32_t length)
{
    std::lock_guard<std::recursive_mutex> guard(DeviceLock);
    Device& d = The_Device();
    const char* p = static_cast<const char*>(data);
    for (int32_t i = 0; i < length; ++i) {
        d.Written += p[i];
        if (p[i] == '\r') {
            // The line is copied and cleared before the call, because the responder may write to
            // the device and so start a new line.
            const std::string line = d.Line;
            d.Line.clear();
            if (d.Responder) d.Responder(line);
            continue;
        }
        d.Line += p[i];
        // Reported at the third plus without waiting for "\r", but only at the start of a line:
        // "AT+++" does not match.
        if (d.Line == "+++") {
            d.Line.clear();
            if (d.Responder) d.Responder("+++");
        }
    }
}

uint32_t Status()
{
    std::lock_guard<std::recursive_mutex> guard(DeviceLock);
    return The_Device().Status;
}

void Set_DTR(bool on)
{
    std::lock_guard<std::recursive_mutex> guard(DeviceLock);
    The_Device().Dtr = on;
}

}  // namespace headless_serial

void Headless_Serial_Reset()
{
    std::lock_guard<std::recursive_mutex> guard(DeviceLock);
    Device& d = The_Device();
    // The open state survives, so a user holding the port can go on using it; the buffers,
    // responder, status and DTR return to their defaults.
    const bool opened = d.Opened;
    d = Device{};
    d.Opened = opened;
}

void Headless_Serial_Set_Responder(std::function<void(const std::string& line)> responder)
{
    std::lock_guard<std::recursive_mutex> guard(DeviceLock);
    The_Device().Responder = std::move(responder);
}

void Headless_Serial_Feed(const std::string& bytes)
{
    std::lock_guard<std::recursive_mutex> guard(DeviceLock);
    The_Device().Input += bytes;
}

std::string Headless_Serial_Take_Written()
{
    std::lock_guard<std::recursive_mutex> guard(DeviceLock);
    std::string written;
    written.swap(The_Device().Written);
    return written;
}

void Headless_Serial_Set_Status(uint32_t status)
{
    std::lock_guard<std::recursive_mutex> guard(DeviceLock);
    The_Device().Status = status;
}

bool Headless_Serial_DTR()
{
    std::lock_guard<std::recursive_mutex> guard(DeviceLock);
    return The_Device().Dtr;
}

}  // namespace platform
