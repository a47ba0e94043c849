/*
 * Carries a two-player game's packets over one serial port and runs the modem's text dialogue on
 * that same port. Init opens the port and makes the connection and its buffers. After that Service
 * has to be called again and again: it reads raw bytes, cuts a frame out of them and lets the
 * connection do its own work, while Direct_Send and Direct_Receive deal with the connection's
 * queues. The modem calls go straight to the global SerialPort. Shutdown frees the connection and
 * buffers but leaves the port to Close.
 */
#include "code/network/serialmgr.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "code/network/tcpip.h"
#include "code/shell/pending.h"
#include "library/keyboard.h"
#include "library/mono.h"
#include "library/shell.h"
#include "platform/timer.h"

int32_t DropCallDone = 1;

namespace {

// A frame is the start marker, a 16-bit length, the second marker, the packet and a 32-bit
// checksum, numbers low byte first. The start marker thus arrives as the bytes BD DA, and a packet
// of 20 bytes takes 6 + 20 + 4 = 30 bytes.
enum : int32_t {
    FRAME_START = 0xDABD,
    FRAME_SECOND = 0xDEAF,
    FRAME_HEAD = 6,  // start, length, second start
    REPLY_SIZE = 81,
    KEY_ESCAPE = 0x101B,
};

uint16_t Word_At(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

uint32_t Long_At(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void Error_Box(const char* text)
{
    if (FrontEnd.Text_Box) FrontEnd.Text_Box(text, 0, 37, 0);
}

bool Begins(const char* text, const char* with)
{
    return strncasecmp(text, with, std::strlen(with)) == 0;
}

// Ends a modem wait when the player presses Escape.
int32_t Abort_Check()
{
    Call_Back();
    const KeyCode key = Keyboard::Check();
    if (key == 0) return 0;
    // Any key is taken off, not just Escape; left in place, it would stand in front of a later
    // Escape and hide it.
    Keyboard::Get();
    return key == KEY_ESCAPE ? SERIAL_ABORTED : 0;
}

// The other replies the modem gives while a call is set up.
int Call_Result(const char* reply)
{
    if (Begins(reply, "BUSY")) return MODEM_BUSY;
    if (Begins(reply, "NO C")) return MODEM_NO_CARRIER;
    if (Begins(reply, "NO D")) return MODEM_NO_DIALTONE;
    if (Begins(reply, "ERRO")) return MODEM_ERROR;
    return -1;
}

}  // namespace

SerialManager::SerialManager(int32_t send_queue, int32_t receive_queue, int32_t largest_packet, uint16_t magic)
    : PacketBuffer(nullptr),
      LargestPacket(largest_packet),
      EchoBuffer(nullptr),
      EchoSize(SERIAL_ECHO_SIZE),
      EchoCount(-1),
      EchoFlags{0, 0},
      ModemWaitCarrier(50000),
      HangUpTime(20000),
      GuardTime(1000),
      EscapeChar('+'),
      Connection(nullptr),
      Connected(0),
      PortHandle(platform::NO_SERIAL),
      SendQueueSize(send_queue),
      ReceiveQueueSize(receive_queue),
      Magic(magic),
      RawBuffer(nullptr),
      RawSize(0),
      RawCount(0),
      RawStart(0),
      RetryDelta(60),
      MaxRetries(0xFFFFFFFFu),
      Timeout(1200),
      CrcErrors(0),
      SendOverflows(0),
      ReceiveOverflows(0),
      Modem(nullptr),
      PortSelector(0),
      ConnectMessage()
{
}

SerialManager::~SerialManager()
{
    Shutdown();
    delete Modem;
}

// Selector 1 searches ten modem records for the model, ignoring case, and keeps the match in
// Modem, because the name handed back comes from that record. The next call deletes the record, so
// the name must be used before then. Unknown selectors, 0 among them, give null.
const char* SerialManager::Port_Name(int32_t selector, const char* modem_name)
{
    delete Modem;
    Modem = nullptr;
    switch (selector) {
        case 1:
            for (int32_t n = 0; n < 10 && modem_name; ++n) {
                ModemInfo* info = new (std::nothrow) ModemInfo(n);
                if (info && info->Model && strcasecmp(info->Model, modem_name) == 0) {
                    Modem = info;
                    return info->AttachedTo;
                }
                delete info;
            }
            // No such modem is registered, so the text itself is tried as a port name, for example
            // COM5.
            return modem_name;
        case 0x3F8:
            return "COM1";
        case 0x2F8:
            return "COM2";
        case 0x3E8:
            return "COM3";
        case 0x2E8:
            return "COM4";
        default:
            return nullptr;
    }
}

// Returns 1 with the link ready, 0 on failure. A second call closes the old port first but keeps
// the connection and buffers, so the port can be changed without a Shutdown.
int SerialManager::Init(int32_t port, int32_t, const char* modem_name, int32_t baud, int32_t parity,
                        int32_t word_length, int32_t stop_bits, int32_t hardware_flow)
{
    if (PortHandle != platform::NO_SERIAL && SerialPort) SerialPort->Close();
    PortHandle = platform::NO_SERIAL;
    if (!Connection) {
        Connection = new (std::nothrow) NullModemConnection(SendQueueSize, ReceiveQueueSize, LargestPacket, Magic);
        if (!Connection) return 0;
        Connection->RetryDelta = RetryDelta;
        Connection->MaxRetries = MaxRetries;
        Connection->Timeout = Timeout;
        RawSize = ReceiveQueueSize * (Connection->LargestPacket + NULL_MODEM_FRAME_EXTRA);
        RawBuffer = new (std::nothrow) uint8_t[size_t(RawSize)]();
        PacketBuffer = new (std::nothrow) uint8_t[size_t(LargestPacket)]();
        EchoBuffer = new (std::nothrow) char[size_t(EchoSize)]();
        if (!RawBuffer || !PacketBuffer || !EchoBuffer) {
            Shutdown();
            return 0;
        }
    }
    // Bytes left from an earlier opening would otherwise be read as part of the new stream.
    RawCount = RawStart = 0;
    EchoCount = 0;
    if (!SerialPort) SerialPort = new (std::nothrow) CommPort;
    if (!SerialPort) return 0;
    PortSelector = port;
    const char* name = Port_Name(port, modem_name);
    const platform::SerialHandle handle =
        name ? SerialPort->Open(name, baud, parity, word_length, stop_bits, hardware_flow) : platform::NO_SERIAL;
    if (handle == platform::NO_SERIAL) {
        // Close goes by the handle held, and none is held yet.
        PortHandle = SerialPort->Port_Handle();
        // If the failed port still holds a handle, Close deletes SerialPort and nulls it, and the
        // delete below does nothing; if not, the delete below is what frees it.
        Close();
        delete SerialPort;
        SerialPort = nullptr;
        Shutdown();
        return 0;
    }
    PortHandle = handle;
    Connection->Init(SerialPort);
    Connected = 1;
    return 1;
}

// Opens the port with the settings and closes it again. 0 means it opened and 1 that it did not,
// the reverse of Init. SerialPort is closed first, so a link in use would be cut.
int SerialManager::Verify_Port(const SerialSettings& settings)
{
    if (!SerialPort) SerialPort = new (std::nothrow) CommPort;
    if (!SerialPort) return 1;
    SerialPort->Close();
    if (settings.Port == 1) {
        // The field's 63 bytes may be full with no closing zero, hence the longer copy.
        char name[sizeof settings.ModemName + 1];
        std::memcpy(name, settings.ModemName, sizeof settings.ModemName);
        name[sizeof settings.ModemName] = '\0';
        const char* port = Port_Name(1, name);
        if (!port) return 1;
        const platform::SerialHandle h = SerialPort->Open(port, settings.Baud, 0, 8, 1, settings.HardwareFlowControl);
        SerialPort->Close();
        return h == platform::NO_SERIAL ? 1 : 0;
    }
    const char* port = Port_Name(settings.Port, nullptr);
    if (!port) return 1;
    const platform::SerialHandle h = SerialPort->Open(port, settings.Baud, 0, 8, 1, settings.HardwareFlowControl);
    SerialPort->Close();
    return h == platform::NO_SERIAL ? 1 : 0;
}

// Leaves SerialPort, PortHandle and Modem as they are. The freed pointers are nulled, so a second
// call frees nothing twice, and a null Connection tells Init to build everything again.
void SerialManager::Shutdown()
{
    delete Connection;
    Connection = nullptr;
    delete[] RawBuffer;
    RawBuffer = nullptr;
    delete[] PacketBuffer;
    PacketBuffer = nullptr;
    delete[] EchoBuffer;
    EchoBuffer = nullptr;
    RawSize = RawCount = RawStart = 0;
    Connected = 0;
}

// Goes by the handle, not by SerialPort, so a port object without an open handle stays. With an
// internet link up, the connection and buffers go even then.
void SerialManager::Close()
{
    if (PortHandle != platform::NO_SERIAL) {
        if (SerialPort) SerialPort->Close();
        delete SerialPort;
        SerialPort = nullptr;
        PortHandle = platform::NO_SERIAL;
        Shutdown();
    }
    if (InternetLink.Connected) Shutdown();
}

void SerialManager::Init_Send_Queue()
{
    if (Connection) Connection->Queue->Init_Send_Queue();
}

int SerialManager::Port_Release_Hook(int32_t)
{
    return 0;
}

void SerialManager::Set_Retry_Timing(uint32_t retry_delta, uint32_t max_retries, int32_t timeout)
{
    RetryDelta = retry_delta;
    MaxRetries = max_retries;
    Timeout = timeout;
    if (!Connection) return;
    Connection->RetryDelta = retry_delta;
    Connection->MaxRetries = max_retries;
    Connection->Timeout = timeout;
}

int SerialManager::Direct_Send(const void* data, int32_t length, int ack_wanted, int32_t)
{
    if (!Connected || !Connection) return 0;
    // The reader takes frames of at most the largest packet, header included.
    if (length > LargestPacket - RELIABLE_HEADER_SIZE || !Connection->Submit_Packet(data, length, ack_wanted)) {
        ++SendOverflows;
        return 0;
    }
    return 1;
}

int SerialManager::Direct_Receive(void* buffer, int32_t* length, int32_t*)
{
    if (!Connected || !Connection) return 0;
    return Connection->Take_Packet(buffer, length);
}

int32_t SerialManager::Broadcast_Send_Count()
{
    return Connection ? Connection->Queue->Send_Count() : 0;
}

int32_t SerialManager::Broadcast_Receive_Count()
{
    return Connection ? Connection->Queue->Receive_Count() : 0;
}

uint32_t SerialManager::Latency()
{
    return Connection ? Connection->Queue->Mean_Round_Trip() : 0;
}

void SerialManager::Reset_Latency()
{
    if (Connection) Connection->Queue->Reset_Round_Trip();
}

void SerialManager::Set_Debug_Display(int32_t, int32_t offset, int32_t size, const char* const* names,
                                      int32_t name_count)
{
    if (Connection) Connection->Queue->Set_Debug_Display(offset, size, names, name_count);
}

void SerialManager::Debug_Screen_Print(int32_t, int redraw)
{
    if (!Connection) return;
    Connection->Queue->Debug_Screen_Print(redraw);
    Debug_Screen_Cursor(0, 19);
    Debug_Screen_Printf("Serial Port Queues");
    Debug_Screen_Cursor(0, 20);
    Debug_Screen_Printf("Average Response Time: %u   ", unsigned(Latency()));
    Debug_Screen_Cursor(0, 21);
    Debug_Screen_Printf("CRC Errors: %d   ", int(CrcErrors));
    Debug_Screen_Cursor(0, 22);
    Debug_Screen_Printf("Send Overflows: %d   ", int(SendOverflows));
    Debug_Screen_Cursor(0, 23);
    Debug_Screen_Printf("Receive Overflows: %d   ", int(ReceiveOverflows));
    Debug_Screen_Cursor(40, 19);
    Debug_Screen_Printf("%d %d   ", int(Broadcast_Send_Count()), int(Broadcast_Receive_Count()));
}

// Moves the start instead of the data: with start 10 and count 30, dropping 12 leaves start 22 and
// count 18. An emptied buffer begins at 0 again.
void SerialManager::Drop_Raw(int32_t count)
{
    if (count > RawCount) count = RawCount;
    RawStart += count;
    RawCount -= count;
    if (RawCount == 0) RawStart = 0;
}

// Takes at most one frame out of the stream per call, so a backlog needs a call for each frame.
// Past the first test every path ends in the connection's own Service, bytes or no bytes.
int SerialManager::Service()
{
    if (!Connected || !Connection || !RawBuffer) return 0;
    // Dropped bytes are passed over, not moved; the rest moves to the front
    // only when the space behind it runs short, so a burst of frames is not
    // moved once per frame.
    if (RawStart > 0 && RawSize - RawStart - RawCount < RawSize / 4) {
        // With size 4000, start 3000 and count 200, 800 bytes are free behind the data. That is
        // under 1000, so the 200 move to the front.
        std::memmove(RawBuffer, RawBuffer + RawStart, size_t(RawCount));
        RawStart = 0;
    }
    uint8_t* raw = RawBuffer + RawStart;
    const int32_t space = RawSize - RawStart - RawCount;
    if (SerialPort && space > 0) RawCount += SerialPort->Read(raw + RawCount, space);
    if (RawCount < NULL_MODEM_FRAME_EXTRA) return Connection->Service();
    int32_t p = -1;
    for (int32_t i = 0; i + 1 < RawCount; ++i) {
        if (raw[i] == uint8_t(FRAME_START) && raw[i + 1] == uint8_t(FRAME_START >> 8)) {
            p = i;
            break;
        }
    }
    if (p < 0) {
        // The last byte may be the first half of a marker.
        Drop_Raw(RawCount - 1);
        return Connection->Service();
    }
    if (RawCount - p < FRAME_HEAD) {
        Drop_Raw(p);
        return Connection->Service();
    }
    const int32_t n = Word_At(raw + p + 2);
    // A false start, or a length above the limit. Just the marker is dropped, since the length
    // cannot be relied on, and the next call searches on from there. Without the limit a damaged
    // length could keep the reader waiting for 65535 bytes.
    if (Word_At(raw + p + 4) != FRAME_SECOND || n > LargestPacket) {
        Drop_Raw(p + 2);
        return Connection->Service();
    }
    // The rest is still on its way. With p at 3 and a packet of 20 bytes, 33 bytes are needed.
    if (RawCount < p + n + 10) {
        Drop_Raw(p);
        return Connection->Service();
    }
    const uint8_t* packet = raw + p + FRAME_HEAD;
    if (Null_Modem_Checksum(packet, n) != Long_At(packet + n)) {
        ++CrcErrors;
        // The damage may lie in the length, so the frame is not skipped whole; a good one may
        // begin inside it.
        Drop_Raw(p + 2);
        return Connection->Service();
    }
    if (!Connection->Accept_Packet(packet, n)) ++ReceiveOverflows;
    Drop_Raw(p + n + 10);
    return Connection->Service();
}

// ---- the modem ----

uint32_t SerialManager::Line_Status()
{
    if (!SerialPort) return 0;
    // Bit 0x80 is the carrier. The AT below cross-checks it, because during a call a modem passes
    // AT on as data and does not answer.
    uint32_t status = SerialPort->Line_Status();
    char reply[REPLY_SIZE];
    // Answering AT, the modem is in command mode: no call is up.
    if (SerialPort->Send_Command_Get_Response("AT", '\r', reply, REPLY_SIZE, 2000, 1) == 1) status &= ~0x80u;
    return status;
}

int SerialManager::Send_Command(const char* command, char terminator, char* reply, int32_t reply_length, int32_t delay,
                                int32_t tries)
{
    if (!SerialPort) return COMM_NO_ANSWER;
    return SerialPort->Send_Command_Get_Response(command, terminator, reply, reply_length, delay, tries);
}

void SerialManager::Setup_Abort_Modem()
{
    if (SerialPort) SerialPort->Set_Abort_Function(Abort_Check);
}

void SerialManager::Remove_Abort_Modem()
{
    if (SerialPort) SerialPort->Set_Abort_Function(nullptr);
}

void SerialManager::Setup_Modem_Echo(void (*echo)(char))
{
    if (SerialPort) SerialPort->Set_Echo_Function(echo);
}

void SerialManager::Remove_Modem_Echo()
{
    if (SerialPort) SerialPort->Set_Echo_Function(nullptr);
}

void SerialManager::Reset_Modem_Echo()
{
    if (EchoBuffer) EchoBuffer[0] = '\0';
    EchoCount = 0;
}

void SerialManager::Translate_Connect_Message()
{
    for (char& c : ConnectMessage) {
        if (c == '\r') c = 1;
        if (c == '\n') c = 2;
    }
}

int32_t SerialManager::Digits_Value(const char* text)
{
    if (!text || !*text) return -1;
    int32_t value = 0;
    for (const char* p = text; *p; ++p) {
        // The limit is tested before the step, so the sum fits: 214748363 and a further 9 give
        // 2147483639. A mixed text such as 14400/ARQ gives -1, not 14400.
        if (*p < '0' || *p > '9' || value > 214748363) return -1;
        value = value * 10 + (*p - '0');
    }
    return value;
}

int SerialManager::Init_Modem(const SerialSettings& settings, int)
{
    if (!SerialPort) return 0;
    char reply[REPLY_SIZE];
    // Result codes on, as words, and echo on. The dial and answer waits compare words such as BUSY
    // and RING, so numeric codes would go unrecognised. The AT below decides whether a modem is
    // there.
    for (const char* command : {"ATQ0", "ATV1", "ATE1"}) Send_Command(command, '\r', reply, REPLY_SIZE, 1000, 2);
    EchoFlags[0] = EchoFlags[1] = 1;
    if (Send_Command("AT", '\r', reply, REPLY_SIZE, 2000, 2) < 0) return 0;

    int32_t failures = 0;
    const int32_t index = settings.InitStringIndex;
    // An index outside the list stands for no init string, as -1 does.
    if (index < 0 || index >= InitStrings.Used_Count() || !InitStrings[index]) {
        Send_Command("", '\r', reply, REPLY_SIZE, 300, 1);
    } else {
        // Splitting writes zeros into the text, so it works on a copy and the list keeps its
        // string whole.
        char text[41];
        std::strncpy(text, InitStrings[index], sizeof text - 1);
        text[sizeof text - 1] = '\0';
        // AT&F|ATX4 goes out as AT&F and then ATX4; an empty piece between two bars is skipped.
        for (char* piece = text; piece;) {
            char* next = std::strchr(piece, INIT_STRING_SEPARATOR);
            if (next) *next++ = '\0';
            if (*piece) {
                const int result = Send_Command(piece, '\r', reply, REPLY_SIZE, 2000, 1);
                if (result != 1 && result != 2) {
                    // The answer 1 gives up the set-up. Otherwise the remaining pieces are left
                    // unsent and the string counts as one failure.
                    if (Front_End_Box(723, 729, 27) == 1) return 0;
                    ++failures;
                    break;
                }
            }
            piece = next;
        }
    }

    if (PortSelector == 1 && Modem) {
        const struct {
            const char* Text;
            int Failure;
        } options[3] = {
            {settings.HardwareFlowControl ? Modem->FlowControl_Hard : Modem->FlowControl_Off, 724},
            {settings.Compression ? Modem->Compression_On : Modem->Compression_Off, 725},
            {settings.ErrorCorrection ? Modem->ErrorControl_On : Modem->ErrorControl_Off, 726},
        };
        for (const auto& option : options) {
            if (!option.Text) continue;
            char command[300];
            std::snprintf(command, sizeof command, "AT%s", option.Text);
            const int result = Send_Command(command, '\r', reply, REPLY_SIZE, 2000, 1);
            if (result != 1 && result != 2) {
                if (Front_End_Box(option.Failure, 729, 27) == 1) return 0;
                ++failures;
            }
        }
    }

    // Turns off the modem's own answering, because Answer_Call waits for RING and sends ATA
    // itself.
    if (Send_Command("ATS0=0", '\r', reply, REPLY_SIZE, 2000, 2) != 1) {
        if (Front_End_Box(727, 729, 27) == 1) return 0;
        ++failures;
    }
    // Two failures the player chose to pass over are let through, three are not. The init string,
    // three options and ATS0 can make five.
    if (failures >= 3) {
        Front_End_Box(728, 37, 0);
        return 0;
    }
    return 1;
}

int SerialManager::Dial_Number(const char* number, int32_t dial_type, int)
{
    if (!SerialPort) return MODEM_ERROR;
    char reply[REPLY_SIZE];
    SerialPort->Set_Modem_Dial_Type(uint8_t(dial_type));
    // Takes in a reply left over from before, so it is not mistaken for the answer to this call.
    SerialPort->Get_Modem_Result(60, reply, REPLY_SIZE);
    SerialPort->Dial_Modem(number);
    Setup_Abort_Modem();
    // A wait that runs out without a known reply found no carrier.
    int result = MODEM_NO_CARRIER;
    int32_t left = ModemWaitCarrier;
    while (left > 0) {
        // Gives back the time still left, so lines that decide nothing, such as an echo, use up
        // one allowance, 50000 ms by default, and do not renew it. Below zero the wait was broken
        // off.
        left = SerialPort->Get_Modem_Result(left, reply, REPLY_SIZE);
        char text[64];
        std::snprintf(text, sizeof text, "HXF95 - ModemWaitCarrier delay = %d\n", int(left));
        Debug_Print(text);
        if (left < 0) {
            result = MODEM_CANCELLED;
            break;
        }
        if (Begins(reply, "CON")) {
            std::snprintf(ConnectMessage, sizeof ConnectMessage, "%.79s", reply);
            result = MODEM_CONNECTED;
            break;
        }
        const int code = Call_Result(reply);
        if (code >= 0) {
            result = code;
            break;
        }
    }
    Remove_Abort_Modem();
    return result;
}

// Until the first RING there is no time limit: the wait is renewed until a ring, a connect, a
// final reply or Escape. After ATA, one ModemWaitCarrier applies.
int SerialManager::Answer_Call(int)
{
    if (!SerialPort) return MODEM_ERROR;
    char reply[REPLY_SIZE];
    Setup_Abort_Modem();
    bool answered = false;
    int result = MODEM_ERROR;
    int32_t left = ModemWaitCarrier;
    for (;;) {
        left = SerialPort->Get_Modem_Result(left, reply, REPLY_SIZE);
        if (left < 0) {
            result = MODEM_CANCELLED;
            break;
        }
        if (Begins(reply, "RING")) {
            SerialPort->Write("ATA\r", 4);
            answered = true;
            left = ModemWaitCarrier;
            continue;
        }
        if (Begins(reply, "CON")) {
            std::snprintf(ConnectMessage, sizeof ConnectMessage, "%.79s", reply);
            result = MODEM_CONNECTED;
            break;
        }
        const int code = Call_Result(reply);
        if (code >= 0) {
            if (code == MODEM_ERROR) Error_Box("Error - Modem returned error status.");
            result = code;
            break;
        }
        if (left > 0) continue;
        if (!answered) {
            left = 60000;
            continue;
        }
        // The port is asked directly, since the manager's own Line_Status would send AT into a
        // live call. With the carrier up, the missing connect text does not matter.
        if (SerialPort->Line_Status() & 0x80) {
            std::strcpy(ConnectMessage, "Connected");
            result = MODEM_CONNECTED;
        } else {
            Error_Box("Error - TIme out waiting for connect.");
            result = MODEM_ERROR;
        }
        break;
    }
    Remove_Abort_Modem();
    return result;
}

// Goes from mild to strong and stops once the modem answers AT: first it merely asks, then it
// drops DTR for 53 ticks, then it sends the escape sequence with ATH and ATZ. Returns 1 when the
// modem obeyed.
int SerialManager::Drop_Call()
{
    if (!SerialPort) return 0;
    DropCallDone = 0;
    char reply[REPLY_SIZE];
    int result = 0;
    if (Send_Command("AT", '\r', reply, REPLY_SIZE, 2000, 1) == 1) {
        result = 1;
    } else {
        SerialPort->Drive_DTR(0);
        const int32_t start = Comm_Ticks();
        while (Comm_Ticks() - start < 53) platform::Clock_Idle();
        SerialPort->Drive_DTR(1);
        if (Send_Command("AT", '\r', reply, REPLY_SIZE, 2000, 1) == 1) {
            result = 1;
        } else {
            // The escape characters count only with silence around them, so nothing is sent for
            // GuardTime. What arrives meanwhile is thrown away, or it could be read as the reply.
            const uint64_t drain_until = platform::Clock_Milliseconds() + uint64_t(GuardTime);
            while (platform::Clock_Milliseconds() < drain_until) {
                SerialPort->Read(reply, REPLY_SIZE);
                platform::Clock_Idle();
            }
            const char escape[3] = {EscapeChar, EscapeChar, EscapeChar};
            SerialPort->Write(escape, 3);
            SerialPort->Wait_For_Write();
            const uint64_t reply_until = platform::Clock_Milliseconds() + uint64_t(GuardTime);
            while (platform::Clock_Milliseconds() < reply_until) {
                if (SerialPort->Get_Modem_Result(GuardTime, reply, REPLY_SIZE) < 0) break;
                if (Begins(reply, "OK")) break;
            }
            // ATZ goes out only if ATH succeeded. ATH gets the long HangUpTime, since ending a
            // call can take seconds.
            result = Send_Command("ATH", '\r', reply, REPLY_SIZE, HangUpTime, 1) == 1 &&
                     Send_Command("ATZ", '\r', reply, REPLY_SIZE, 2000, 1) == 1;
        }
    }
    DropCallDone = 1;
    return result;
}
