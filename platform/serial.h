// Serial ports, polled and never blocking: the game asks once a pass what
// came in and whether its last write has gone out.
//
// A port is named "COM1" to "COM9"; KORVANE_COM1..KORVANE_COM9 give the
// device (COM1-COM4 default to /dev/ttyS0-/dev/ttyS3). The device "headless"
// is the scripted device below, for tests. Pseudo-terminals have no modem
// lines: their status is a fixed CTS, DSR and carrier, and DTR cannot be
// driven.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

using SerialHandle = int32_t;
constexpr SerialHandle NO_SERIAL = -1;

// Modem status bits.
enum : uint32_t {
    SERIAL_CTS = 0x10,
    SERIAL_DSR = 0x20,
    SERIAL_RING = 0x40,
    SERIAL_CARRIER = 0x80,
};

// Line error bits, as the port's error check reports them.
enum : uint32_t {
    SERIAL_RX_OVERFLOW = 0x0001,
    SERIAL_OVERRUN = 0x0002,
    SERIAL_PARITY = 0x0004,
    SERIAL_FRAME = 0x0008,
};

struct SerialSettings {
    int32_t Baud = 9600;
    bool Parity = false;  // checked on the port's own scheme
    int32_t WordLength = 8;
    int32_t StopBits = 1;
    bool HardwareFlow = false;  // RTS/CTS
};

// The device a port name stands for; empty when none.
std::string Serial_Device(const char* port_name);

// Opens the port for this process alone, raw, with its queues emptied.
// NO_SERIAL when it cannot be opened.
SerialHandle Serial_Open(const char* port_name);
void Serial_Close(SerialHandle port);
// False when a setting cannot be applied (an unknown speed, say); the port
// stays open as it was.
bool Serial_Configure(SerialHandle port, const SerialSettings& settings);
// The bytes taken (at most size), 0 when none wait, -1 on a failure.
int32_t Serial_Read(SerialHandle port, void* buffer, int32_t size);
// The bytes waiting to be read.
int32_t Serial_Input_Waiting(SerialHandle port);
// Starts a write. What the device cannot take at once stays pending and goes
// out as Serial_Write_Pending is polled; a new write first drops what is left
// of the last one. False on a failure.
bool Serial_Write(SerialHandle port, const void* data, int32_t length);
// Moves the pending write on; true while some of it is still to go.
bool Serial_Write_Pending(SerialHandle port);
void Serial_Drop_Pending(SerialHandle port);
// Line errors since the last call (bits above).
uint32_t Serial_Take_Errors(SerialHandle port);
uint32_t Serial_Modem_Status(SerialHandle port);
bool Serial_Set_DTR(SerialHandle port, bool on);

// A pseudo-terminal pair: the handle is the controlling side, the device
// name is the other side's, which opens as a port. NO_SERIAL on failure.
SerialHandle Serial_Open_Pseudo_Terminal(std::string* device);

// Whether the port runs RTS/CTS flow, as the device reports it.
bool Serial_Hardware_Flow(SerialHandle port);
// The speed the device reports; 0 when unknown.
int32_t Serial_Speed(SerialHandle port);

// The scripted device. Each line written to it (up to a CR, or a bare "+++")
// goes to the responder, which answers with Headless_Serial_Feed; everything
// written is kept in order.
void Headless_Serial_Reset();
void Headless_Serial_Set_Responder(std::function<void(const std::string& line)> responder);
void Headless_Serial_Feed(const std::string& bytes);
std::string Headless_Serial_Take_Written();
void Headless_Serial_Set_Status(uint32_t status);
bool Headless_Serial_DTR();

}  // namespace platform
