/*
 * Moves bytes between a serial device and a receive ring, and holds a command dialogue with a
 * modem over them. Read calls Service, which pulls waiting input through Staging into the ring,
 * then copies bytes out from RingRead. Write hands data straight to the device and may leave it
 * pending, so Wait_For_Write runs before the next write and before a reply is awaited.
 * Send_Command_Get_Response joins these with Get_Modem_Result, which strips the echoed command and
 * cuts out one reply line. Separately, the registry helpers walk keys by name or by value to fill
 * ModemInfo with strings it owns.
 */
#include "code/network/commport.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "library/shell.h"
#include "library/video/ddraw.h"
#include "platform/timer.h"

CommPort* SerialPort = nullptr;

namespace {

// A registry text: at most 255 characters, always terminated.
char* Copy_Text(const std::string& text)
{
    const size_t length = text.size() < 255 ? text.size() : 255;
    // The caller owns the copy and frees it with delete[]; nullptr means that memory ran out.
    char* copy = new (std::nothrow) char[length + 1];
    if (!copy) return nullptr;
    std::memcpy(copy, text.data(), length);
    copy[length] = '\0';
    return copy;
}

// Gives nullptr both for a value that cannot be read and for a failed copy, so callers have one
// test to make.
char* Query(platform::RegistryKey key, const char* name)
{
    std::string value;
    return platform::Registry_Query_String(key, name, &value) ? Copy_Text(value) : nullptr;
}

// Needs dropped <= count <= length. The ranges overlap, hence memmove, and the zeroed tail keeps
// the remaining text terminated: dropping 2 of the 5 bytes "xxATZ" leaves "ATZ", a count of 3 and
// zeros behind it.
void Drop_Front(char* buffer, int32_t& count, int32_t dropped, int32_t length)
{
    std::memmove(buffer, buffer + dropped, size_t(count - dropped));
    count -= dropped;
    std::memset(buffer + count, 0, size_t(length - count));
}

// Compares by count rather than as a C string, because a zero byte received from the line would
// end a string search early. "AT" in "\r\nATZ" gives 2.
int32_t Find(const char* buffer, int32_t count, const char* what)
{
    const int32_t size = int32_t(std::strlen(what));
    for (int32_t i = 0; i + size <= count; ++i) {
        if (std::memcmp(buffer + i, what, size_t(size)) == 0) return i;
    }
    return -1;
}

}  // namespace

// Multiplying before dividing keeps the fraction of a second: 500 ms gives 30 ticks. Callers
// compare differences between two readings, not the readings themselves.
int32_t Comm_Ticks()
{
    return int32_t(platform::Clock_Milliseconds() * 60 / 1000);
}

void Comm_Pause(uint32_t milliseconds)
{
    const uint64_t until = platform::Clock_Milliseconds() + milliseconds;
    while (platform::Clock_Milliseconds() < until) platform::Clock_Idle();
}

// The ring may be null when memory is short, so Service and Read test it before use.
CommPort::CommPort()
    : FramingErrors(0),
      IoErrors(0),
      Overruns(0),
      ReceiveOverflows(0),
      ParityErrors(0),
      TransmitFull(0),
      InQueue(0),
      OutQueue(0),
      Ring(new (std::nothrow) uint8_t[COMM_RING_SIZE]()),
      ReadPending(0),
      WritePending(0),
      RingRead(0),
      RingWrite(0),
      Handle(platform::NO_SERIAL),
      DialType(0),
      Echo(nullptr),
      Abort(nullptr),
      Staging()
{
}

CommPort::~CommPort()
{
    // Close does nothing without an open port, so an object that was never opened, or was closed
    // earlier, can be destroyed as it is.
    Close();
    delete[] Ring;
}

platform::SerialHandle CommPort::Open(const char* name, int32_t baud, int32_t parity, int32_t word_length,
                                      int32_t stop_bits, int32_t hardware_flow)
{
    const platform::SerialHandle handle = platform::Serial_Open(name);
    if (handle == platform::NO_SERIAL) return platform::NO_SERIAL;
    Handle = handle;
    // Equal ring positions mean an empty ring, so this discards bytes left from an earlier session
    // without clearing the memory.
    ReadPending = WritePending = 0;
    RingRead = RingWrite = 0;
    platform::SerialSettings settings;
    settings.Baud = baud;
    settings.Parity = parity != 0;
    settings.WordLength = word_length;
    settings.StopBits = stop_bits;
    settings.HardwareFlow = hardware_flow != 0;
    // Refused settings are only reported: the port stays open and its handle is still returned.
    if (!platform::Serial_Configure(handle, settings)) {
        char text[80];
        std::snprintf(text, sizeof text, "ZT95 -- SetCommState returned error code %d.\n", 87);
        Debug_Print(text);
    }
    return handle;
}

void CommPort::Close()
{
    if (Handle == platform::NO_SERIAL) return;
    platform::Serial_Close(Handle);
    Handle = platform::NO_SERIAL;
    // With this cleared, a later Wait_For_Write returns at once and does not ask about a closed
    // handle. The ring is left alone, so Read can still deliver bytes received before the close.
    WritePending = 0;
}

void CommPort::Set_Modem_Dial_Type(uint8_t type)
{
    DialType = type;
}

uint32_t CommPort::Line_Status()
{
    return platform::Serial_Modem_Status(Handle) & 0xF0;
}

int CommPort::Drive_DTR(int on)
{
    return platform::Serial_Set_DTR(Handle, on != 0) ? 1 : 0;
}

// Fills the ring without waiting and returns the number of bytes added. It returns 0 when there is
// no port, no ring, no input or no room.
int32_t CommPort::Service()
{
    if (Handle == platform::NO_SERIAL || !Ring) return 0;
    const uint32_t errors = platform::Serial_Take_Errors(Handle);
    InQueue = platform::Serial_Input_Waiting(Handle);
    // The first read asks for a single byte when errors were reported or when at most one byte is
    // waiting. If it succeeds, the following rounds ask for all the space left.
    int32_t size = 1;
    if (errors) {
        if (errors & platform::SERIAL_FRAME) ++FramingErrors;
        if (errors & platform::SERIAL_OVERRUN) ++Overruns;
        if (errors & platform::SERIAL_RX_OVERFLOW) ++ReceiveOverflows;
        if (errors & platform::SERIAL_PARITY) ++ParityErrors;
    } else if (InQueue > 1) {
        size = InQueue < COMM_RING_SIZE ? InQueue : COMM_RING_SIZE;
    }
    int32_t added = 0;
    for (;;) {
        // Only the ring's free space is read; the rest waits in the device.
        const int32_t free_space = COMM_RING_SIZE - 1 - ((RingWrite - RingRead) & (COMM_RING_SIZE - 1));
        if (size > free_space) size = free_space;
        if (size <= 0) break;
        const int32_t got = platform::Serial_Read(Handle, Staging, size);
        if (got <= 0) break;
        // In at most two pieces, round the end of the ring.
        const int32_t first = got < COMM_RING_SIZE - RingWrite ? got : COMM_RING_SIZE - RingWrite;
        std::memcpy(Ring + RingWrite, Staging, size_t(first));
        std::memcpy(Ring, Staging + first, size_t(got - first));
        RingWrite = (RingWrite + got) & (COMM_RING_SIZE - 1);
        added += got;
        size = free_space - got;
    }
    return added;
}

int32_t CommPort::Read(void* buffer, int32_t length)
{
    Service();
    // Bytes left from an earlier call count too: a modem's reply would
    // otherwise wait for input that may never come.
    int32_t count = (RingWrite - RingRead) & (COMM_RING_SIZE - 1);
    if (count > length) count = length;
    // A null buffer takes nothing out, so the bytes stay in the ring for a later call.
    if (count <= 0 || !buffer || !Ring) return 0;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    const int32_t first = count < COMM_RING_SIZE - RingRead ? count : COMM_RING_SIZE - RingRead;
    std::memcpy(out, Ring + RingRead, size_t(first));
    std::memcpy(out + first, Ring, size_t(count - first));
    RingRead = (RingRead + count) & (COMM_RING_SIZE - 1);
    // The echo function sees the bytes as they leave the ring, without carriage returns, so each
    // byte is echoed once however often Service ran.
    if (Echo) {
        for (int32_t i = 0; i < count; ++i) {
            if (out[i] != 0x0D) Echo(char(out[i]));
        }
    }
    return count;
}

// Returns 1 when the write is finished, COMM_WRITE_PENDING when the device is still sending, and 0
// on failure. Waiting first means that at most one write is outstanding, which is all that the
// WritePending flag can describe.
int CommPort::Write(const void* data, int32_t length)
{
    Wait_For_Write();
    if (Handle == platform::NO_SERIAL) return 0;
    if (!platform::Serial_Write(Handle, data, length)) return 0;
    if (platform::Serial_Write_Pending(Handle)) {
        WritePending = 1;
        return COMM_WRITE_PENDING;
    }
    return 1;
}

void CommPort::Wait_For_Write()
{
    if (!WritePending) return;
    const int32_t start = Comm_Ticks();
    while (platform::Serial_Write_Pending(Handle)) {
        // 300 ticks are five seconds, after which the rest of the write is given up so that a
        // stalled line cannot hold the caller for good.
        if (Comm_Ticks() - start >= COMM_WRITE_TICKS) {
            // Left behind, it would go out in the middle of the next write.
            platform::Serial_Drop_Pending(Handle);
            break;
        }
        platform::Clock_Idle();
    }
    WritePending = 0;
}

// Collects input in passes until a reply line stands at the front of the buffer. For
// "ATZ\r\r\nOK\r\n", one pass drops the echo with its line ends, and the next finds "OK\r\n" and
// cuts it to "OK".
int32_t CommPort::Get_Modem_Result(int32_t delay, char* buffer, int32_t length)
{
    if (!buffer || length <= 0) return 0;
    std::memset(buffer, 0, size_t(length));
    int32_t count = 0;
    const int32_t space = length - 1;  // the reply stays terminated
    // One tick is taken as 16 ms, so a delay of 1000 gives 62 ticks. Each pass gets this allowance
    // anew, and the result is what was left of the last one.
    const int32_t ticks = delay / 16;
    const int32_t started = Comm_Ticks();
    int32_t left = 0;
    for (;;) {
        const int32_t pass = Comm_Ticks();
        for (;;) {
            if (Abort) {
                const int32_t result = Abort();
                if (result != 0) return result;
            }
            if (SurfaceList.SurfacesRestored) return 0;
            if (count < space) count += Read(buffer + count, space - count);
            const int32_t now = Comm_Ticks();
            left = ticks - (now - pass);
            // A pass ends on time running out, a full buffer or a carriage return. A return left
            // from an earlier pass counts too, so a reply already held is handled without further
            // waiting.
            if (left <= 0 || count >= space || std::memchr(buffer, '\r', size_t(count))) break;
            platform::Clock_Idle();
        }
        if (left < 0) left = 0;
        // An echo that never ends or a buffer that fills without a CR would
        // start pass after pass.
        const bool spent = Comm_Ticks() - started >= 4 * ticks;
        const int32_t at = Find(buffer, count, "AT");
        // Anything before the echo is dropped first, so that the next pass finds "AT" at position
        // 0 and can remove the whole echoed line.
        if (at > 0) {
            Drop_Front(buffer, count, at, length);
            if (spent) break;
            continue;
        }
        if (at == 0) {
            const void* cr = std::memchr(buffer, '\r', size_t(count));
            // Without a carriage return the echo is still incomplete. It stays in the buffer, and
            // another pass gathers the rest.
            if (cr) {
                int32_t end = int32_t(static_cast<const char*>(cr) - buffer);
                while (end < count && (buffer[end] == '\r' || buffer[end] == '\n')) ++end;
                Drop_Front(buffer, count, end, length);
            }
            if (spent) break;
            continue;
        }
        if (count > 0 && (buffer[0] == '\r' || buffer[0] == '\n')) {
            int32_t end = 0;
            while (end < count && (buffer[end] == '\r' || buffer[end] == '\n')) ++end;
            Drop_Front(buffer, count, end, length);
            if (spent) break;
            continue;
        }
        break;
    }
    if (char* cr = static_cast<char*>(std::memchr(buffer, '\r', size_t(count)))) *cr = '\0';
    return left;
}

// Sends for example "ATDT5551234\r" for tone or "ATDP5551234\r" for pulse, and returns once the
// write has ended or been dropped. The reply is left for the caller to read.
void CommPort::Dial_Modem(const char* number)
{
    std::string text = "ATD";
    text += DialType == 0 ? "T" : "P";
    if (number) text += number;
    text += "\r";
    Write(text.data(), int32_t(text.size()));
    Wait_For_Write();
}

int CommPort::Send_Command_Get_Response(const char* command, char terminator, char* reply, int32_t reply_length,
                                        int32_t delay, int32_t tries)
{
    std::string text = command ? command : "";
    text += terminator;
    char flush[COMM_REPLY_AREA];
    // Clears out stale input, which could pass for the answer to this command. The second read
    // catches what arrives during the pause.
    Read(flush, COMM_REPLY_AREA);
    Comm_Pause(100);
    Read(flush, COMM_REPLY_AREA);
    if (tries <= 0) return COMM_NO_ANSWER;
    for (int32_t attempt = 0; attempt < tries; ++attempt) {
        Write(text.data(), int32_t(text.size()));
        Wait_For_Write();
        char area[COMM_REPLY_AREA + 1];
        std::memset(area, 0, sizeof area);
        const int32_t result = Get_Modem_Result(delay, area, COMM_REPLY_AREA);
        // Get_Modem_Result never lets its remaining ticks go below 0, so a negative value can only
        // come from the abort function and ends all tries.
        if (result < 0) return result;
        // The numeric reply must match as a whole, since a search for "0" would also hit
        // three-digit replies that contain one.
        if (std::strcmp(area, "0") == 0) return 2;
        if (std::strstr(area, "OK")) return 1;
        if (std::strstr(area, "ERROR")) return 3;
        const bool code = std::strlen(area) == 3 && area[0] >= '0' && area[0] <= '9' && area[1] >= '0' &&
                          area[1] <= '9' && area[2] >= '0' && area[2] <= '9';
        // The caller's buffer is filled only for replies other than "0", OK and ERROR. A
        // three-digit reply is copied before success is returned, and unrecognised text such as
        // "BUSY" is copied before the next try.
        if (reply && reply_length > 0) {
            const int32_t span = reply_length < COMM_REPLY_AREA ? reply_length : COMM_REPLY_AREA;
            std::memset(reply, 0, size_t(span));
            std::strncpy(reply, area, size_t(span - 1));
        }
        if (code) return 1;
        Comm_Pause(100);
        // A bare carriage return ends any command line the modem still holds half received, so
        // that the next try starts on a fresh one.
        Write("\r", 1);
        Wait_For_Write();
        Comm_Pause(100);
    }
    return COMM_NO_ANSWER;
}

void CommPort::Set_Echo_Function(void (*echo)(char))
{
    Echo = echo;
}

void CommPort::Set_Abort_Function(int32_t (*abort)())
{
    Abort = abort;
}

// ---- the registry ----

platform::RegistryKey Open_Registry_Subkey(platform::RegistryKey key, const char* name, bool close_parent)
{
    int32_t subkeys = 0, longest = 0;
    if (!name || !platform::Registry_Info(key, &subkeys, &longest)) return platform::NO_KEY;
    platform::RegistryKey result = platform::NO_KEY;
    for (int32_t i = 0; i < subkeys && result == platform::NO_KEY; ++i) {
        std::string sub;
        if (!platform::Registry_Subkey_Name(key, i, &sub)) break;
        if (strcasecmp(sub.c_str(), name) != 0) continue;
        result = platform::Registry_Open(key, sub.c_str());
    }
    if (close_parent) platform::Registry_Close(key);
    return result;
}

// Searches depth first below key, whose own values are not tested. The matching key is returned
// open for the caller to close, while the other keys opened on the way are closed.
platform::RegistryKey Find_Registry_Key_By_Value(platform::RegistryKey key, const char* value_name, const char* text)
{
    std::string sub;
    for (int32_t i = 0; platform::Registry_Subkey_Name(key, i, &sub); ++i) {
        const platform::RegistryKey child = platform::Registry_Open(key, sub.c_str());
        if (child == platform::NO_KEY) continue;
        std::string value;
        if (platform::Registry_Query_String(child, value_name, &value) && value.size() < 256 && value == text) {
            return child;
        }
        const platform::RegistryKey found = Find_Registry_Key_By_Value(child, value_name, text);
        platform::Registry_Close(child);
        if (found != platform::NO_KEY) return found;
    }
    return platform::NO_KEY;
}

ModemInfo::ModemInfo(int32_t number)
    : Model(nullptr),
      AttachedTo(nullptr),
      ErrorControl_On(nullptr),
      ErrorControl_Off(nullptr),
      Compression_On(nullptr),
      Compression_Off(nullptr),
      FlowControl_Hard(nullptr),
      FlowControl_Off(nullptr)
{
    const platform::RegistryKey root = platform::Registry_Open_Root();
    if (root == platform::NO_KEY) return;
    char digits[16];
    // Pads the number to four digits, so modem 3 is looked up as "0003".
    std::snprintf(digits, sizeof digits, "%04d", int(number));
    const char* path[] = {"System", "CurrentControlSet", "Services", "Class", "Modem", digits};
    platform::RegistryKey key = root;
    for (size_t level = 0; level < sizeof path / sizeof path[0] && key != platform::NO_KEY; ++level) {
        // The root is kept open at level 0 because it is closed once after the loop, whether or
        // not the path was found. Deeper parents are closed as the walk leaves them.
        key = Open_Registry_Subkey(key, path[level], level > 0);
    }
    platform::Registry_Close(root);
    if (key == platform::NO_KEY) return;
    Model = Query(key, "Model");
    if (!Model) {
        platform::Registry_Close(key);
        return;
    }
    AttachedTo = Query(key, "AttachedTo");
    const bool attached = AttachedTo != nullptr;
    // The model text stands in until a port name is found. It is a separate copy because the
    // destructor frees both members.
    if (!attached) AttachedTo = Copy_Text(Model);
    const platform::RegistryKey settings = Open_Registry_Subkey(key, "Settings", true);
    if (settings != platform::NO_KEY) {
        ErrorControl_On = Query(settings, "ErrorControl_On");
        ErrorControl_Off = Query(settings, "ErrorControl_Off");
        Compression_On = Query(settings, "Compression_On");
        Compression_Off = Query(settings, "Compression_Off");
        FlowControl_Hard = Query(settings, "FlowControl_Hard");
        FlowControl_Off = Query(settings, "FlowControl_Off");
        platform::Registry_Close(settings);
    }
    if (attached) return;
    const platform::RegistryKey top = platform::Registry_Open_Root();
    const platform::RegistryKey enumerated = Open_Registry_Subkey(top, "Enum", true);
    if (enumerated == platform::NO_KEY) return;
    // For modem 3 the search looks for a Driver value of "Modem\0003" anywhere below Enum.
    const std::string driver = std::string("Modem\\") + digits;
    const platform::RegistryKey found = Find_Registry_Key_By_Value(enumerated, "Driver", driver.c_str());
    platform::Registry_Close(enumerated);
    if (found == platform::NO_KEY) return;
    if (char* port = Query(found, "PORTNAME")) {
        delete[] AttachedTo;
        AttachedTo = port;
    }
    platform::Registry_Close(found);
}

ModemInfo::~ModemInfo()
{
    delete[] Model;
    delete[] AttachedTo;
    delete[] ErrorControl_On;
    delete[] ErrorControl_Off;
    delete[] Compression_On;
    delete[] Compression_Off;
    delete[] FlowControl_Hard;
    delete[] FlowControl_Off;
}
